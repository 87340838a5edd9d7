#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <cmath>
#include <vector>

// A BS.1770 loudness meter independent of the plug-in's own (libebur128),
// fed a stream in pieces: momentary, short-term, integrated and any recent
// window's loudness in LUFS of what it has been given so far.
class ReferenceLoudness
{
public:
    ReferenceLoudness (int numChannels, double sampleRate)
        : channels (numChannels),
          state (ebur128_init ((unsigned) numChannels, (unsigned long) std::lround (sampleRate),
                               EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I))
    {
    }

    ~ReferenceLoudness() { ebur128_destroy (&state); }
    ReferenceLoudness (const ReferenceLoudness&) = delete;
    ReferenceLoudness& operator= (const ReferenceLoudness&) = delete;

    // Adds samples [start, start + length) of the buffer's first `channels` channels.
    void add (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        std::vector<float> interleaved ((size_t) (length * channels));
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = buffer.getSample (ch, start + i);
        ebur128_add_frames_float (state, interleaved.data(), (size_t) length);
    }

    double momentary() const { return read (ebur128_loudness_momentary); }
    double shortTerm() const { return read (ebur128_loudness_shortterm); }
    // Integrated (gated) loudness of everything given.
    double integrated() const { return read (ebur128_loudness_global); }
    // Loudness of the last `milliseconds` given (at most 3000), ungated.
    double window (unsigned long milliseconds) const
    {
        double value = 0.0;
        ebur128_loudness_window (state, milliseconds, &value);
        return value;
    }

private:
    double read (int (*get) (ebur128_state*, double*)) const
    {
        double value = 0.0;
        get (state, &value);
        return value;
    }

    int channels;
    ebur128_state* state;
};
