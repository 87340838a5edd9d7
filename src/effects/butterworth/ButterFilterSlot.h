#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace Filter::Butter
{
// Publishes a filter object to the processing thread and retires replaced ones
// without the processing thread ever locking or freeing.
//
// The processing thread announces the object it is about to use in `inUse`
// and re-reads `live` to confirm it is still current (a single hazard
// pointer). The control side swaps `live`, keeps the replaced object on a
// retire list and frees every retired object that `inUse` does not name.
// The announcement and the control side's reads are sequentially
// consistent, and letting go is a release, so a freed object is one the
// processing thread either never confirmed or has already let go of.
//
// Control side: one thread at a time (publish, releaseRetired, get).
// Processing side: one thread at a time (Lease).
template <typename FilterType>
class FilterSlot
{
public:
    FilterSlot() = default;
    // No processing may run while the slot is destroyed.
    ~FilterSlot() = default;

    // control side: the object most recently published, or null.
    FilterType* get() const noexcept { return owned.get(); }

    // control side: makes `next` the object the processing thread uses from its next lease on.
    void publish (std::unique_ptr<FilterType> next)
    {
        retired.reserve (retired.size() + 1); // the only step that may throw, done before anything changes
        live.store (next.get());
        if (owned != nullptr)
            retired.push_back (std::move (owned));
        owned = std::move (next);
        releaseRetired();
    }

    // control side: frees the replaced objects the processing thread no longer holds.
    void releaseRetired() noexcept
    {
        if (retired.empty())
            return;

        const auto* held = inUse.load();
        for (auto& object : retired)
            if (object.get() != held)
                object.reset();

        retired.erase (std::remove (retired.begin(), retired.end(), nullptr), retired.end());
    }

    // control side: replaced objects still waiting to be freed.
    size_t getNumRetired() const noexcept { return retired.size(); }

    // processing side: holds the current object for the duration of a processing call.
    class Lease
    {
    public:
        explicit Lease (FilterSlot& s) noexcept : slot (s)
        {
            auto* candidate = slot.live.load();
            for (;;)
            {
                slot.inUse.store (candidate);
                auto* confirmed = slot.live.load();
                if (confirmed == candidate)
                    break;
                candidate = confirmed;
            }
            object = candidate;
        }

        // release: every use of the object happens before the control side
        // sees it free. (The announcing store above stays sequentially
        // consistent: it must be seen before `live` is read back.)
        ~Lease() { slot.inUse.store (nullptr, std::memory_order_release); }

        FilterType* get() const noexcept { return object; }

        Lease (const Lease&) = delete;
        Lease& operator= (const Lease&) = delete;

    private:
        FilterSlot& slot;
        FilterType* object = nullptr;
    };

    FilterSlot (const FilterSlot&) = delete;
    FilterSlot& operator= (const FilterSlot&) = delete;

private:
    std::unique_ptr<FilterType> owned;                // control side
    std::vector<std::unique_ptr<FilterType>> retired; // control side
    std::atomic<FilterType*> live { nullptr };        // written by the control side, read by processing
    std::atomic<FilterType*> inUse { nullptr };       // written by processing, read by the control side
};
} // namespace Filter::Butter
