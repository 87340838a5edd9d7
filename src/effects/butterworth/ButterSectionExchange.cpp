#include "effects/butterworth/ButterSectionExchange.h"

namespace Filter::Butter
{
SectionExchange::SectionExchange (int maxStages)
{
    for (auto& bank : banks)
        bank.sections.reset (new Biquad[(size_t) maxStages]);
}

void SectionExchange::publish() noexcept
{
    // release: the bank's contents travel with it; acquire: the processor is done with the bank we get back.
    back = middle.exchange (back | freshFlag, std::memory_order_acq_rel) & indexMask;
}

bool SectionExchange::takeLatest() noexcept
{
    if ((middle.load (std::memory_order_relaxed) & freshFlag) == 0)
        return false;

    front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
    return true;
}
} // namespace Filter::Butter
