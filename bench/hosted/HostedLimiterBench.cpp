// The output ceiling's cost inside the hosted plug-in, against two true-peak
// limiters of other products, all loaded through JUCE's plug-in hosting into
// this one process (see HostedCases.h). Figures are CPU seconds per second of
// audio ("cpu/audio"; 0.01 = 1 % of one core), every thread of the process
// counted; the table printed at the end gives the ratios.
#include "CpuModel.h"
#include "HostedCases.h"
#include "HostedSummary.h"
#include "PeakSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSizes[] = { 32, 64, 128, 256, 512, 1024 };
// Two seconds of speech, looped (eight syllables with their fricatives),
// rounded to whole blocks of every size.
constexpr int loopSamples = 94 * 1024;
// Where the speech peaks going into Ferolune; with every macro at 1 its
// output then peaks well over the ceiling.
constexpr double inputPeakDb = -6.0;
// Blocks at the rendering of the peers' input (any size gives the same sound).
constexpr int renderBlock = 512;
// The paired case switches between the ceiling off and on every 10 ms of
// audio: shorter than the load of other guests on this kind of machine
// changes, so both see the same machine.
constexpr int sliceSamples = 480;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

constexpr bool loopHoldsWholeBlocks()
{
    for (const auto block : blockSizes)
        if (loopSamples % block != 0)
            return false;
    return loopSamples % renderBlock == 0;
}
static_assert (loopHoldsWholeBlocks());

double peakDb (const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        largest = juce::jmax (largest, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return juce::Decibels::gainToDecibels ((double) largest, -200.0);
}

// Runs the loop through the plug-in, block by block, once; returns what came out.
juce::AudioBuffer<float> runLoop (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int block)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples()), buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, start, block);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, buffer, ch, 0, block);
    }
    return output;
}

// The plug-ins and signals of one run. Lives between JUCE's initialisation
// and shutdown; keeps one instance per case, reloaded when the block changes.
class HostedRuns
{
public:
    HostedRuns()
    {
        const auto speech = PeakSignals::speechLike (loopSamples, rate, juce::Decibels::decibelsToGain (inputPeakDb));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < loopSamples; ++i)
                voice.setSample (ch, i, (float) speech[(size_t) i]);
    }

    void run (benchmark::State& state, HostedCases::Id id)
    {
        const auto block = (int) state.range (0);
        auto& running = prepare (id, block);
        if (running.error.isNotEmpty())
        {
            state.SkipWithError (running.error.toRawUTF8());
            return;
        }

        const auto& input = HostedCases::isFerolune (id) ? voice : peerInput;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        // The copy of the next input block stays inside the timed loop, as in
        // ProcessorBench: it costs far less than reading the CPU clock twice a block.
        for (auto _ : state)
            processNext (running, input, buffer, midi);

        state.counters["cpu/audio"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["peak_dB"] = running.outputPeakDb;
    }

    // Ferolune with the ceiling off and on (`off`: the format's case without
    // it), in alternating slices of the same loop, each timed with the
    // thread's CPU clock (the plug-ins process on the calling thread).
    // Counters "off" and "on": CPU seconds per second of audio of each.
    void runPaired (benchmark::State& state, HostedCases::Id off)
    {
        const auto block = (int) state.range (0);
        Running* sides[] = { &prepare (off, block), &prepare (HostedCases::withCeiling (off), block) };
        for (auto* side : sides)
            if (side->error.isNotEmpty())
            {
                state.SkipWithError (side->error.toRawUTF8());
                return;
            }

        const auto sliceBlocks = std::max (1, sliceSamples / block);
        double seconds[2] {}, audioSeconds[2] {};
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            for (int side = 0; side < 2; ++side)
            {
                auto& running = *sides[side];
                const auto start = threadCpuSeconds();
                for (int b = 0; b < sliceBlocks; ++b)
                    processNext (running, voice, buffer, midi);
                seconds[side] += threadCpuSeconds() - start;
                audioSeconds[side] += sliceBlocks * block / rate;
            }
        }
        state.counters["off"] = seconds[0] / audioSeconds[0];
        state.counters["on"] = seconds[1] / audioSeconds[1];
    }

    // Every instance goes before the formats and JUCE do.
    void release() { instances.clear(); }

private:
    struct Running
    {
        HostedPlugins::Instance plugin;
        int block = 0;
        int position = 0;
        double outputPeakDb = 0.0; // the sample peak of the output over the loop after a first one
        juce::String error;
    };

    // Copies the loop's next block (the size of `buffer`) in and runs the plug-in on it.
    static void processNext (Running& running, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& buffer,
                             juce::MidiBuffer& midi)
    {
        const auto block = buffer.getNumSamples();
        if (running.position == loopSamples)
            running.position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, running.position, block);
        running.position += block;
        running.plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Running& prepare (HostedCases::Id id, int block)
    {
        auto& running = instances[id];
        if (running.block == block && (running.plugin != nullptr || running.error.isNotEmpty()))
            return running;

        running = Running {};
        running.block = block;
        if (! HostedCases::isFerolune (id) && ! renderPeerInput (running.error))
            return running;

        running.plugin = HostedCases::load (host, id, rate, block, running.error);
        if (running.plugin == nullptr)
            return running;

        // A loop to settle (and for LV2 hosts to hand over the state and port
        // values), then one to read the output's peak from.
        const auto& input = HostedCases::isFerolune (id) ? voice : peerInput;
        runLoop (*running.plugin, input, block);
        running.outputPeakDb = peakDb (runLoop (*running.plugin, input, block));
        if (HostedCases::isFerolune (id) && ! HostedCases::savesItsCeiling (id, *running.plugin, running.error))
            return running;
        if (HostedCases::limits (id) && running.outputPeakDb > HostedCases::ceilingDb + 0.5)
            running.error = juce::String (HostedCases::name (id)) + " does not hold the ceiling: its output peaks at "
                          + juce::String (running.outputPeakDb, 2) + " dBFS";
        if (! HostedCases::limits (id) && running.outputPeakDb < HostedCases::ceilingDb + 3.0)
            running.error = "the ceiling would hardly limit: " + juce::String (HostedCases::name (id)) + " peaks at "
                          + juce::String (running.outputPeakDb, 2) + " dBFS";
        return running;
    }

    // The peers limit what Ferolune's ceiling limits: Ferolune's own output
    // with the ceiling off (through the LV2 bundle, after a loop to settle).
    bool renderPeerInput (juce::String& error)
    {
        if (peerInputError.isNotEmpty() || peerInput.getNumSamples() > 0)
        {
            error = peerInputError;
            return error.isEmpty();
        }

        auto ferolune = HostedCases::load (host, HostedCases::Id::feroluneLv2Off, rate, renderBlock, peerInputError);
        if (ferolune != nullptr)
        {
            runLoop (*ferolune, voice, renderBlock);
            peerInput = runLoop (*ferolune, voice, renderBlock);
            if (peakDb (peerInput) < HostedCases::ceilingDb + 3.0)
                peerInputError = "the peers' input peaks only at " + juce::String (peakDb (peerInput), 2) + " dBFS";
        }
        error = peerInputError;
        return error.isEmpty();
    }

    HostedPlugins::PluginHost host;
    juce::AudioBuffer<float> voice { 2, loopSamples };
    juce::AudioBuffer<float> peerInput;
    juce::String peerInputError;
    std::map<HostedCases::Id, Running> instances;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::AddCustomContext ("cpu_model", CpuModel::name());

    juce::ScopedJuceInitialiser_GUI juce;
    HostedRuns runs;
    for (const auto id : HostedCases::all)
    {
        auto* benchmark = benchmark::RegisterBenchmark (HostedCases::name (id).c_str(),
                                                        [&runs, id] (benchmark::State& state) { runs.run (state, id); });
        for (const auto block : blockSizes)
            benchmark->Arg (block);
        benchmark->ArgName ("block")
            ->MeasureProcessCPUTime()
            ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })
            ->Unit (benchmark::kMicrosecond);
    }

    for (const auto off : { HostedCases::Id::feroluneLv2Off, HostedCases::Id::feroluneVst3Off })
    {
        auto* benchmark = benchmark::RegisterBenchmark (HostedCases::pairedName (off).c_str(),
                                                        [&runs, off] (benchmark::State& state) { runs.runPaired (state, off); });
        for (const auto block : blockSizes)
            benchmark->Arg (block);
        benchmark->ArgName ("block")->Unit (benchmark::kMicrosecond);
    }

    HostedSummary summary;
    benchmark::RunSpecifiedBenchmarks (&summary);
    benchmark::Shutdown();
    runs.release();
    summary.print();
    return summary.anyFailed() ? 1 : 0;
}
