/*
 * Turns the call stacks recorded by AudioThreadWatch into readable reports and decides, for each
 * one, whether the plug-in's own code or its wrapper made the watched call. resolve first maps
 * every frame address to a binary and an offset with dladdr and gathers the offsets per binary. It
 * then runs addr2line once per binary and builds each report's frames from those results. describe
 * prints one report, and resolution needs addr2line on the path, which canResolveSources checks.
 */
#include "StackReport.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
struct Place
{
    std::string binary;
    std::uintptr_t offset = 0;
};

// Return addresses point after the call; one byte back lands on the call.
Place placeOf (void* address, bool isReturnAddress)
{
    const auto target = reinterpret_cast<std::uintptr_t> (address) - (isReturnAddress ? 1u : 0u);
    Dl_info info {};
    // An address outside every loaded object gives an empty binary, which resolve shows as "?" and
    // never passes to addr2line.
    if (::dladdr (reinterpret_cast<void*> (target), &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::string binary = info.dli_fname;
    if (binary.empty() || binary.find ('/') == std::string::npos)
        binary = "/proc/self/exe"; // the main program reports its name as given on the command line
    // The offset from the object's load base is what addr2line is given for this file.
    return { binary, target - reinterpret_cast<std::uintptr_t> (info.dli_fbase) };
}

std::string readAll (FILE* pipe)
{
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread (chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append (chunk, n);
    return text;
}

struct Resolved
{
    std::vector<std::string> functions; // innermost first
    std::vector<std::string> locations;
};

// One addr2line run per binary: "-a" starts each address's block with the
// address, "-i" lists the inlined calls at it, innermost first.
std::map<std::uintptr_t, Resolved> runAddr2line (const std::string& binary, const std::set<std::uintptr_t>& offsets)
{
    std::ostringstream command;
    // -f puts the function name before each location line and -C demangles it; the binary path is
    // single-quoted for the shell.
    command << "addr2line -a -f -C -i -e '" << binary << "'";
    for (auto offset : offsets)
        command << " 0x" << std::hex << offset;
    command << " 2>/dev/null";

    std::map<std::uintptr_t, Resolved> result;
    FILE* pipe = ::popen (command.str().c_str(), "r");
    // If popen fails the map stays empty, so every frame in this binary stays unresolved.
    if (pipe == nullptr)
        return result;
    std::istringstream lines (readAll (pipe));
    ::pclose (pipe);

    Resolved* current = nullptr;
    std::string line;
    bool expectFunction = true;
    while (std::getline (lines, line))
    {
        // An address line opens a new block keyed by its value; stoull with base 16 accepts the 0x
        // prefix.
        if (line.rfind ("0x", 0) == 0)
        {
            current = &result[std::stoull (line, nullptr, 16)];
            *current = {};
            expectFunction = true;
            continue;
        }
        if (current == nullptr)
            continue;
        if (expectFunction)
            current->functions.push_back (line);
        else
            current->locations.push_back (line);
        // After an address, lines come in function/location pairs, one pair per inlined level, so
        // the flag alternates.
        expectFunction = ! expectFunction;
    }
    return result;
}

// Source compiled from this repository: everything with debug information
// that is not a system path (JUCE, the format SDKs and the C++ library live
// under /usr).
bool isOwnSource (const std::string& location)
{
    return ! location.empty() && location.rfind ("??", 0) != 0 && location.rfind ("/usr/", 0) != 0;
}

std::string baseName (const std::string& path)
{
    // A path with no slash is returned whole.
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}
} // namespace

bool StackReport::canResolveSources()
{
    return std::system ("addr2line --version >/dev/null 2>&1") == 0;
}

const char* StackReport::nameOf (Origin origin)
{
    switch (origin)
    {
        case Origin::host:    return "host";
        case Origin::wrapper: return "wrapper";
        case Origin::plugin:  return "plug-in";
    }
    // Reached only for a value outside the three named origins.
    return "?";
}

std::vector<StackReport> StackReport::resolve (const std::vector<AudioThreadWatch::Hit>& hits, const std::string& pluginBinaryName)
{
    // wanted collects offsets per binary so that each file is resolved in one run; places keeps
    // each hit's frames in order for the second pass.
    std::map<std::string, std::set<std::uintptr_t>> wanted;
    std::vector<std::vector<Place>> places;
    for (const auto& hit : hits)
    {
        auto& stack = places.emplace_back();
        for (int i = 0; i < hit.depth; ++i)
        {
            stack.push_back (placeOf (hit.frames[(size_t) i], i > 0));
            if (! stack.back().binary.empty())
                wanted[stack.back().binary].insert (stack.back().offset);
        }
    }

    std::map<std::string, std::map<std::uintptr_t, Resolved>> symbols;
    for (const auto& [binary, offsets] : wanted)
        symbols[binary] = runAddr2line (binary, offsets);

    std::vector<StackReport> reports;
    for (size_t h = 0; h < hits.size(); ++h)
    {
        StackReport report;
        report.hit = hits[h];
        bool anyPluginFrame = false;
        for (const auto& place : places[h])
        {
            Frame frame;
            frame.binary = place.binary.empty() ? "?" : baseName (place.binary);
            // operator[] yields an empty Resolved for offsets addr2line did not report, which
            // leaves the frame's function empty.
            if (const auto& resolved = symbols[place.binary][place.offset]; ! resolved.functions.empty())
            {
                // Inlined levels are joined innermost first, as in "inner <- outer", and the frame
                // counts as own source if any level's location does.
                for (size_t i = 0; i < resolved.functions.size(); ++i)
                    frame.function += (i > 0 ? " <- " : "") + resolved.functions[i];
                frame.location = resolved.locations.empty() ? "" : resolved.locations.front();
                for (const auto& location : resolved.locations)
                    frame.ownSource = frame.ownSource || isOwnSource (location);
            }

            // The recording's own frames (the watch and the intercepting function) say nothing.
            if (report.frames.empty() && frame.function.find ("AudioThreadWatch::note") != std::string::npos)
                continue;

            // The plug-in is blamed only for its own source; frames in the plug-in binary without
            // it, such as wrapper code built from /usr sources, make the origin the wrapper below.
            const bool inPlugin = frame.binary == pluginBinaryName;
            anyPluginFrame = anyPluginFrame || inPlugin;
            if (inPlugin && frame.ownSource)
                report.origin = Origin::plugin;
            report.frames.push_back (std::move (frame));
        }
        // A hit with no frame in the plug-in binary keeps whatever origin a default StackReport
        // has.
        if (report.origin != Origin::plugin && anyPluginFrame)
            report.origin = Origin::wrapper;
        reports.push_back (std::move (report));
    }
    return reports;
}

std::string StackReport::describe (int maxShownFrames) const
{
    std::ostringstream text;
    text << AudioThreadWatch::nameOf (hit.kind) << " by " << hit.function << ", " << hit.count
         << (hit.count == 1 ? " time" : " times") << ", from the " << nameOf (origin) << ":\n";
    // At most maxShownFrames frames are printed; a missing function shows as "?" and a missing
    // location is left out.
    for (int i = 0; i < (int) frames.size() && i < maxShownFrames; ++i)
    {
        const auto& frame = frames[(size_t) i];
        text << "  #" << i << ' ' << (frame.function.empty() ? "?" : frame.function) << "  [" << frame.binary;
        if (! frame.location.empty())
            text << ' ' << frame.location;
        text << "]\n";
    }
    return text.str();
}
