#include "RenderOptions.h"

namespace
{
struct ParameterSpec
{
    const char* id;
    float minimum, maximum;
};

// Host order; plain units (macros 0-1, Gender 0/1, gains in dB).
constexpr ParameterSpec parameterSpecs[] = {
    { "PW", 0, 1 }, { "FK", 0, 1 }, { "FT", 0, 1 }, { "DB", 0, 1 }, { "RV", 0, 1 }, { "DL", 0, 1 },
    { "CL", 0, 1 }, { "DS", 0, 1 }, { "GN", 0, 1 }, { "IG", -20, 20 }, { "OG", -20, 20 },
};

bool isNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto value = trimmed.getDoubleValue();
    // getDoubleValue reads a prefix; require the whole text to be that number.
    return std::isfinite (value) && trimmed.containsOnly ("0123456789+-.eE")
        && (trimmed.containsAnyOf ("0123456789"));
}

ParsedOptions fail (const juce::String& message) { return { std::nullopt, message }; }
} // namespace

ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    bool haveOutput = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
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
            options.output = workingDirectory.getChildFile (value);
            haveOutput = true;
        }
        else if (arg == "--block")
        {
            if (! needValue (value) || ! value.containsOnly ("0123456789") || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return fail ("--block needs a block size from 1 to 65536");
            options.blockSize = value.getIntValue();
        }
        else if (arg == "--preset")
        {
            if (! needValue (value) || value.isEmpty())
                return fail ("--preset needs a factory preset name or a .preset file");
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
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim().toUpperCase();
            const auto number = value.fromFirstOccurrenceOf ("=", false, false).trim();
            int index = -1;
            for (int p = 0; p < (int) std::size (parameterSpecs); ++p)
                if (id == parameterSpecs[p].id)
                    index = p;
            if (index < 0)
                return fail ("unknown parameter ID '" + id + "' (use PW FK FT DB RV DL CL DS GN IG OG)");
            if (! isNumber (number))
                return fail ("value for " + id + " is not a number: '" + number + "'");
            const auto v = (float) number.getDoubleValue();
            const auto& limits = parameterSpecs[index];
            if (v < limits.minimum || v > limits.maximum)
                return fail ("value for " + id + " is out of range (" + juce::String (limits.minimum) + " to " + juce::String (limits.maximum) + "): " + number);
            options.settings.emplace_back (index, v);
        }
        else if (arg.startsWith ("-") && arg != "-")
            return fail ("unknown option '" + arg + "' (see --help)");
        else if (options.input == juce::File())
            options.input = workingDirectory.getChildFile (arg);
        else
            return fail ("only one input file can be rendered at a time");
    }

    if (options.help || options.listPresets)
        return { options, {} };

    if (! haveOutput)
    {
        const auto stem = options.input == juce::File() ? juce::String ("ferolune-demo") : options.input.getFileNameWithoutExtension() + "-ferolune";
        options.output = workingDirectory.getChildFile (stem + ".wav");
    }

    if (options.input != juce::File() && options.output == options.input)
        return fail ("the output path is the input file; choose another with -o");

    return { options, {} };
}

juce::String renderUsage()
{
    return "usage: ferolune-render [options] [INPUT] [-o OUTPUT.wav]\n"
           "Runs an audio file (WAV, AIFF, FLAC, Ogg; mono or stereo) through Ferolune and\n"
           "writes a WAV file at the input's sample rate, reverb and echo tail included.\n"
           "Without INPUT it renders the built-in demo vocal.\n"
           "\n"
           "  -o, --output FILE   output WAV (default: INPUT-ferolune.wav)\n"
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
           "Order of application: state, preset, --set values, --bypass.\n";
}
