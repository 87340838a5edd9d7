#include "effects/MinorPitchShifter.h"

#include <cmath>

namespace
{
// 100 ms of audio: bufferLength = sampleRate / 10.
constexpr float buffersPerSecond = 10.0f;

// The fade never moves by more than this per sample, so an unexpected jump of
// its target (the shift changing direction mid-crossfade) still crossfades
// over at least this many samples.
constexpr float maxFadeStep = 1.0f / 128.0f;

// Smooth 0..1 crossfade law (zero slope at both ends, the two weights sum to 1).
float crossfadeLaw (double t) noexcept
{
    const auto x = (float) juce::jlimit (0.0, 1.0, t);
    return x * x * (3.0f - 2.0f * x);
}
} // namespace

void MinorPitchShifter::setParameter (int index, float value)
{
    if (index == 0)
        semitones = value;
}

float MinorPitchShifter::getRatio() const noexcept
{
    return std::exp2 ((float) semitones / 12.0f);
}

void MinorPitchShifter::followShift() noexcept
{
    const float requested = semitones;
    if (requested == appliedSemitones)
        return;
    appliedSemitones = requested;
    const auto newRatio = std::exp2 (requested / 12.0f);
    ratio = std::isfinite (newRatio) ? (double) newRatio : 1.0;
}

void MinorPitchShifter::prepare (const juce::dsp::ProcessSpec& spec)
{
    bufferLength = sampleRate > 0.0f ? (int) (sampleRate / buffersPerSecond) : 0;
    buffer.setSize ((int) spec.numChannels, juce::jmax (bufferLength, 1));
    buffer.clear();
    // At very low rates half a buffer is shorter than the zone: keep the heads' zones apart.
    zone = juce::jmax (1, juce::jmin (fadeZone, bufferLength / 4));
    writePos = 0;
    read1 = 0.0;
    read2 = (double) (bufferLength / 2);
    // Head 1 starts at the writer moving away from it, so it plays first.
    fadeState = firstPlaying;
    fade = 0.0f;
    followShift();
}

void MinorPitchShifter::reset()
{
    buffer.clear();
}

double MinorPitchShifter::distanceToWriter (double readPosition) const noexcept
{
    // Faster heads catch the writer up from behind; slower ones are caught from behind.
    auto distance = ratio >= 1.0 ? (double) writePos - readPosition : readPosition - (double) writePos;
    if (distance < 0.0)
        distance += bufferLength;
    return distance;
}

float MinorPitchShifter::readHead (const float* channel, double position) const noexcept
{
    // Linear interpolation between the two samples around the head.
    const auto index = (int) position;
    const auto next = index + 1 < bufferLength ? index + 1 : 0;
    const auto frac = (float) (position - (double) index);
    return channel[index] + frac * (channel[next] - channel[index]);
}

double MinorPitchShifter::stepHead (double position, double step) const noexcept
{
    position += step;
    if (position >= bufferLength)
        position = std::fmod (position, (double) bufferLength);
    return position;
}

void MinorPitchShifter::advance() noexcept
{
    if (++writePos >= bufferLength)
        writePos -= bufferLength;

    read1 = stepHead (read1, ratio);
    read2 = stepHead (read2, ratio);

    // A head that has just met the writer jumps from inside its zone to the far
    // side of the buffer; half a buffer tells the two apart.
    const auto halfBuffer = 0.5 * bufferLength;
    float target = fade;

    switch (fadeState)
    {
        case firstPlaying:
        case firstApproaching:
        {
            const auto d1 = distanceToWriter (read1);
            if (fadeState == firstApproaching && d1 > halfBuffer)
            {
                fadeState = secondPlaying;
                target = 1.0f;
            }
            else if (d1 < zone)
            {
                fadeState = firstApproaching;
                target = crossfadeLaw (1.0 - d1 / zone);
            }
            else
            {
                fadeState = firstPlaying;
                target = 0.0f;
            }
            break;
        }
        case secondPlaying:
        case secondApproaching:
        default:
        {
            const auto d2 = distanceToWriter (read2);
            if (fadeState == secondApproaching && d2 > halfBuffer)
            {
                fadeState = firstPlaying;
                target = 0.0f;
            }
            else if (d2 < zone)
            {
                fadeState = secondApproaching;
                target = crossfadeLaw (d2 / zone);
            }
            else
            {
                fadeState = secondPlaying;
                target = 1.0f;
            }
            break;
        }
    }

    fade += juce::jlimit (-maxFadeStep, maxFadeStep, target - fade);
}

size_t MinorPitchShifter::steadyRunLength (size_t limit) const noexcept
{
    // Steady: a head plays alone (the fade sits exactly at its end value) and
    // stays out of its zone. Its distance to the writer shrinks by |ratio - 1|
    // per sample, so the number of samples before it can enter the zone is
    // known; the margin covers the rounding of the accumulated positions.
    constexpr double marginSamples = 1.0;
    double playing;
    if (fadeState == firstPlaying && fade == 0.0f)
        playing = read1;
    else if (fadeState == secondPlaying && fade == 1.0f)
        playing = read2;
    else
        return 0;

    const auto room = distanceToWriter (playing) - zone - marginSamples;
    if (! (room > 0.0))
        return 0;
    const auto steps = room / std::abs (ratio - 1.0);
    return steps >= (double) limit ? limit : (size_t) steps;
}

void MinorPitchShifter::shiftSteadyRun (const juce::dsp::AudioBlock<const float>& input,
                                        const juce::dsp::AudioBlock<float>& output, size_t channels, size_t start,
                                        size_t count) noexcept
{
    const bool firstHead = fadeState == firstPlaying;
    const auto startHead = firstHead ? read1 : read2;
    const auto length = bufferLength;
    const auto step = ratio;

    // The same write, read and position arithmetic as one sample at a time,
    // without the state machine: the output is identical.
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* memory = buffer.getWritePointer ((int) ch);
        const auto* in = input.getChannelPointer (ch) + start;
        auto* out = output.getChannelPointer (ch) + start;
        auto write = writePos;
        auto head = startHead;
        for (size_t i = 0; i < count; ++i)
        {
            memory[write] = in[i];
            out[i] = readHead (memory, head);
            if (++write >= length)
                write -= length;
            head = stepHead (head, step);
        }
    }

    for (size_t i = 0; i < count; ++i)
    {
        if (++writePos >= length)
            writePos -= length;
        read1 = stepHead (read1, step);
        read2 = stepHead (read2, step);
    }
}

void MinorPitchShifter::shiftOneSample (const juce::dsp::AudioBlock<const float>& input,
                                        const juce::dsp::AudioBlock<float>& output, size_t channels, size_t i) noexcept
{
    for (size_t ch = 0; ch < channels; ++ch)
        buffer.getWritePointer ((int) ch)[writePos] = input.getChannelPointer (ch)[i];

    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* memory = buffer.getReadPointer ((int) ch);
        float out;
        if (fade <= 0.0f)
            out = readHead (memory, read1);
        else if (fade >= 1.0f)
            out = readHead (memory, read2);
        else
        {
            const auto a = readHead (memory, read1);
            out = a + fade * (readHead (memory, read2) - a);
        }
        output.getChannelPointer (ch)[i] = out;
    }

    advance();
}

void MinorPitchShifter::shift (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                               size_t channels, size_t samples) noexcept
{
    // Most of the time one head plays far from the writer: those stretches run
    // as tight loops; crossfades and head changes go sample by sample.
    size_t done = 0;
    while (done < samples)
    {
        if (const auto run = steadyRunLength (samples - done); run > 0)
        {
            shiftSteadyRun (input, output, channels, done, run);
            done += run;
        }
        else
        {
            shiftOneSample (input, output, channels, done);
            ++done;
        }
    }
}

void MinorPitchShifter::process (const FXContext& context)
{
    followShift();
    if (appliedSemitones == 0.0f || ratio == 1.0 || bufferLength <= 0)
        return;

    const auto& block = context.getOutputBlock();
    const auto channels = juce::jmin (block.getNumChannels(), (size_t) buffer.getNumChannels());
    shift (context.getInputBlock(), block, channels, block.getNumSamples());
}

void MinorPitchShifter::process (const FXContextNonReplacing& context)
{
    followShift();
    const bool identity = appliedSemitones == 0.0f || ratio == 1.0 || bufferLength <= 0;
    if (handleBypass (context, identity))
        return;

    const auto& in = context.getInputBlock();
    const auto& out = context.getOutputBlock();
    const auto channels = juce::jmin (in.getNumChannels(), out.getNumChannels());
    const auto samples = juce::jmin (in.getNumSamples(), out.getNumSamples());
    const auto shifted = juce::jmin (channels, (size_t) buffer.getNumChannels());

    // Channels the shifter was not prepared for pass unchanged.
    for (size_t ch = shifted; ch < channels; ++ch)
        juce::FloatVectorOperations::copy (out.getChannelPointer (ch), in.getChannelPointer (ch), (int) samples);
    shift (in, out, shifted, samples);
}
