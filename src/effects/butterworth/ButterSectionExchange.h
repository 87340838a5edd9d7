#pragma once

#include "effects/butterworth/ButterTypes.h"

#include <atomic>
#include <memory>

namespace Filter::Butter
{
// A finished design: the sections in use and the values they were made from.
struct SectionBank
{
    int numStages = 0;
    std::unique_ptr<Biquad[]> sections;
    DesignValues values;
};

// Hands complete designs from the thread that designs to the thread that
// processes without either waiting: a triple buffer. The designer fills its
// own bank and publishes it; the processor swaps in the newest published bank
// at a point of its choosing and otherwise owns its bank exclusively (it may
// redesign into it, as a glide does). A half-written bank is never visible to
// the processor, and the designer never writes a bank the processor holds.
// One designing thread at a time; one processing thread at a time.
class SectionExchange
{
public:
    explicit SectionExchange (int maxStages);

    // design side: the bank to fill, then publish() to hand it over.
    SectionBank& writable() noexcept { return banks[back]; }
    void publish() noexcept;

    // processing side: swaps in the newest published bank; true if there was one.
    bool takeLatest() noexcept;
    // processing side: the bank in use.
    SectionBank& current() noexcept { return banks[front]; }
    const SectionBank& current() const noexcept { return banks[front]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4; // set in `middle` while it holds a bank the processor has not taken

    SectionBank banks[3];
    int back = 0;              // design side only
    int front = 1;             // processing side only
    std::atomic<int> middle { 2 };
};
} // namespace Filter::Butter
