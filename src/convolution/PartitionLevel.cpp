/*
 * Runs one level's convolution as a list of stages, each cut into work items with a rough cost, so
 * the work on one completed input block spreads evenly over the next N samples. prepare transforms
 * the response partitions, sizes the input-spectrum ring and builds the stage list with its total
 * cost. advance asks runTo for the share of that cost matching the elapsed samples, and run
 * performs a range of items of one stage. All stages share the stepped transform, the sum spectrum
 * and the slot chosen when the period starts, so they must run in list order.
 */
#include "convolution/PartitionLevel.h"

#include "convolution/ComplexMultiplyAccumulate.h"
#include "convolution/OouraFFT.h"

#include <algorithm>
#include <cassert>

namespace fftconvolver
{
namespace
{
// Elements per work item of each kind: small enough that the slice of one
// audio block can end close to its share, large enough that the loop around
// the kernels costs little.
constexpr std::size_t pairsPerItem = 64;
constexpr std::size_t butterfliesPerItem = 16;
constexpr std::size_t binPairsPerItem = 16;
constexpr std::size_t binsPerMultiplyItem = 64;
constexpr std::size_t binsPerClearItem = 256;

// Rough cost per item, in units of one single-precision complex multiply-add
// of one bin (measured ratios on x86-64 with AVX2, rounded): they only decide
// how the work of a period is cut into equal slices.
constexpr std::uint64_t packCost = 32;
constexpr std::uint64_t radix4Cost = 128;
// The first forward pass reads an input whose upper half is zero padding (N samples in 2N points),
// so it is costed lower.
constexpr std::uint64_t halfZeroRadix4Cost = 80;
constexpr std::uint64_t radix2Cost = 32;
constexpr std::uint64_t binPairCost = 96;
constexpr std::uint64_t multiplyCost = 64;
constexpr std::uint64_t clearCost = 32;
constexpr std::uint64_t overlapAddCost = 96;

// This is ceiling division: 100 elements at 64 per item give 2 items, and 0 elements give 0 items,
// a stage runTo passes over without running any item.
std::size_t itemsFor (std::size_t elements, std::size_t perItem) noexcept
{
    return (elements + perItem - 1) / perItem;
}
} // namespace

void PartitionLevel::prepare (std::size_t partitionSize, std::size_t offset, std::size_t count,
                              const float* response, std::size_t length)
{
    // The offset must be a whole number of partitions and at least two of them, which gives the
    // level a period of slack; the response must also extend past the offset.
    assert (offset % partitionSize == 0 && offset >= 2 * partitionSize && offset < length && count > 0);
    size = partitionSize;
    // Offset 2N gives 0 and offset 5N gives 3, so partition 0 then meets the input block three
    // periods older than the newest.
    delayBlocks = offset / partitionSize - 2;
    // The level never takes more partitions than the response holds past the offset: with 1000
    // samples left and N = 512 this gives 2, the last one partial.
    partitions = std::min (count, (length - offset + size - 1) / size);

    const auto fftSize = 2 * size;
    const auto bins = size + 1;
    // A one-off transform of 2N points (N + 1 bins) turns each partition into its spectrum, and
    // forwardPadded zero-pads a partial last partition.
    audiofft::OouraFFT once;
    once.setSize (fftSize);
    responseSpectra.resize (partitions, bins);
    for (std::size_t i = 0; i < partitions; ++i)
    {
        const auto start = offset + i * size;
        once.forwardPadded (response + start, std::min (size, length - start), responseSpectra.re (i), responseSpectra.im (i));
    }

    // The ring must hold the newest block and every block up to age partitions - 1 + delayBlocks,
    // hence partitions + delayBlocks slots.
    inputSpectra.resize (partitions + delayBlocks, bins);
    sum.resize (bins);
    transform.setSize (fftSize);
    // Each unpacked pair yields two samples, so one overlap-add item needs 2 * pairsPerItem
    // floats.
    unpacked.assign (2 * pairsPerItem, 0.0f);

    // The list order is the data flow: pack and the forward passes transform the input block, and
    // split writes its spectrum into the newest slot. clearSum zeroes sum before multiply
    // accumulates into it. merge, the inverse passes and overlapAdd then turn sum into output.
    stages.clear();
    stages.push_back ({ Step::pack, 0, itemsFor (transform.packPairs(), pairsPerItem), packCost });
    for (std::size_t pass = 0; pass < transform.passCount(); ++pass)
    {
        const auto items = itemsFor (transform.passButterflies (pass), butterfliesPerItem);
        // A final pass of N / 2 butterflies is costed as radix-2, and the first forward pass gets
        // the cheaper zero-half cost.
        const bool radix2 = pass + 1 == transform.passCount() && transform.passButterflies (pass) == size / 2;
        stages.push_back ({ Step::forwardPass, pass, items, radix2 ? radix2Cost : pass == 0 ? halfZeroRadix4Cost : radix4Cost });
    }
    stages.push_back ({ Step::split, 0, itemsFor (transform.binPairs(), binPairsPerItem), binPairCost });
    stages.push_back ({ Step::clearSum, 0, itemsFor (sum.paddedSize(), binsPerClearItem), clearCost });
    // Multiply items are partition-major chunks of binsPerMultiplyItem bins; a padded size of 516
    // would give 9 chunks per partition.
    binChunks = itemsFor (sum.paddedSize(), binsPerMultiplyItem);
    stages.push_back ({ Step::multiply, 0, partitions * binChunks, multiplyCost });
    stages.push_back ({ Step::merge, 0, itemsFor (transform.binPairs(), binPairsPerItem), binPairCost });
    for (std::size_t pass = 0; pass < transform.passCount(); ++pass)
    {
        const auto items = itemsFor (transform.passButterflies (pass), butterfliesPerItem);
        const bool radix2 = pass + 1 == transform.passCount() && transform.passButterflies (pass) == size / 2;
        stages.push_back ({ Step::inversePass, pass, items, radix2 ? radix2Cost : radix4Cost });
    }
    stages.push_back ({ Step::overlapAdd, 0, itemsFor (transform.unpackPairs(), pairsPerItem), overlapAddCost });

    // advance hands out this total in proportion to elapsed samples, so runTo finishes every stage
    // exactly when the period ends.
    periodCost = 0;
    for (const auto& stage : stages)
        periodCost += stage.items * stage.cost;

    reset();
}

void PartitionLevel::reset() noexcept
{
    // Until the first block of N completes, running stays false and advance does no work, so the
    // zeroed ring and sum stand for a silent history.
    inputSpectra.clear();
    sum.clear();
    periodStart = 0;
    running = false;
    newestSlot = 0;
    stageIndex = itemIndex = 0;
    costDone = 0;
}

void PartitionLevel::advance (std::uint64_t clock, const Rings& rings) noexcept
{
    if (size == 0)
        return;

    // Callers stop at every multiple of the head partition, which divides N.
    const auto elapsed = clock - periodStart;
    assert (elapsed <= size);
    // With periodCost 9000, N = 512 and elapsed 64, the target is 1125. At elapsed N the target
    // equals periodCost, so the previous block's work is finished before the new one starts.
    if (running)
        runTo (periodCost * elapsed / size, rings);

    if (elapsed == size)
    {
        // The block [clock - N, clock) is complete: its spectrum takes the ring
        // slot of the oldest one, which no partition needs any more.
        periodStart = clock;
        running = true;
        // The slot one below newest (wrapping, so 0 becomes count - 1) held the oldest block.
        // Because slotForAge adds the age, every older block moves up by one age.
        newestSlot = (newestSlot > 0 ? newestSlot : inputSpectra.count()) - 1;
        stageIndex = itemIndex = 0;
        costDone = 0;
    }
}

void PartitionLevel::runTo (std::uint64_t target, const Rings& rings) noexcept
{
    while (costDone < target && stageIndex < stages.size())
    {
        const auto& stage = stages[stageIndex];
        // Rounding up may overshoot the target by less than one item: 100 cost units left at 32
        // per item run 4 items. The count is capped at the items left in the stage.
        const auto wanted = (std::size_t) ((target - costDone + stage.cost - 1) / stage.cost);
        const auto count = std::min (wanted, stage.items - itemIndex);
        run (stage, itemIndex, itemIndex + count, rings);
        itemIndex += count;
        costDone += count * stage.cost;
        // A finished stage moves on with itemIndex reset, so one call may span several stages.
        if (itemIndex == stage.items)
        {
            ++stageIndex;
            itemIndex = 0;
        }
    }
}

void PartitionLevel::run (const Stage& stage, std::size_t first, std::size_t last, const Rings& rings) noexcept
{
    // This maps an item index to an element offset, capped at the total: with 100 elements at 64
    // each, item 1 starts at 64 and item 2 at 100.
    const auto slice = [] (std::size_t item, std::size_t perItem, std::size_t total) { return std::min (item * perItem, total); };
    // This is the slot taken when the period started, holding the spectrum of the block that ended
    // at periodStart.
    const auto newest = slotForAge (0);

    switch (stage.step)
    {
        case Step::pack:
        {
            // The block [periodStart - N, periodStart) lies whole in the ring: its
            // start is a multiple of N, and so is the ring's length.
            const float* block = rings.input + ((periodStart - size) & rings.inputMask);
            const auto total = transform.packPairs();
            transform.pack (block, slice (first, pairsPerItem, total), slice (last, pairsPerItem, total));
            break;
        }
        case Step::forwardPass:
        case Step::inversePass:
        {
            const auto total = transform.passButterflies (stage.pass);
            transform.runPass (stage.pass, stage.step == Step::forwardPass,
                               slice (first, butterfliesPerItem, total), slice (last, butterfliesPerItem, total));
            break;
        }
        case Step::split:
        {
            const auto total = transform.binPairs();
            transform.split (inputSpectra.re (newest), inputSpectra.im (newest),
                             slice (first, binPairsPerItem, total), slice (last, binPairsPerItem, total));
            break;
        }
        case Step::clearSum:
        {
            const auto total = sum.paddedSize();
            const auto from = slice (first, binsPerClearItem, total), to = slice (last, binsPerClearItem, total);
            std::fill (sum.re() + from, sum.re() + to, 0.0f);
            std::fill (sum.im() + from, sum.im() + to, 0.0f);
            break;
        }
        case Step::multiply:
        {
            // Partition i meets the input block i + delayBlocks blocks old.
            const auto total = sum.paddedSize();
            for (auto item = first; item < last; ++item)
            {
                // With 9 chunks per partition, item 20 is chunk 2 of partition 2.
                const auto partition = item / binChunks;
                const auto from = slice (item % binChunks, binsPerMultiplyItem, total);
                const auto to = slice (item % binChunks + 1, binsPerMultiplyItem, total);
                const auto slot = slotForAge (partition + delayBlocks);
                complexMultiplyAccumulate (sum.re() + from, sum.im() + from,
                                           responseSpectra.re (partition) + from, responseSpectra.im (partition) + from,
                                           inputSpectra.re (slot) + from, inputSpectra.im (slot) + from,
                                           to - from);
            }
            break;
        }
        case Step::merge:
        {
            const auto total = transform.binPairs();
            transform.merge (sum.re(), sum.im(), slice (first, binPairsPerItem, total), slice (last, binPairsPerItem, total));
            break;
        }
        case Step::overlapAdd:
        {
            // The 2N outputs are due from N samples after the block ended.
            const auto total = transform.unpackPairs();
            for (auto item = first; item < last; ++item)
            {
                const auto from = slice (item, pairsPerItem, total), to = slice (item + 1, pairsPerItem, total);
                transform.unpack (unpacked.data(), from, to);
                // Each pair gives two consecutive samples, so pair `from` lands at periodStart + N
                // + 2 * from. Adding rather than writing lets these results sum with earlier
                // periods' tails and with the other levels.
                auto position = (std::size_t) (periodStart + size + 2 * from);
                for (std::size_t k = 0; k < 2 * (to - from); ++k, ++position)
                    rings.output[position & rings.outputMask] += unpacked[k];
            }
            break;
        }
    }
}
} // namespace fftconvolver
