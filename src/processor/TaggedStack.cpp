/*
 * Pushes, pops and inspects the tagged stack. Each change is a compare-exchange loop on the packed
 * head word: a failed exchange reloads current, and the loop retries with it.
 */
#include "processor/TaggedStack.h"

#include <memory>

TaggedStack::Node* TaggedStack::createNode()
{
    auto node = std::make_unique<Node>();
    // An address that cannot be packed is freed by the unique_ptr, and null is returned.
    return canPack (node.get()) ? node.release() : nullptr;
}

void TaggedStack::push (Node* node) noexcept
{
    auto current = head.load (std::memory_order_acquire);
    for (;;)
    {
        // next is set before the release exchange publishes the node, so a popper that acquires
        // head sees it; a push keeps the counter.
        node->next.store (pointerOf (current), std::memory_order_relaxed);
        if (head.compare_exchange_weak (current, pack (node, counterOf (current)),
                                        std::memory_order_release, std::memory_order_acquire))
            return;
    }
}

TaggedStack::Node* TaggedStack::pop() noexcept
{
    auto current = head.load (std::memory_order_acquire);
    for (;;)
    {
        auto* top = pointerOf (current);
        if (top == nullptr)
            return nullptr;

        auto* next = top->next.load (std::memory_order_relaxed);
        // The counter wraps after 0xFFFF, because the shift drops any bits above the 16 it keeps.
        if (head.compare_exchange_weak (current, pack (next, counterOf (current) + 1),
                                        std::memory_order_acq_rel, std::memory_order_acquire))
            return top;
    }
}

bool TaggedStack::isEmpty() const noexcept
{
    return pointerOf (head.load (std::memory_order_acquire)) == nullptr;
}

int TaggedStack::size() const noexcept
{
    int count = 0;
    for (auto* node = pointerOf (head.load (std::memory_order_acquire)); node != nullptr; node = node->next.load (std::memory_order_relaxed))
        ++count;
    return count;
}
