/*
 * Turns the command-line arguments into a RenderOptions value and builds the usage text.
 * parseRenderOptions walks the arguments once, checking each option's value as it reads it and
 * stopping at the first bad one. It then checks how the options combine and fills in the single
 * input file and the default output path. Numbers go through isNumber and numberWithin, and --set
 * IDs are looked up in parameterSpecs by position. Every failure comes back as a ParsedOptions
 * with no options and a message.
 */
#include "RenderOptions.h"

#include "LoudnessPreroll.h"

#include "effects/RTTruePeakLimiter.h"
#include "processor/LoudnessSettings.h"

namespace
{
// A --set parameter: its ID and the inclusive range its plain value must fall in.
struct ParameterSpec
{
    // Compared with the upper-cased ID given to --set; the spec's position in parameterSpecs is
    // the index stored in settings.
    const char* id;
    float minimum, maximum;
};

// Host order; plain units (macros 0-1, Gender 0/1, gains in dB).
constexpr ParameterSpec parameterSpecs[] = {
    { "PW", 0, 1 }, { "FK", 0, 1 }, { "FT", 0, 1 }, { "DB", 0, 1 }, { "RV", 0, 1 }, { "DL", 0, 1 },
    { "CL", 0, 1 }, { "DS", 0, 1 }, { "GN", 0, 1 }, { "IG", -20, 20 }, { "OG", -20, 20 },
};

// Accepts trimmed text that is a finite decimal number, such as "0.4", "-3" or "1e-2". Text with
// letters, such as "-18dB" or "inf", fails the character check, and "+.-" fails because it has no
// digit.
bool isNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Empty or all-space text would read as 0, so it is refused before parsing.
    if (trimmed.isEmpty())
        return false;
    const auto value = trimmed.getDoubleValue();
    // getDoubleValue reads a prefix; require the whole text to be that number.
    return std::isfinite (value) && trimmed.containsOnly ("0123456789+-.eE")
        && (trimmed.containsAnyOf ("0123456789"));
}

// The lowest true-peak ceiling the limiter holds, in dBTP.
constexpr double minimumLimiterCeiling = RTTruePeakLimiter::minimumCeilingDb;

// Wraps a message as a ParsedOptions holding no options, the form every parse failure returns in.
ParsedOptions fail (const juce::String& message) { return { std::nullopt, message }; }

// A number within [minimum, maximum], or none.
std::optional<double> numberWithin (const juce::String& text, double minimum, double maximum)
{
    // The text is trimmed again here because isNumber trims only its own copy.
    if (! isNumber (text))
        return std::nullopt;
    const auto value = text.trim().getDoubleValue();
    // Both bounds are inclusive: with -70 to 0, "0" and "-70" pass and "0.1" fails.
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// After --ride, text that starts like a number ("-18", "-18dB", ".5") is
// meant as its target, so it is checked as one rather than taken for an
// option or an input; an existing file or folder ("01.wav") stays an input.
bool isRideTarget (const juce::String& text, const juce::File& workingDirectory)
{
    // Dropping leading signs and dots leaves the first character to test. "-18dB" gives "18dB" and
    // ".5" gives "5", but "--match" gives "match", which is no target, so --match stays an option.
    const auto digits = text.trimStart().trimCharactersAtStart ("+-.");
    // A digit start that names an existing path, such as "01.wav", stays an input. Otherwise text
    // like "-18dB" is taken as a target and then fails in numberWithin with a message, rather than
    // being read as an input file.
    return digits.isNotEmpty() && juce::CharacterFunctions::isDigit (digits[0]) && ! workingDirectory.getChildFile (text).exists();
}

// -o names a folder when it ends with a slash or is one already.
bool namesFolder (const juce::String& text, const juce::File& resolved)
{
    // The slash is checked on the text as typed, so a folder that does not exist yet can be named.
    // An existing directory counts even without the slash.
    return text.endsWithChar ('/') || resolved.isDirectory();
}
} // namespace

// Reads options left to right. For options given twice the last wins, each --set adds an entry,
// and inputs keep their order.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    // Marks an explicit output file, so a default output is filled in only when -o did not name
    // one.
    bool haveOutput = false;
    // These flags record whether the options were given at all; the checks after the loop need
    // that even when the values equal the defaults.
    bool haveTruePeak = false;
    bool haveNoLimiter = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        // Takes the next argument as the value and moves i past it, whatever it looks like, so "-o
        // --float" takes "--float" as the path. It returns false only when no argument is left.
        const auto needValue = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        juce::String value;

        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--progress")
            options.progress = true;
        else if (arg == "-o" || arg == "--output")
        {
            if (! needValue (value))
                return fail ("-o needs an output path");
            const auto path = workingDirectory.getChildFile (value);
            // A single -o sets either the output folder or the output file, never both.
            if (namesFolder (value, path))
                options.outputFolder = path;
            else
            {
                options.output = path;
                haveOutput = true;
            }
        }
        else if (arg == "--outdir")
        {
            // An empty value would resolve to the working directory itself, so it is refused.
            if (! needValue (value) || value.isEmpty())
                return fail ("--outdir needs a folder");
            options.outputFolder = workingDirectory.getChildFile (value);
        }
        else if (arg == "--recursive")
            options.recursive = true;
        else if (arg == "--jobs" || arg == "-j")
        {
            // Only digits are allowed, so signs and decimals fail; an empty value reads as 0 and
            // fails the lower bound.
            if (! needValue (value) || ! value.containsOnly ("0123456789") || value.getIntValue() < 1 || value.getIntValue() > 1024)
                return fail ("--jobs needs a number of files to render at once, from 1 to 1024");
            options.jobs = value.getIntValue();
        }
        else if (arg == "--loudness")
        {
            // A missing value and a value outside -70 to 0 LUFS end in the same message.
            const auto target = needValue (value) ? numberWithin (value, -70.0, 0.0) : std::nullopt;
            if (! target)
                return fail ("--loudness needs a target in LUFS from -70 to 0, e.g. --loudness -16");
            options.loudnessTarget = target;
        }
        else if (arg == "--true-peak")
        {
            const auto ceiling = needValue (value) ? numberWithin (value, -70.0, 0.0) : std::nullopt;
            if (! ceiling)
                return fail ("--true-peak needs a ceiling in dBTP from -70 to 0, e.g. --true-peak -1");
            options.truePeakCeiling = *ceiling;
            haveTruePeak = true;
        }
        else if (arg == "--ceiling")
        {
            // The lower bound is the limiter's own lowest ceiling, so any accepted --ceiling is
            // one the limiter can hold.
            const auto ceiling = needValue (value) ? numberWithin (value, minimumLimiterCeiling, 0.0) : std::nullopt;
            if (! ceiling)
                return fail ("--ceiling needs the plug-in's true-peak ceiling in dBTP from -12 to 0, e.g. --ceiling -1");
            options.outputCeiling = ceiling;
        }
        else if (arg == "--no-limiter")
        {
            options.limiter = false;
            haveNoLimiter = true;
        }
        else if (arg == "--match")
            options.match = true;
        else if (arg == "--ride")
        {
            // The target is optional: a number right after --ride is its target.
            auto target = (double) LoudnessSettings::defaultRideLufs;
            // The next argument is consumed only when it starts like a number; otherwise --ride
            // keeps the default target and that argument is parsed on its own. "--ride -20 a.wav"
            // sets -20, and a.wav stays an input.
            if (i + 1 < arguments.size() && isRideTarget (arguments[i + 1], workingDirectory))
            {
                // The target's range comes from the loudness settings, not from numbers fixed
                // here.
                const auto given = numberWithin (arguments[++i], LoudnessSettings::lowestRideLufs, LoudnessSettings::highestRideLufs);
                if (! given)
                    return fail ("--ride takes a target in LUFS from -30 to -10 (default -18), e.g. --ride -20; got '" + arguments[i] + "'");
                target = *given;
            }
            options.rideTarget = target;
        }
        else if (arg == "--dual-mono")
            options.dualMono = true;
        else if (arg == "--report")
        {
            if (! needValue (value) || value.isEmpty())
                return fail ("--report needs a file name, e.g. --report batch.json");
            options.report = workingDirectory.getChildFile (value);
        }
        else if (arg == "--skip-existing")
            options.skipExisting = true;
        else if (arg == "--block")
        {
            // Uses the same digit-only check as --jobs, with the block size bounded by 65536
            // samples.
            if (! needValue (value) || ! value.containsOnly ("0123456789") || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return fail ("--block needs a block size from 1 to 65536");
            options.blockSize = value.getIntValue();
        }
        else if (arg == "--preset")
        {
            if (! needValue (value) || value.isEmpty())
                return fail ("--preset needs a factory preset name or a .preset file");
            // Kept as text; whether it names a factory preset or a file is not decided here.
            options.preset = value;
        }
        else if (arg == "--state")
        {
            if (! needValue (value))
                return fail ("--state needs a state file");
            options.stateFile = workingDirectory.getChildFile (value);
        }
        else if (arg == "--set")
        {
            if (! needValue (value) || ! value.contains ("="))
                return fail ("--set needs ID=VALUE, e.g. --set RV=0.4");
            // The ID is trimmed and upper-cased, so "rv = 0.4" sets RV. The value is everything
            // after the first '='.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim().toUpperCase();
            const auto number = value.fromFirstOccurrenceOf ("=", false, false).trim();
            int index = -1;
            // Searches the eleven specs in order; an unknown ID leaves index at -1.
            for (int p = 0; p < (int) std::size (parameterSpecs); ++p)
                if (id == parameterSpecs[p].id)
                    index = p;
            if (index < 0)
                return fail ("unknown parameter ID '" + id + "' (use PW FK FT DB RV DL CL DS GN IG OG)");
            if (! isNumber (number))
                return fail ("value for " + id + " is not a number: '" + number + "'");
            const auto v = (float) number.getDoubleValue();
            const auto& limits = parameterSpecs[index];
            // The value is checked against the spec's inclusive range in plain units: IG=25 fails,
            // and IG=-20 passes.
            if (v < limits.minimum || v > limits.maximum)
                return fail ("value for " + id + " is out of range (" + juce::String (limits.minimum) + " to " + juce::String (limits.maximum) + "): " + number);
            // Each accepted --set is appended, so a repeated ID gives two entries in command-line
            // order.
            options.settings.emplace_back (index, v);
        }
        else if (arg.startsWith ("-") && arg != "-")
            return fail ("unknown option '" + arg + "' (see --help)");
        else
            options.inputs.push_back (workingDirectory.getChildFile (arg));
    }

    // Help and preset listing return before every check below, so they succeed even next to
    // options that would not combine.
    if (options.help || options.listPresets)
        return { options, {} };

    // --true-peak and --no-limiter only change the loudness stage, so without a --loudness target
    // they are refused rather than ignored.
    if (haveTruePeak && ! options.loudnessTarget)
        return fail ("--true-peak is the ceiling of --loudness; give a --loudness target too");
    if (haveNoLimiter && ! options.loudnessTarget)
        return fail ("--no-limiter concerns the gain of --loudness; give a --loudness target too");
    // Without its own --true-peak, the loudness stage takes the plug-in ceiling from --ceiling,
    // and otherwise keeps -1.
    if (! haveTruePeak && options.outputCeiling)
        options.truePeakCeiling = *options.outputCeiling;
    // This runs after the step above, so it checks the ceiling actually used. With --no-limiter,
    // any ceiling down to -70 is allowed.
    if (options.limiter && options.truePeakCeiling < minimumLimiterCeiling)
        return fail ("the limiter holds ceilings from -12 to 0 dBTP; for a lower --true-peak add --no-limiter");
    // An output file and an output folder exclude each other, in whichever order they were given.
    if (haveOutput && options.outputFolder != juce::File())
        return fail ("give either an output file or an output folder, not both");

    // A path that is not an existing directory counts as a file, including one that does not exist
    // yet.
    const bool oneFile = options.inputs.size() == 1 && ! options.inputs.front().isDirectory();
    // -o naming a file fits one input file only; with no inputs it names the demo's output.
    if (haveOutput && options.inputs.size() > 0 && ! oneFile)
        return fail ("with several inputs or a folder, -o names a folder: end it with / (or use --outdir)");

    // With no inputs the built-in demo is rendered, into the output folder if one was given, else
    // into the working directory; a file given with -o keeps the path it set.
    if (options.inputs.empty() && options.outputFolder != juce::File())
        options.output = options.outputFolder.getChildFile ("ferolune-demo.wav");
    else if (options.inputs.empty() && ! haveOutput)
        options.output = workingDirectory.getChildFile ("ferolune-demo.wav");
    else if (oneFile)
    {
        // Only a single input file sets input. Several inputs or a folder leave input and output
        // empty here.
        options.input = options.inputs.front();
        if (! haveOutput)
        {
            const auto name = renderedName (options.input);
            // The default output is renderedName, placed in the output folder or else beside the
            // input.
            options.output = options.outputFolder != juce::File() ? options.outputFolder.getChildFile (name) : options.input.getSiblingFile (name);
        }
    }

    // Refuses to write a file over itself. For the demo and for several inputs, input is empty, so
    // this check does not apply.
    if (options.input != juce::File() && options.output == options.input)
        return fail ("the output path is the input file; choose another with -o");

    return { options, {} };
}

// Drops the extension and adds the suffix with .wav, so "take.flac" and "take.wav" in one folder
// get the same output name.
juce::String renderedName (const juce::File& input)
{
    return input.getFileNameWithoutExtension() + "-ferolune.wav";
}

juce::String renderUsage()
{
    // The preroll length is built into the text from LoudnessPreroll::seconds with no decimals, so
    // the help always matches that constant.
    return "usage: ferolune-render [options] [INPUT...] [-o OUTPUT.wav | -o FOLDER/]\n"
           "Runs audio files (WAV, AIFF, FLAC, Ogg; mono or stereo) through Ferolune and\n"
           "writes WAV files at the inputs' sample rates, reverb and echo tail included.\n"
           "An INPUT may be a folder: its audio files (subfolders with --recursive).\n"
           "Each output is INPUT-ferolune.wav beside its input, or in the output folder.\n"
           "Without INPUT it renders the built-in demo vocal.\n"
           "\n"
           "  -o, --output FILE   output WAV of a single input (default: INPUT-ferolune.wav)\n"
           "  -o FOLDER/, --outdir FOLDER\n"
           "                      write the outputs there (created if missing), mirroring\n"
           "                      the subfolders of folder inputs\n"
           "  --recursive         folder inputs include their subfolders\n"
           "  -j, --jobs N        render N files at once (default: one per core)\n"
           "  --skip-existing     leave outputs that already exist and are complete\n"
           "  --ceiling DBTP      switch on the plug-in's true-peak limiter at this ceiling\n"
           "                      (-12 to 0; the output stays time-aligned with the input)\n"
           "  --loudness LUFS     bring each output to this integrated loudness (e.g. -16, -23):\n"
           "                      a gain, then a true-peak limiter where the ceiling needs one\n"
           "  --true-peak DBTP    the ceiling held after that gain (default: --ceiling, else -1)\n"
           "  --no-limiter        the gain alone, lowered when the ceiling would be passed\n"
           "  --match             switch MATCH on: the output keeps the input's loudness\n"
           "                      (a gain after the chain; OG trims on top of it)\n"
           "  --ride [LUFS]       switch RIDE on: each phrase brought to LUFS before the\n"
           "                      chain (-30 to -10, default -18; +-12 dB at most)\n"
           "                      With either on, the first " + juce::String (LoudnessPreroll::seconds, 0) + " s of the input play once\n"
           "                      before the render (output dropped) to settle their gains.\n"
           "  --dual-mono         measure mono files as played on two speakers (+3 LU)\n"
           "  --report FILE.json  write one record per file (figures, settings, status)\n"
           "  --preset NAME       a factory preset name or a path to a .preset file\n"
           "  --set ID=VALUE      set a parameter in plain units; repeatable. IDs:\n"
           "                      PW Power, FK Focus, FT Fat, DB Doubler, RV Reverb, DL Delay,\n"
           "                      CL Clarity, DS De-Ess (0-1), GN Gender (0/1), IG/OG gain (-20..20 dB)\n"
           "  --state FILE        load a saved plug-in state first\n"
           "  --bypass            switch the plug-in's bypass on\n"
           "  --block N           host block size (default 512)\n"
           "  --float             write 32-bit float (default 24-bit PCM)\n"
           "  --progress          show progress even when standard error is not a terminal\n"
           "  --list-presets      list the factory presets\n"
           "  -h, --help          this text\n"
           "Order of application: state, preset, --set values, --bypass, --ceiling, --match,\n"
           "--ride; without --match or --ride those settings stay as the state left them.\n"
           "Standard output lists the written files, one per line; summaries go to standard\n"
           "error. Exit status: 0 all rendered, 1 some file failed, 2 usage error, 130 interrupted.\n";
}
