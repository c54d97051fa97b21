// The bitmap model: pixel layouts, copy on write, the 24-bit read and the BMP file image.

#include "Bitmap.h"
#include "LittleEndian.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

namespace vizode::gif {
namespace {

using testing::makeIndexed;
using testing::makePicture;
using testing::manyColours;

// The bit count is written out by hand, so the test checks bitsPerPixel() against a value that
// does not come from the bitmap. It also sizes the colour table, so it must match the format.
struct LayoutCase {
    PixelFormat format;
    int bits;
};

class BitmapLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every width from 1 to 40 crosses each packing boundary of the sub-byte layouts and
// each row-padding case; the pixels must come back as stored and the 24-bit read must
// hold them bottom-up with the fill bytes untouched.
TEST_P(BitmapLayoutTest, PixelsSurviveEveryWidthAndReadAs24BitRowsBottomUp)
{
    const LayoutCase layout = GetParam();
    for (int width = 1; width <= 40; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 3;
        TBitmap bitmap;
        if (IsIndexed(layout.format)) {
            // The second component, 255 - i, differs for every index, so no two entries are equal
            // even where i * 3 and i * 7 wrap. A wrongly unpacked index therefore shows up as a
            // wrong colour.
            std::vector<TColor> palette;
            for (int i = 0; i < (1 << layout.bits); ++i)
                palette.push_back(RGB(uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)));
            // The step of 5 is odd, so neighbouring pixels of a row differ in every indexed
            // layout. With 4 bits, pixel (3, 2) gets (15 + 6) % 16 = 5.
            bitmap = makeIndexed(width, height, layout.format, palette, [&](int x, int y) {
                return uint8_t((x * 5 + y * 3) % (1 << layout.bits));
            });
        } else {
            bitmap = makePicture(width, height, layout.format, manyColours);
        }
        ASSERT_EQ(bitmap.bitsPerPixel(), layout.bits);
        ASSERT_EQ(bitmap.bytesPerLine(), RowStride(width, layout.bits));

        const std::size_t stride = RowStride(width, 24);
        // 0xAB marks bytes that readRows24 must leave alone; the fill loop below looks for it
        // after the pixel bytes of each row.
        std::vector<uint8_t> rows(stride * height, 0xAB);
        bitmap.readRows24(rows.data());
        for (int y = 0; y < height; ++y) {
            // Row 0 of the picture is the last one in the buffer: with height 3 it starts at 2 *
            // stride.
            const uint8_t* row = rows.data() + std::size_t(height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                // The index formula repeats the one given to makeIndexed above, and the two must
                // change together.
                const TColor expected = IsIndexed(layout.format)
                                            ? bitmap.palette()[(x * 5 + y * 3) % (1 << layout.bits)]
                                            : manyColours(x, y);
                ASSERT_EQ(bitmap.pixel(x, y), expected) << x << "," << y;
                // The 24-bit rows hold blue, green, red, so the bytes go to RGB in reverse order.
                ASSERT_EQ(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]), expected) << x << "," << y;
            }
            for (std::size_t fill = 3 * std::size_t(width); fill < stride; ++fill)
                ASSERT_EQ(row[fill], 0xAB);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BitmapLayoutTest,
                         ::testing::Values(LayoutCase{PixelFormat::Indexed1, 1},
                                           LayoutCase{PixelFormat::Indexed4, 4},
                                           LayoutCase{PixelFormat::Indexed8, 8},
                                           LayoutCase{PixelFormat::Rgb24, 24},
                                           LayoutCase{PixelFormat::Rgb32, 32}));

TEST(BitmapTest, EmptinessAndSizeChangesKeepThePixelsThatFit)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    // One dimension alone leaves no pixels, so the bitmap stays empty until the height is set as
    // well.
    bitmap.SetWidth(5);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(4);
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.pixelFormat(), PixelFormat::Rgb32);

    bitmap.setPixel(1, 2, RGB(10, 20, 30));
    bitmap.setPixel(4, 3, RGB(40, 50, 60));
    // Narrower and taller at once: (1, 2) lies in both sizes and survives, (4, 3) is cut off, and
    // (2, 5) is in a new row, which must start black.
    bitmap.setSize(3, 6);
    EXPECT_EQ(bitmap.pixel(1, 2), RGB(10, 20, 30));
    EXPECT_EQ(bitmap.pixel(2, 5), clBlack);
    // Column 3 is the first one outside the new width of 3.
    EXPECT_THROW(bitmap.pixel(3, 0), std::out_of_range);
    EXPECT_THROW(bitmap.setSize(-1, 2), std::invalid_argument);
}

TEST(BitmapTest, CopiesShareStorageUntilOneIsChanged)
{
    TBitmap original = makePicture(4, 4, PixelFormat::Rgb24, manyColours);
    TBitmap copy;
    copy.Assign(original);
    EXPECT_TRUE(copy.sharesStorageWith(original));

    // The write goes to the source, not the copy, so storage must also separate when the bitmap
    // that was copied from changes.
    original.setPixel(0, 0, RGB(1, 2, 3));
    EXPECT_FALSE(copy.sharesStorageWith(original));
    EXPECT_EQ(copy.pixel(0, 0), manyColours(0, 0));
    EXPECT_EQ(original.pixel(0, 0), RGB(1, 2, 3));
}

TEST(BitmapTest, ShortColourTableReadsMissingEntriesAsBlack)
{
    // Pixel 1 holds index 100, while the table has only entries 0 and 1.
    const TBitmap bitmap = makeIndexed(4, 1, PixelFormat::Indexed8, {RGB(1, 2, 3), RGB(4, 5, 6)},
                                       [](int x, int) { return uint8_t(x * 100); });
    EXPECT_EQ(bitmap.pixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(bitmap.pixel(1, 0), clBlack);
    const std::vector<TColor> full = bitmap.fullPalette();
    ASSERT_EQ(full.size(), 256u);
    EXPECT_EQ(full[1], RGB(4, 5, 6));
    EXPECT_EQ(full[2], clBlack);
    EXPECT_EQ(full[255], clBlack);
}

TEST(BitmapTest, MonochromeTurnsTheBackgroundWhiteAndEverythingElseBlack)
{
    // The middle pixel is one step of red away from white. It must turn black, which shows that
    // the background is matched exactly and not by brightness.
    TBitmap bitmap = makePicture(3, 1, PixelFormat::Rgb24, [](int x, int) {
        return x == 0 ? clWhite : (x == 1 ? RGB(254, 255, 255) : clBlack);
    });
    EXPECT_FALSE(bitmap.Monochrome());
    bitmap.SetMonochrome(true);
    EXPECT_TRUE(bitmap.Monochrome());
    EXPECT_EQ(bitmap.pixel(0, 0), clWhite);
    EXPECT_EQ(bitmap.pixel(1, 0), clBlack);
    EXPECT_EQ(bitmap.pixel(2, 0), clBlack);
    bitmap.SetMonochrome(false);
    EXPECT_EQ(bitmap.pixel(0, 0), clWhite);
}

TEST(BitmapTest, TransparentColourDefaultsToTheBottomLeftPixel)
{
    TBitmap bitmap = makePicture(2, 2, PixelFormat::Rgb24, manyColours);
    EXPECT_FALSE(bitmap.Transparent());
    // In a picture two rows high the bottom-left pixel is (0, 1), as y counts down from the top.
    EXPECT_EQ(bitmap.TransparentColor(), manyColours(0, 1));
    bitmap.SetTransparentColor(RGB(9, 8, 7));
    EXPECT_EQ(bitmap.TransparentColor(), RGB(9, 8, 7));
}

struct BmpCase {
    PixelFormat format;
    int bits;
    int width;
};

class BitmapFileImageTest : public ::testing::TestWithParam<BmpCase> {};

// The BMP file image of an indexed bitmap: headers, a full 2^bits table (short tables
// padded with black) and the rows bottom-up with their stored bytes.
TEST_P(BitmapFileImageTest, IndexedBitmapWritesABmpFileImage)
{
    const BmpCase c = GetParam();
    const int height = 3;
    const int entries = 1 << c.bits;
    // Two colours fill the 1-bit table, but leave 14 entries of the 4-bit table and 254 of the
    // 8-bit one to be padded.
    const std::vector<TColor> shortPalette = {RGB(10, 20, 30), RGB(40, 50, 60)};
    const TBitmap bitmap = makeIndexed(c.width, height, c.format, shortPalette, [&](int x, int y) {
        return uint8_t((x + 2 * y) % entries);
    });
    MemoryStream stream;
    bitmap.SaveToStream(stream);

    const std::size_t stride = RowStride(c.width, c.bits);
    // 54 is the 14-byte file header plus the 40-byte info header, and each table entry takes 4
    // bytes. The pixels of a 4-bit image thus start at 54 + 64 = 118.
    const std::size_t offset = 54 + 4 * std::size_t(entries);
    ASSERT_EQ(stream.size(), offset + stride * height);
    const uint8_t* bytes = stream.data();
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(readLe32(bytes + 2), stream.size());
    EXPECT_EQ(readLe32(bytes + 10), offset);
    const BitmapInfoHeader info = readInfoHeader(bytes + 14);
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, c.width);
    EXPECT_EQ(info.biHeight, height);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, c.bits);
    EXPECT_EQ(info.biCompression, 0u);
    EXPECT_EQ(info.biSizeImage, stride * height);
    // Zero colours used means a full table of 2^bits entries in a BMP, which is why the short
    // table has to be padded.
    EXPECT_EQ(info.biClrUsed, 0u);

    // Table entries are stored as blue, green, red and a zero byte, so RGB(10, 20, 30) appears as
    // 30, 20, 10, 0.
    EXPECT_EQ(bytes[54], 30);
    EXPECT_EQ(bytes[55], 20);
    EXPECT_EQ(bytes[56], 10);
    EXPECT_EQ(bytes[57], 0);
    EXPECT_EQ(bytes[58], 60);
    for (int i = 2; i < entries; ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(bytes[54 + 4 * i + k], 0) << "entry " << i;

    for (int y = 0; y < height; ++y) {
        const uint8_t* stored = bytes + offset + std::size_t(height - 1 - y) * stride;
        // Whole strides are compared, so the fill bytes must match the bitmap's own rows too.
        ASSERT_EQ(std::vector<uint8_t>(stored, stored + stride),
                  std::vector<uint8_t>(bitmap.scanLine(y), bitmap.scanLine(y) + stride));
    }
}

// The widths leave rows partly filled: one pixel in a byte of eight, 33 bits just past a 32-bit
// boundary, and 7 half-byte pixels with half a byte over. At 1023 the 8-bit indices also wrap past
// 255.
INSTANTIATE_TEST_SUITE_P(Layouts, BitmapFileImageTest,
                         ::testing::Values(BmpCase{PixelFormat::Indexed1, 1, 1},
                                           BmpCase{PixelFormat::Indexed1, 1, 33},
                                           BmpCase{PixelFormat::Indexed4, 4, 7},
                                           BmpCase{PixelFormat::Indexed8, 8, 5},
                                           BmpCase{PixelFormat::Indexed8, 8, 1023}));

} // namespace
} // namespace vizode::gif
