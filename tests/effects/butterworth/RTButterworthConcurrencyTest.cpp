#include "effects/butterworth/ButterFilterSlot.h"
#include "effects/butterworth/ButterSectionExchange.h"
#include "effects/butterworth/RTButterworth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace Filter::Butter;

namespace
{
constexpr double rate = 48000.0;

// Runs `audio` on this thread `blocks` times while `control` loops on `controlThreads` other threads.
template <typename Audio, typename Control>
void race (int blocks, int controlThreads, Audio audio, Control control)
{
    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
    for (int t = 0; t < controlThreads; ++t)
        threads.emplace_back ([&, t] {
            std::mt19937 random ((unsigned) t + 1);
            while (running.load())
                control (random, t);
        });

    for (int b = 0; b < blocks; ++b)
        audio (b);

    running = false;
    for (auto& thread : threads)
        thread.join();
}

// Two control threads hammer frequency, gain, width and order (also across the
// rebuild band) while the audio thread processes. Output stays finite, and
// when everything settles the filter holds the stage's last values: no
// request was lost between the two setter threads.
template <typename Stage>
void hammer (Stage& stage)
{
    stage.sampleRate = (float) rate;
    stage.prepare ({ rate, 128, 2 });

    juce::AudioBuffer<float> buffer (2, 128);
    bool finite = true;

    race (
        1500, 2,
        [&] (int b) {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (ch, i, (float) std::sin (0.031 * (b * 128 + i)));
            juce::dsp::AudioBlock<float> block (buffer);
            FXContext context (block, nullptr);
            stage.process (context);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
        },
        [&] (std::mt19937& random, int thread) {
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            if (thread == 0)
            {
                stage.setFrequency (30.0f + 20000.0f * unit (random) * unit (random));
                stage.setGain (-15.0f + 30.0f * unit (random));
            }
            else
            {
                stage.setOrder (1.0f + 15.0f * unit (random));
                stage.set (100.0f + 5000.0f * unit (random), 2.0f + 10.0f * unit (random), 0.2f + unit (random));
            }
            std::this_thread::yield();
        });

    EXPECT_TRUE (finite);

    // One more change settles everything; then the filter's values are the stage's.
    stage.setFrequency (1234.0f);
    auto* filter = stage.getFilter();
    const auto designed = Stage::FilterObject::isGliding ? filter->getTargets() : filter->getCurrent();
    EXPECT_EQ (designed.frequency, 1234.0);
    EXPECT_EQ (designed.order, std::min ((double) stage.getParameter (1), (double) filter->getMaxOrder()));
    EXPECT_EQ (designed.gainDb, (double) stage.getParameter (3));
}
} // namespace

TEST (RTButterworthConcurrency, SettersRaceProcessingGliding)
{
    RTButterBandShelf_<true> stage;
    hammer (stage);
}

TEST (RTButterworthConcurrency, SettersRaceProcessingImmediate)
{
    RTButterworth_<false> stage (HighShelf);
    hammer (stage);
}

// The processing side only ever sees banks written whole: each published bank
// has every coefficient equal to its serial number, and serials only grow.
TEST (ButterSectionExchangeConcurrency, ProcessorOnlySeesWholeDesigns)
{
    constexpr int stages = 8;
    constexpr int designs = 20000;
    SectionExchange exchange (stages);
    std::atomic<bool> designing { true };

    std::thread designer ([&] {
        for (int serial = 1; serial <= designs; ++serial)
        {
            auto& bank = exchange.writable();
            const auto v = (double) serial;
            bank.numStages = stages;
            bank.values.frequency = v;
            for (int s = 0; s < stages; ++s)
                bank.sections[(size_t) s] = { v, v, v, v, v, v };
            exchange.publish();
            if (serial % 16 == 0)
                std::this_thread::yield(); // let the reader in on a shared core
        }
        designing = false;
    });

    bool whole = true;
    double lastSeen = 0.0;
    int taken = 0;
    for (bool finished = false; ! finished;)
    {
        finished = ! designing.load(); // read first, so the last take sees the last design
        if (! exchange.takeLatest())
        {
            std::this_thread::yield();
            continue;
        }
        ++taken;
        const auto& bank = exchange.current();
        const auto serial = bank.values.frequency;
        whole = whole && bank.numStages == stages && serial > lastSeen;
        lastSeen = serial;
        for (int s = 0; s < stages; ++s)
        {
            const auto& q = bank.sections[(size_t) s];
            whole = whole && q.a0 == serial && q.a1 == serial && q.a2 == serial && q.b0 == serial && q.b1 == serial && q.b2 == serial;
        }
    }

    designer.join();
    EXPECT_TRUE (whole);
    EXPECT_GT (taken, 0);
    EXPECT_EQ (lastSeen, (double) designs) << "the last design is the one left in use";
}

// A replaced object is freed only after the processing side has let go of it:
// its canary is never seen poisoned, and AddressSanitizer sees no use after free.
TEST (ButterFilterSlotConcurrency, ReplacedObjectsOutliveTheirLease)
{
    struct Canary
    {
        ~Canary() { value.store (-1); }
        std::atomic<int> value { 7 };
    };

    FilterSlot<Canary> slot;
    slot.publish (std::make_unique<Canary>());
    std::atomic<bool> publishing { true };
    bool alive = true;

    std::thread control ([&] {
        for (int i = 0; i < 2000; ++i)
        {
            slot.publish (std::make_unique<Canary>());
            if (i % 16 == 0)
                std::this_thread::yield();
        }
        publishing = false;
    });

    while (publishing.load())
    {
        FilterSlot<Canary>::Lease lease (slot);
        for (int k = 0; k < 20; ++k)
            alive = alive && lease.get()->value.load() == 7;
        std::this_thread::yield();
    }

    control.join();
    EXPECT_TRUE (alive);
    slot.releaseRetired();
    EXPECT_EQ (slot.getNumRetired(), 0u);
}
