#include "processor/TaggedStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// The head keeps 48 address bits beside its counter; an address with any of
// the upper 16 bits set would come back from a pop as another address.
TEST (TaggedStack, OnlyAddressesWithinFortyEightBitsCanBePacked)
{
    struct Case
    {
        std::uintptr_t address;
        bool packs;
    };
    const Case cases[] = {
        { 0, true },                   // null: the empty stack
        { 0x00007fffffffe000, true },  // top of a 47-bit user space
        { 0x0000ffffffffffff, true },  // highest 48-bit address
        { 0x0001000000000000, false }, // first address past 48 bits (5-level page tables)
        { 0x00ff000000001000, false },
        { 0xffff800000000000, false }, // sign-extended upper half
    };

    for (const auto& c : cases)
        EXPECT_EQ (TaggedStack::canPack (reinterpret_cast<const void*> (c.address)), c.packs)
            << std::hex << "0x" << c.address;
}

// Nodes from createNode survive the packed head while its counter climbs with every pop.
TEST (TaggedStack, CreatedNodesComeBackIntactInLastInFirstOutOrder)
{
    TaggedStack stack;
    std::vector<std::unique_ptr<TaggedStack::Node>> nodes;
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 32; ++i)
        {
            auto* node = TaggedStack::createNode();
            ASSERT_NE (node, nullptr) << "the allocator gave an address above 48 bits";
            EXPECT_TRUE (TaggedStack::canPack (node));
            nodes.emplace_back (node);
            stack.push (node);
        }

        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            ASSERT_EQ (stack.pop(), it->get());
        EXPECT_TRUE (stack.isEmpty());
        nodes.clear();
    }
}
