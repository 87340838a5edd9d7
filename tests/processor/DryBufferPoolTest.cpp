/*
 * Tests for DryBufferPool, a pool of buffers lent out and given back. A pool starts with three
 * buffers whose memory is not yet allocated; allocateUnallocated sizes them, setBlockSize narrows
 * every view, and reallocate resizes every buffer. borrow lends a free buffer and creates a new
 * one when none is free, and giveBack returns it to the free set. The last test has four threads
 * borrow and give back at once, then checks the count and that every buffer can be borrowed once.
 */
#include "processor/DryBufferPool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST (DryBufferPool, StartsWithThreeUnallocatedBuffers)
{
    DryBufferPool pool;
    EXPECT_EQ (pool.getNumBuffers(), 3);
    EXPECT_EQ (pool.getNumFreeBuffers(), 3);
    EXPECT_FALSE (pool.getBuffer (0)->allocated);

    pool.allocateUnallocated (2, 256);
    EXPECT_TRUE (pool.getBuffer (2)->allocated);
    EXPECT_EQ (pool.getBuffer (2)->view.getNumChannels(), 2u);
    EXPECT_EQ (pool.getBuffer (2)->view.getNumSamples(), 256u);
}

TEST (DryBufferPool, LendsExistingBuffersThenCreatesMore)
{
    DryBufferPool pool;
    pool.allocateUnallocated (1, 32);
    std::set<PoolBuffer*> lent;
    for (int i = 0; i < 4; ++i)
    {
        int index = -1;
        // borrow writes the lent buffer's slot through the pointer, so getBuffer of that slot must
        // be the same buffer.
        auto* buffer = pool.borrow (&index);
        ASSERT_NE (buffer, nullptr);
        EXPECT_EQ (pool.getBuffer (index), buffer);
        EXPECT_EQ (buffer->view.getNumSamples(), 32u);
        lent.insert (buffer);
    }
    // Four borrows from three buffers: the fourth is new, and the set shows that none was lent
    // twice.
    EXPECT_EQ (lent.size(), 4u);
    EXPECT_EQ (pool.getNumBuffers(), 4);
    for (auto* buffer : lent)
        pool.giveBack (buffer);
    EXPECT_EQ (pool.getNumFreeBuffers(), 4);
}

TEST (DryBufferPool, BlockSizeReslicesEveryViewAndReallocateResizes)
{
    DryBufferPool pool;
    pool.allocateUnallocated (2, 512);
    // Only the view narrows: 100 of the 512 allocated samples.
    pool.setBlockSize (100);
    EXPECT_EQ (pool.getBuffer (1)->view.getNumSamples(), 100u);

    pool.reallocate (1, 64);
    EXPECT_EQ (pool.getNumBuffers(), 3);
    EXPECT_EQ (pool.getNumFreeBuffers(), 3);
    EXPECT_EQ (pool.getBuffer (0)->view.getNumChannels(), 1u);
    EXPECT_EQ (pool.getBuffer (0)->view.getNumSamples(), 64u);
}

TEST (DryBufferPoolConcurrency, ThreadsNeverLoseOrDuplicateABuffer)
{
    DryBufferPool pool;
    pool.allocateUnallocated (1, 8);
    constexpr int threads = 4, rounds = 20000;
    // Enough buffers that nobody has to create one; creation is covered above.
    std::vector<PoolBuffer*> extra;
    for (int i = 0; i < threads; ++i)
        extra.push_back (pool.borrow());
    for (auto* b : extra)
        pool.giveBack (b);
    // Three buffers plus one created by the fourth borrow makes four, one per thread.
    const auto total = pool.getNumBuffers();

    std::atomic<bool> duplicate { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (int r = 0; r < rounds; ++r)
            {
                auto* buffer = pool.borrow();
                if (buffer == nullptr)
                    continue;
                // Whoever holds a buffer owns it: a duplicate lend would see a foreign mark.
                auto* mark = buffer->view.getChannelPointer (0);
                mark[0] = (float) t;
                if (mark[0] != (float) t)
                    duplicate = true;
                pool.giveBack (buffer);
            }
        });
    for (auto& w : workers)
        w.join();

    EXPECT_FALSE (duplicate);
    EXPECT_EQ (pool.getNumBuffers(), total);
    EXPECT_EQ (pool.getNumFreeBuffers(), total);

    std::set<PoolBuffer*> distinct;
    // Borrowing total times without giving back must yield total distinct, non-null buffers, so
    // the free set neither lost nor repeated one.
    for (int i = 0; i < total; ++i)
        distinct.insert (pool.borrow());
    EXPECT_EQ (distinct.size(), (size_t) total);
    EXPECT_FALSE (distinct.count (nullptr));
}
