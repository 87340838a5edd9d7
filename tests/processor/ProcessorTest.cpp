/*
 * These tests drive the processor through ProcessorHarness and check what a host sees: its name,
 * buses, parameter IDs and supported layouts. They check that prepareToPlay rebuilds the chain
 * only when the format really changes, and that every parameter value moves to the new parameter
 * set. Bypass must leave audio bit-exact while the input meter still reads the block. A block that
 * arrives while the chain lock is held passes with only the input gain applied. Oversized blocks
 * and double-precision blocks are cut into slices of the prepared size and must give the same
 * audio as the float path, and the warmed-up audio path must make no allocations.
 */
#include "processor/BlockLevel.h"
#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Processor, AnswersTheHostAsAVocalEffect)
{
    ProcessorHarness h (48000.0, 512, false);
    auto& p = h.processor;
    EXPECT_EQ (p.getName(), "Ferolune");
    EXPECT_EQ (p.getStateTagName(), "Ferolune");
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getParameters().size(), 11);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    // The index of each ID here is its position in getParameters(), so this also fixes the order
    // the host sees.
    const char* ids[] = { "PW", "FK", "FT", "DB", "RV", "DL", "CL", "DS", "GN", "IG", "OG" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->getParameterID(), ids[i]);

    using Set = juce::AudioChannelSet;
    // Builds a layout with one input bus and one output bus; only matching mono or stereo pairs
    // are accepted.
    auto layout = [] (Set in, Set out) { juce::AudioProcessor::BusesLayout l; l.inputBuses.add (in); l.outputBuses.add (out); return l; };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST (Processor, StateTagIsAValidXmlName)
{
    EXPECT_EQ (BasicFXProcessor::makeXmlName ("Ferolune"), "Ferolune");
    // The space and the '!' are dropped, and the leading digit gets an underscore in front.
    EXPECT_EQ (BasicFXProcessor::makeXmlName ("3D Voice!"), "_3DVoice");
    // A leading '-' also gets the underscore prefix, while '-' and '.' after the first character
    // are kept.
    EXPECT_EQ (BasicFXProcessor::makeXmlName ("-x.y"), "_-x.y");
    EXPECT_EQ (BasicFXProcessor::makeXmlName (""), "_");
}

TEST (Processor, PreparationRebuildsOnlyForARealFormatChange)
{
    ProcessorHarness h (48000.0, 512);
    h.value<powerIndex>().setPlainValueAndNotify (0.7f, true);
    h.value<genderIndex>().setPlainValueAndNotify (true, true);
    h.value<outputGainIndex>().setPlainValueAndNotify (-3.0f, true);
    // A rebuild releases the old chain and its parameter set.
    std::weak_ptr<FerolunePresetType> previous = h.processor.getChain().getParameterSet();

    struct Step { double rate; int block; bool rebuilds; };
    // 48000.9 differs by 0.9 Hz and keeps the chain, while 48002 rebuilds it; a new block size
    // rebuilds it as well, and repeating the same format rebuilds nothing.
    for (auto s : { Step { 48000.9, 512, false }, Step { 48002.0, 512, true }, Step { 48002.0, 256, true }, Step { 48002.0, 256, false } })
    {
        SCOPED_TRACE (s.rate);
        h.processor.prepareToPlay (s.rate, s.block);
        // The weak pointer expires only once the old parameter set has been freed, so it tells
        // whether this preparation rebuilt the chain.
        EXPECT_EQ (previous.expired(), s.rebuilds);
        previous = h.processor.getChain().getParameterSet();

        // Every value survives, and reaches the new parameter set.
        EXPECT_FLOAT_EQ (h.value<powerIndex>().getPlainValue(), 0.7f);
        EXPECT_TRUE (h.value<genderIndex>().getPlainValue());
        EXPECT_FLOAT_EQ (h.value<outputGainIndex>().getPlainValue(), -3.0f);
        // withParameter hands over the object the value is bound to now; the same address proves
        // the binding has moved to the new set.
        h.value<powerIndex>().withParameter ([&] (auto& p) {
            EXPECT_EQ (&p, &h.processor.getChain().getParameterSet()->template get<powerIndex>());
        });
    }
    // After the last step the dry pool is sized for 256-sample blocks.
    EXPECT_EQ (h.processor.getDryPool().maxBlockSize, 256);
    EXPECT_EQ (h.processor.getDryPool().getNumBuffers(), 3);
}

TEST (Processor, InputGainFollowsTheParameterBeforeAndAfterPreparation)
{
    ProcessorHarness h (48000.0, 512, false);
    h.value<inputGainIndex>().setPlainValueAndNotify (-6.0f, true);
    EXPECT_FLOAT_EQ (h.processor.getInputGain(), 1.0f); // no callback before preparation
    h.processor.prepareToPlay (48000.0, 512);
    // -6 dB gives 10^(-6/20) ≈ 0.5012.
    EXPECT_NEAR (h.processor.getInputGain(), 0.5012f, 1e-4f);

    // A normalised value of 0.25 reads as 0.3162 = 10^(-10/20), which is -10 dB.
    h.parameter (inputGainIndex).setValue (0.25f);
    EXPECT_NEAR (h.processor.getInputGain(), 0.3162f, 1e-4f);

    h.processor.prepareToPlay (96000.0, 512); // rebuild keeps it
    EXPECT_NEAR (h.processor.getInputGain(), 0.3162f, 1e-4f);

    // The input meter reads the block after the input gain.
    auto buffer = makeStereoTone (512);
    // The level is taken before processing; RMS scales linearly, so the meter should read it times
    // the gain.
    const auto level = blockLevel (juce::dsp::AudioBlock<float> (buffer));
    h.process (buffer);
    EXPECT_NEAR (h.processor.getInputLevel(), level * 0.3162f, 1e-4f);
}

TEST (Processor, BypassIsIdentityWithInputMeterOnly)
{
    for (bool hostBypass : { false, true })
    {
        ProcessorHarness h;
        h.value<inputGainIndex>().setPlainValueAndNotify (12.0f, true);
        auto buffer = makeStereoTone (512);
        const auto original = buffer;
        juce::MidiBuffer midi;
        if (hostBypass)
            h.processor.processBlockBypassed (buffer, midi);
        else
        {
            h.processor.setBypassSwitch (true);
            h.processor.processBlock (buffer, midi);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
        // The expected reading has no factor for the +12 dB input gain, so in bypass the meter
        // sees the block as it arrived.
        EXPECT_NEAR (h.processor.getInputLevel(), 0.5f / std::sqrt (2.0f), 1e-3f);
        EXPECT_EQ (h.processor.getOutputLevel(), 0.0f);
    }
}

TEST (BlockLevel, IsTheMeanOfChannelRmsIgnoringBadSamples)
{
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    for (int i = 0; i < 100; ++i)
        buffer.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);
    // Channel 0 has an RMS of 1 and channel 1 is silent, so their mean is 0.5.
    EXPECT_FLOAT_EQ (blockLevel (juce::dsp::AudioBlock<float> (buffer)), 0.5f);

    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 4, std::numeric_limits<float>::infinity());
    // The two bad samples count as zero, but the divisor stays 100, so channel 0 reads
    // sqrt(98/100).
    EXPECT_NEAR (blockLevel (juce::dsp::AudioBlock<float> (buffer)), 0.5f * std::sqrt (0.98f), 1e-6f);

    juce::AudioBuffer<float> empty (2, 0);
    // An empty block reads 0 rather than the result of dividing by zero samples.
    EXPECT_EQ (blockLevel (juce::dsp::AudioBlock<float> (empty)), 0.0f);

    juce::AudioBuffer<double> doubles (1, 4);
    doubles.clear();
    EXPECT_EQ (blockLevel (doubles), 0.0f);
    for (int i = 0; i < 4; ++i)
        doubles.setSample (0, i, 0.5);
    EXPECT_FLOAT_EQ (blockLevel (doubles), 0.5f);
}

TEST (Processor, BlockDuringPreparationPassesWithInputGainOnly)
{
    ProcessorHarness h;
    h.value<inputGainIndex>().setPlainValueAndNotify (-6.0f, true);
    auto buffer = makeStereoTone (256);
    const auto original = buffer;

    // The thread below holds the chain lock as a preparation does, and the main thread waits until
    // it is taken, so process() runs while the chain is locked.
    std::mutex& lock = h.processor.getChainLock();
    std::atomic<bool> held { false }, release { false };
    std::thread preparer ([&] {
        std::lock_guard<std::mutex> guard (lock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    h.process (buffer);
    release = true;
    preparer.join();

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (buffer.getSample (1, 17), original.getSample (1, 17) * gain, 1e-6f);
    EXPECT_GT (h.processor.getInputLevel(), 0.0f);
    // Nothing runs after the gain, so the input and output meters see the same block.
    EXPECT_EQ (h.processor.getInputLevel(), h.processor.getOutputLevel());
}

TEST (Processor, BlocksLargerThanAnnouncedAreProcessedInSlices)
{
    // One oversized call gives what the same audio gives in calls of the prepared size.
    ProcessorHarness big (48000.0, 64), sliced (48000.0, 64);
    auto whole = makeStereoTone (1000);
    auto pieces = whole;
    big.process (whole);
    for (int start = 0; start < 1000; start += 64)
    {
        // The view wraps the same channel pointers at an offset; 1000 = 15 × 64 + 40, so the last
        // slice is 40 samples.
        juce::AudioBuffer<float> view (pieces.getArrayOfWritePointers(), 2, start, juce::jmin (64, 1000 - start));
        sliced.process (view);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (whole.getSample (ch, i), pieces.getSample (ch, i)) << i;
    // The oversized call does not re-prepare the pool for 1000 samples.
    EXPECT_EQ (big.processor.getDryPool().maxBlockSize, 64);
}

TEST (Processor, DoublePrecisionPathMatchesTheFloatPath)
{
    ProcessorHarness viaDouble (48000.0, 128), viaFloat (48000.0, 128);
    auto floats = makeStereoTone (300);
    juce::AudioBuffer<double> doubles (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            doubles.setSample (ch, i, (double) floats.getSample (ch, i));

    juce::MidiBuffer midi;
    viaDouble.processor.processBlock (doubles, midi);
    // The double path converts in slices of the prepared size.
    for (int start = 0; start < 300; start += 128)
    {
        // 300 = 2 × 128 + 44, matching the slices the double path makes internally.
        juce::AudioBuffer<float> view (floats.getArrayOfWritePointers(), 2, start, juce::jmin (128, 300 - start));
        viaFloat.process (view);
    }
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ ((float) doubles.getSample (1, i), floats.getSample (1, i)) << i;

    // doubles now holds the processed output, which serves as this bypassed block's input.
    viaDouble.processor.processBlockBypassed (doubles, midi);
    EXPECT_NEAR (viaDouble.processor.getInputLevel(), blockLevel (doubles), 1e-6f);
    EXPECT_EQ (viaDouble.processor.getOutputLevel(), 0.0f);
}

TEST (Processor, AudioPathAllocatesNothingAfterWarmUp)
{
    ProcessorHarness h (48000.0, 512);
    auto buffer = makeStereoTone (512);
    // The warm-up block runs before counting starts, so any one-time setup stays outside the
    // count.
    h.process (buffer);

    // VST3 and LV2 deliver automation inside the audio callback, on the audio thread.
    std::size_t allocations = 1;
    std::thread audio ([&] {
        // The counter lives on the thread that does all the processing and parameter changes.
        ScopedAllocationCounter counter;
        juce::MidiBuffer midi;
        for (int block = 0; block < 50; ++block)
        {
            // block % 11 cycles through all 11 parameters, changing one each block the way VST3
            // and LV2 automation arrives.
            h.parameter (block % 11).setValue (0.3f);
            h.process (buffer);
        }
        h.processor.processBlockBypassed (buffer, midi);
        allocations = counter.getCount();
    });
    audio.join();
    EXPECT_EQ (allocations, 0u);
}
