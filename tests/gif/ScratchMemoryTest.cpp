// The scratch cache: which freed blocks it keeps, which it serves again, and its bound.

#include "ScratchMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vizode::gif {
namespace {

class ScratchMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { ReleaseScratchMemory(); }
    void TearDown() override { ReleaseScratchMemory(); }
};

TEST_F(ScratchMemoryTest, FreedLargeBlockServesTheNextRequestOfItsSize)
{
    void* first = ScratchAllocate(100 * 1024 - 1000);
    ScratchFree(first, 100 * 1024 - 1000);
    EXPECT_GE(KeptScratchBytes(), 100u * 1024);
    // A little larger, within the same pages: the same block again, and the cache is empty.
    void* again = ScratchAllocate(100 * 1024);
    EXPECT_EQ(again, first);
    EXPECT_EQ(KeptScratchBytes(), 0u);
    ScratchFree(again, 100 * 1024);

    // Small blocks are never kept.
    void* small = ScratchAllocate(ScratchMinBytes - 1);
    ScratchFree(small, ScratchMinBytes - 1);
    EXPECT_GE(KeptScratchBytes(), 100u * 1024);
    EXPECT_LT(KeptScratchBytes(), 100u * 1024 + ScratchMinBytes);
}

TEST_F(ScratchMemoryTest, RequestTakesTheSmallestKeptBlockThatHoldsIt)
{
    constexpr std::size_t Small = 64 * 1024, Middle = 256 * 1024, Large = 1024 * 1024;
    void* small = ScratchAllocate(Small);
    void* middle = ScratchAllocate(Middle);
    void* large = ScratchAllocate(Large);
    ScratchFree(large, Large);
    ScratchFree(small, Small);
    ScratchFree(middle, Middle);

    void* a = ScratchAllocate(40 * 1024); // fits all three; the 64 KiB block is the smallest
    EXPECT_EQ(a, small);
    void* b = ScratchAllocate(Middle + 1); // too large for the 256 KiB block
    EXPECT_EQ(b, large);
    void* c = ScratchAllocate(100 * 1024);
    EXPECT_EQ(c, middle);
    void* d = ScratchAllocate(20 * 1024); // nothing left: a new block
    EXPECT_NE(d, small);
    EXPECT_NE(d, middle);
    EXPECT_NE(d, large);
    EXPECT_EQ(KeptScratchBytes(), 0u);
    ScratchFree(a, 40 * 1024);
    ScratchFree(b, Middle + 1);
    ScratchFree(c, 100 * 1024);
    ScratchFree(d, 20 * 1024);
}

TEST_F(ScratchMemoryTest, KeepsNoMoreThanItsBoundAndReleasesEverything)
{
    const std::size_t block = ScratchCacheBytes / 3;
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.push_back(ScratchAllocate(block));
    for (void* b : blocks)
        ScratchFree(b, block);
    EXPECT_LE(KeptScratchBytes(), ScratchCacheBytes);
    EXPECT_GE(KeptScratchBytes(), 2 * block);
    ReleaseScratchMemory();
    EXPECT_EQ(KeptScratchBytes(), 0u);

    // A block larger than the whole bound is freed at once.
    void* huge = ScratchAllocate(ScratchCacheBytes + 1);
    ScratchFree(huge, ScratchCacheBytes + 1);
    EXPECT_EQ(KeptScratchBytes(), 0u);
}

TEST_F(ScratchMemoryTest, VectorsGrowThroughTheCacheAndAThreadFreesWhatItKept)
{
    ScratchVector<uint32_t> values;
    for (uint32_t i = 0; i < 100000; ++i)
        values.push_back(i);
    ScratchVector<uint32_t> copy = values;
    for (uint32_t i = 0; i < 100000; ++i)
        ASSERT_EQ(copy[i], i);

    // The blocks a thread keeps are freed when it ends (the leak checker of the
    // sanitizer build sees any that are not), also those freed while it ends.
    std::thread worker([] {
        static thread_local ScratchVector<uint8_t> lateFreed(200 * 1024, 1);
        {
            ScratchVector<uint8_t> bytes(300 * 1024, 7);
        }
        EXPECT_GT(KeptScratchBytes(), 0u);
        EXPECT_EQ(lateFreed[0], 1);
    });
    worker.join();
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build sees a kept block as freed memory, and the room of a block
// beyond what was asked for as out of bounds.
TEST_F(ScratchMemoryTest, SanitizerCatchesUseOfKeptBlocksAndWritesPastTheEnd)
{
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile uint8_t*>(ScratchAllocate(100 * 1024));
            ScratchFree(const_cast<uint8_t*>(bytes), 100 * 1024);
            bytes[10] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile uint8_t*>(ScratchAllocate(100 * 1024 - 1000));
            bytes[100 * 1024 - 1000] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace
} // namespace vizode::gif
