// The work area: which freed blocks it keeps, which it serves again, its bound, and
// that encodes through an area write the same bytes as without one.

#include "AntiAliasedChart.h"
#include "GifImage.h"
#include "TestPictures.h"
#include "WorkArea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vizode::gif {
namespace {

class WorkAreaTest : public ::testing::Test {
protected:
    WorkArea area;
};

TEST_F(WorkAreaTest, FreedLargeBlockServesTheNextRequestOfItsSize)
{
    void* first = area.allocate(100 * 1024 - 1000);
    area.free(first, 100 * 1024 - 1000);
    EXPECT_GE(area.keptBytes(), 100u * 1024);
    // A little larger, within the same pages: the same block again, and the cache is empty.
    void* again = area.allocate(100 * 1024);
    EXPECT_EQ(again, first);
    EXPECT_EQ(area.keptBytes(), 0u);
    area.free(again, 100 * 1024);

    // Small blocks are never kept.
    void* small = area.allocate(WorkArea::MinBytes - 1);
    area.free(small, WorkArea::MinBytes - 1);
    EXPECT_GE(area.keptBytes(), 100u * 1024);
    EXPECT_LT(area.keptBytes(), 100u * 1024 + WorkArea::MinBytes);
}

TEST_F(WorkAreaTest, RequestTakesTheSmallestKeptBlockThatHoldsIt)
{
    constexpr std::size_t Small = 64 * 1024, Middle = 256 * 1024, Large = 1024 * 1024;
    void* small = area.allocate(Small);
    void* middle = area.allocate(Middle);
    void* large = area.allocate(Large);
    area.free(large, Large);
    area.free(small, Small);
    area.free(middle, Middle);

    void* a = area.allocate(40 * 1024); // fits all three; the 64 KiB block is the smallest
    EXPECT_EQ(a, small);
    void* b = area.allocate(Middle + 1); // too large for the 256 KiB block
    EXPECT_EQ(b, large);
    void* c = area.allocate(100 * 1024);
    EXPECT_EQ(c, middle);
    void* d = area.allocate(20 * 1024); // nothing left: a new block
    EXPECT_NE(d, small);
    EXPECT_NE(d, middle);
    EXPECT_NE(d, large);
    EXPECT_EQ(area.keptBytes(), 0u);
    area.free(a, 40 * 1024);
    area.free(b, Middle + 1);
    area.free(c, 100 * 1024);
    area.free(d, 20 * 1024);
}

TEST_F(WorkAreaTest, KeepsNoMoreThanItsBoundAndReleasesEverything)
{
    const std::size_t block = WorkArea::CapacityBytes / 3;
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
        blocks.push_back(area.allocate(block));
    for (void* b : blocks)
        area.free(b, block);
    EXPECT_LE(area.keptBytes(), WorkArea::CapacityBytes);
    EXPECT_GE(area.keptBytes(), 2 * block);
    area.release();
    EXPECT_EQ(area.keptBytes(), 0u);

    // A block larger than the whole bound is freed at once.
    void* huge = area.allocate(WorkArea::CapacityBytes + 1);
    area.free(huge, WorkArea::CapacityBytes + 1);
    EXPECT_EQ(area.keptBytes(), 0u);
}

TEST_F(WorkAreaTest, VectorsKeepTheirAreaWhenCopiedMovedAndAssigned)
{
    WorkVector<uint32_t> values = workVector<uint32_t>(&area);
    for (uint32_t i = 0; i < 100000; ++i)
        values.push_back(i);
    WorkVector<uint32_t> copy = values;
    for (uint32_t i = 0; i < 100000; ++i)
        ASSERT_EQ(copy[i], i);
    EXPECT_EQ(copy.get_allocator().area, &area);

    // A vector of plain allocation that takes over an area's vector frees into that
    // area, never into the heap; and the other way round.
    WorkVector<uint32_t> plain;
    plain = std::move(values);
    EXPECT_EQ(plain.get_allocator().area, &area);
    plain = WorkVector<uint32_t>(50000, 1);
    EXPECT_EQ(plain.get_allocator().area, nullptr);
    EXPECT_GE(area.keptBytes(), 100000u * sizeof(uint32_t));
}

// The window and each batch worker save picture after picture through their own area:
// the bytes are those of a save without one, also when the area already holds blocks
// of an earlier, larger save, and the area keeps blocks for the next save.
TEST_F(WorkAreaTest, SavesThroughAnAreaWriteTheSameBytesAsPlainSaves)
{
    auto save = [](const TBitmap& bitmap, WorkArea* work) {
        TGIFImage image;
        image.WorkMemory = work;
        image.Assign(&bitmap);
        MemoryStream out;
        image.SaveToStream(out);
        return out.bytes();
    };
    const testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(800, 300, 5);
    const TBitmap large = testing::makePicture(chart.width, chart.height, PixelFormat::Rgb24, [&](int x, int y) {
        const uint8_t* pixel = chart.pixels.data() + 3 * (static_cast<std::size_t>(y) * chart.width + x);
        return RGB(pixel[2], pixel[1], pixel[0]);
    });
    // A photograph-like picture takes the other paths: indices written as rows.
    const TBitmap small = testing::makePicture(120, 90, PixelFormat::Rgb24, testing::manyColours);
    const std::vector<uint8_t> plainLarge = save(large, nullptr);
    const std::vector<uint8_t> plainSmall = save(small, nullptr);
    EXPECT_EQ(save(large, &area), plainLarge);
    EXPECT_GT(area.keptBytes(), 0u);
    EXPECT_EQ(save(small, &area), plainSmall);
    EXPECT_EQ(save(large, &area), plainLarge);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build sees a kept block as freed memory, and the room of a block
// beyond what was asked for as out of bounds.
TEST_F(WorkAreaTest, SanitizerCatchesUseOfKeptBlocksAndWritesPastTheEnd)
{
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile uint8_t*>(area.allocate(100 * 1024));
            area.free(const_cast<uint8_t*>(bytes), 100 * 1024);
            bytes[10] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            auto* bytes = static_cast<volatile uint8_t*>(area.allocate(100 * 1024 - 1000));
            bytes[100 * 1024 - 1000] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace
} // namespace vizode::gif
