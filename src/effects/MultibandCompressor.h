#pragma once

#include "effects/LinkwitzRiley4th.h"
#include "effects/RTCompressor.h"

#include <array>
#include <memory>
#include <vector>

class DryBufferLender;

// Splits the signal into bands with Linkwitz-Riley pairs (a high-pass at the
// band's lower edge, then a low-pass at its upper edge), compresses each band
// with its own compressor and sums the bands back. The lowest band is open
// downwards and the highest open upwards (their outer filters are bypassed).
// It has no indexed parameters: its owner adjusts the band filters and
// compressors directly.
class MultibandCompressor : public FX
{
public:
    MultibandCompressor();
    ~MultibandCompressor() override;

    using FX::set;

    // Setup thread, before prepare: one band more than crossovers (Hz, ascending).
    void setBands (const std::vector<float>& crossoverFrequencies);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;

    // audio thread: borrows two scratch buffers from the context's pool.
    void process (const FXContext& context) override;
    // audio thread: the same processing from input to output, with the pool of the last in-place block.
    void process (const FXContextNonReplacing& context) override;
    // audio thread: the band filters clear their history; the audio is left unchanged.
    void processBypassed (const FXContext& context) override;
    void processBypassed (const FXContextNonReplacing& context) override;

    void setParameter (int, float) override {}
    float getParameter (int) override { return 0.0f; }
    int getNumParameters() override { return 3 * numBands; }

    int getNumBands() const noexcept { return numBands; }
    const std::vector<float>& getCrossovers() const noexcept { return crossovers; }
    // The band's high-pass at its lower edge.
    LinkwitzRiley4th& getHighPass (int band) { return *bands.at ((size_t) band)[0]; }
    // The band's low-pass at its upper edge.
    LinkwitzRiley4th& getLowPass (int band) { return *bands.at ((size_t) band)[1]; }
    RTCompressor& getCompressor (int band) { return *compressors.at ((size_t) band); }

    // Outer edges of the lowest and the highest band (Hz); their filters are bypassed.
    static constexpr float lowestEdgeHz = 1.0f;
    static constexpr float highestEdgeHz = 3000.0f;

private:
    std::vector<std::array<std::unique_ptr<LinkwitzRiley4th>, 2>> bands;
    std::vector<std::unique_ptr<RTCompressor>> compressors;
    int numBands = 0;
    std::vector<float> crossovers;
    // The pool of the last in-place block, for the non-replacing form (audio thread).
    DryBufferLender* knownPool = nullptr;
};
