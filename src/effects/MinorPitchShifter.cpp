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

MinorPitchShifter::Run MinorPitchShifter::nextRun (size_t limit) const noexcept
{
    // The playing or approaching head's distance to the writer shrinks by
    // |ratio - 1| per sample, so the number of samples before the next change
    // of state is known. The margin covers the rounding of the accumulated
    // positions.
    constexpr double marginSamples = 1.0;
    const auto speed = std::abs (ratio - 1.0);
    const auto lengthFor = [limit, speed] (double room) -> size_t {
        if (! (room > 0.0))
            return 0;
        const auto steps = room / speed;
        return steps >= (double) limit ? limit : (size_t) steps;
    };

    switch (fadeState)
    {
        case firstPlaying:
        case secondPlaying:
        {
            // Steady: the fade sits exactly at its end value and the head stays out of its zone.
            const bool first = fadeState == firstPlaying;
            if (fade != (first ? 0.0f : 1.0f))
                return { Run::single, 1 };
            const auto length = lengthFor (distanceToWriter (first ? read1 : read2) - zone - marginSamples);
            return length > 0 ? Run { Run::steady, length } : Run { Run::single, 1 };
        }
        case firstApproaching:
        case secondApproaching:
        default:
        {
            // Crossfade: the head is inside its zone and has not yet reached the writer.
            const auto distance = distanceToWriter (fadeState == firstApproaching ? read1 : read2);
            if (! (distance + marginSamples < zone))
                return { Run::single, 1 };
            const auto length = lengthFor (distance - marginSamples);
            return length > 0 ? Run { Run::crossfade, length } : Run { Run::single, 1 };
        }
    }
}

template <bool Stereo>
void MinorPitchShifter::readSteadyRun (float* const* memory, const float* const* in, float* const* out, size_t count,
                                       RunPositions& at) const noexcept
{
    const auto length = bufferLength;
    const auto step = ratio;
    const bool firstHead = fadeState == firstPlaying;
    auto write = at.write;
    auto playing = firstHead ? at.read1 : at.read2;
    auto silent = firstHead ? at.read2 : at.read1;

    // The same write, read and position arithmetic as one sample at a time,
    // without the state machine: the output is identical.
    for (size_t i = 0; i < count; ++i)
    {
        memory[0][write] = in[0][i];
        if constexpr (Stereo)
            memory[1][write] = in[1][i];

        const auto index = (int) playing;
        const auto next = index + 1 < length ? index + 1 : 0;
        const auto frac = (float) (playing - (double) index);
        out[0][i] = memory[0][index] + frac * (memory[0][next] - memory[0][index]);
        if constexpr (Stereo)
            out[1][i] = memory[1][index] + frac * (memory[1][next] - memory[1][index]);

        if (++write >= length)
            write -= length;
        playing = stepHead (playing, step);
        silent = stepHead (silent, step);
    }

    at.write = write;
    at.read1 = firstHead ? playing : silent;
    at.read2 = firstHead ? silent : playing;
}

template <bool Stereo>
void MinorPitchShifter::readCrossfadeRun (float* const* memory, const float* const* in, float* const* out, size_t count,
                                          RunPositions& at) const noexcept
{
    const auto length = bufferLength;
    const auto step = ratio;
    const bool firstApproachingHead = fadeState == firstApproaching;
    const bool faster = ratio >= 1.0;
    auto write = at.write;
    auto r1 = at.read1;
    auto r2 = at.read2;
    auto mix = at.fade;

    const auto blend = [length] (const float* channel, double p1, double p2, float weight) noexcept {
        const auto readAt = [channel, length] (double position) noexcept {
            const auto index = (int) position;
            const auto next = index + 1 < length ? index + 1 : 0;
            const auto frac = (float) (position - (double) index);
            return channel[index] + frac * (channel[next] - channel[index]);
        };
        if (weight <= 0.0f)
            return readAt (p1);
        if (weight >= 1.0f)
            return readAt (p2);
        const auto a = readAt (p1);
        return a + weight * (readAt (p2) - a);
    };

    // The same arithmetic as one sample at a time through the state machine,
    // for a stretch in which the approaching head stays inside its zone.
    for (size_t i = 0; i < count; ++i)
    {
        memory[0][write] = in[0][i];
        if constexpr (Stereo)
            memory[1][write] = in[1][i];

        out[0][i] = blend (memory[0], r1, r2, mix);
        if constexpr (Stereo)
            out[1][i] = blend (memory[1], r1, r2, mix);

        if (++write >= length)
            write -= length;
        r1 = stepHead (r1, step);
        r2 = stepHead (r2, step);

        const auto head = firstApproachingHead ? r1 : r2;
        auto distance = faster ? (double) write - head : head - (double) write;
        if (distance < 0.0)
            distance += length;
        const auto target = firstApproachingHead ? crossfadeLaw (1.0 - distance / zone) : crossfadeLaw (distance / zone);
        mix += juce::jlimit (-maxFadeStep, maxFadeStep, target - mix);
    }

    at = { write, r1, r2, mix };
}

template <bool Crossfade>
void MinorPitchShifter::shiftRun (const juce::dsp::AudioBlock<const float>& input, const juce::dsp::AudioBlock<float>& output,
                                  size_t channels, size_t start, size_t count) noexcept
{
    const RunPositions from { writePos, read1, read2, fade };
    auto to = from;

    // Channels go in pairs, each pair from the same starting positions; every
    // pair ends at the same positions.
    for (size_t first = 0; first < channels; first += 2)
    {
        const bool stereo = first + 1 < channels;
        const size_t second = stereo ? first + 1 : first;
        float* memory[] = { buffer.getWritePointer ((int) first), buffer.getWritePointer ((int) second) };
        const float* in[] = { input.getChannelPointer (first) + start, input.getChannelPointer (second) + start };
        float* out[] = { output.getChannelPointer (first) + start, output.getChannelPointer (second) + start };
        to = from;
        if constexpr (Crossfade)
        {
            if (stereo)
                readCrossfadeRun<true> (memory, in, out, count, to);
            else
                readCrossfadeRun<false> (memory, in, out, count, to);
        }
        else
        {
            if (stereo)
                readSteadyRun<true> (memory, in, out, count, to);
            else
                readSteadyRun<false> (memory, in, out, count, to);
        }
    }

    writePos = to.write;
    read1 = to.read1;
    read2 = to.read2;
    fade = to.fade;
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
    // A head plays alone or crossfades for long stretches between changes of
    // state: those stretches run as tight loops; the samples around a change
    // (and a fade still settling at its end value) go one at a time.
    size_t done = 0;
    while (done < samples)
    {
        const auto run = channels > 0 ? nextRun (samples - done) : Run { Run::single, 1 };
        if (run.kind == Run::steady)
            shiftRun<false> (input, output, channels, done, run.length);
        else if (run.kind == Run::crossfade)
            shiftRun<true> (input, output, channels, done, run.length);
        else
            shiftOneSample (input, output, channels, done);
        done += run.length;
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
        if (out.getChannelPointer (ch) != in.getChannelPointer (ch))
            juce::FloatVectorOperations::copy (out.getChannelPointer (ch), in.getChannelPointer (ch), (int) samples);
    shift (in, out, shifted, samples);
}
