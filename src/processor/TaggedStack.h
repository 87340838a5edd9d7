#pragma once

#include <atomic>
#include <cstdint>

struct PoolBuffer;

// Lock-free Treiber stack of buffer pointers. The 64-bit head packs a 48-bit
// node address with a 16-bit change counter in the upper bits, incremented on
// every pop, so a pop cannot be fooled by a node that was popped and pushed
// back in between (ABA). Nodes are never freed while the stack is in use:
// the owner recycles them through a second stack. Packing needs 64-bit
// pointers whose used bits fit in 48, so nodes come from createNode, which
// checks each address.
class TaggedStack
{
public:
    struct Node
    {
        std::atomic<Node*> next { nullptr };
        PoolBuffer* buffer = nullptr;
    };

    // A new node for the owner to keep and delete, or null when the allocator
    // placed it above the 48 bits the head keeps (possible with 5-level page
    // tables), where packing would turn it into another address.
    static Node* createNode();
    // True when address survives packing: none of its upper 16 bits is set.
    static bool canPack (const void* address) noexcept
    {
        return (reinterpret_cast<std::uintptr_t> (address) & ~pointerMask) == 0;
    }

    void push (Node* node) noexcept;
    Node* pop() noexcept;
    bool isEmpty() const noexcept;
    // Diagnostic: counts the nodes; only meaningful while nobody pushes or pops.
    int size() const noexcept;
    // Not thread-safe: only while nobody pushes or pops.
    void clear() noexcept { head.store (0); }

private:
    static_assert (sizeof (void*) == 8 && sizeof (std::uintptr_t) == sizeof (std::uint64_t),
                   "TaggedStack packs a pointer and a counter into one 64-bit word: it needs 64-bit pointers");
    static constexpr int pointerBits = 48;
    static constexpr std::uint64_t pointerMask = (std::uint64_t { 1 } << pointerBits) - 1;

    static std::uint64_t pack (Node* node, std::uint64_t counter) noexcept
    {
        return (counter << pointerBits) | (reinterpret_cast<std::uintptr_t> (node) & pointerMask);
    }
    static Node* pointerOf (std::uint64_t tagged) noexcept { return reinterpret_cast<Node*> (tagged & pointerMask); }
    static std::uint64_t counterOf (std::uint64_t tagged) noexcept { return tagged >> pointerBits; }

    std::atomic<std::uint64_t> head { 0 };
};
