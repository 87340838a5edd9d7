#include "processor/OutputMeter.h"

#include "effects/IntegratedLoudness.h"
#include "effects/LoudnessMeter.h"
#include "effects/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

struct OutputMeter::Measures
{
    LoudnessMeter windows;
    IntegratedLoudness integrated;
    TruePeakMeter truePeak;
    // 100 ms steps still to pass before a 400 ms window lies wholly after
    // the last reset and counts as a gating block.
    int stepsBeforeGating = 0;
    int stepLength = 1;
};

OutputMeter::OutputMeter() : measures (std::make_unique<Measures>()) {}
OutputMeter::~OutputMeter() = default;

void OutputMeter::prepare (double sampleRate, int channels, int maxBlock)
{
    auto& m = *measures;
    m.windows.prepare (sampleRate, channels);
    m.truePeak.prepare (channels, maxBlock);
    m.integrated.reset();
    m.stepLength = std::max (1, (int) std::lround (sampleRate * LoudnessBlocks::blockSeconds));
    m.stepsBeforeGating = LoudnessMeter::momentaryBlocks - 1;
    publish();
}

void OutputMeter::clearProgramme() noexcept
{
    auto& m = *measures;
    m.integrated.reset();
    m.truePeak.clearPeak();
    // A window still holding audio from before the reset does not count; the
    // step under way holds some unless the reset fell on its start.
    const auto onAStep = m.windows.samplesLeftInBlock() == m.stepLength;
    m.stepsBeforeGating = LoudnessMeter::momentaryBlocks - (onAStep ? 1 : 0);
}

void OutputMeter::process (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    auto& m = *measures;
    if (const auto requested = resetsRequested.load (std::memory_order_acquire); requested != resetsFollowed)
    {
        clearProgramme();
        resetsFollowed = requested;
    }

    const auto length = (int) block.getNumSamples();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        m.truePeak.process ((int) ch, block.getChannelPointer (ch), length);

    // In pieces that end on the 100 ms steps: each step's 400 ms window is one
    // gating block (75 % overlap), once four steps have filled it.
    for (int start = 0; start < length;)
    {
        const auto count = std::min (length - start, m.windows.samplesLeftInBlock());
        const auto before = m.windows.getBlocksCompleted();
        m.windows.process (block.getSubBlock ((size_t) start, (size_t) count));
        if (m.windows.getBlocksCompleted() != before)
        {
            if (m.stepsBeforeGating > 0)
                --m.stepsBeforeGating;
            else
                m.integrated.addBlock (m.windows.getMomentaryMeanSquare());
        }
        start += count;
    }
    publish();
}

void OutputMeter::publish() noexcept
{
    auto& m = *measures;
    momentaryLufs = (float) m.windows.getMomentaryLufs();
    shortTermLufs = (float) m.windows.getShortTermLufs();
    integratedLufs = (float) m.integrated.getLufs();
    const auto peak = m.truePeak.getPeak();
    truePeakDbtp = peak > 0.0f ? std::max (OutputLoudness::floor, 20.0f * std::log10 (peak)) : OutputLoudness::floor;
    resetsFollowedShared.store (resetsFollowed, std::memory_order_release);
}

OutputLoudness OutputMeter::read() const noexcept
{
    OutputLoudness figures;
    figures.momentaryLufs = momentaryLufs;
    figures.shortTermLufs = shortTermLufs;
    if (resetsRequested.load (std::memory_order_acquire) == resetsFollowedShared.load (std::memory_order_acquire))
    {
        figures.integratedLufs = integratedLufs;
        figures.truePeakDbtp = truePeakDbtp;
    }
    return figures;
}
