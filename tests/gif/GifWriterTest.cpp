// The GIF stream writer: byte layouts, extensions, giflib decoding of everything
// written, the errors, and saving to a file without losing the file that was there.

#include "FullFilesystem.h"
#include "GifErrors.h"
#include "GifImage.h"
#include "GiflibDecode.h"
#include "LittleEndian.h"
#include "OtherUser.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <unistd.h>

namespace vizode::gif {
namespace {

using testing::assign;
using testing::bytesOf;
using testing::chartLikeColour;
using testing::colourTableOf;
using testing::DecodeGifWithGiflib;
using testing::DecodedGif;
using testing::makeIndexed;
using testing::makePicture;
using testing::manyColours;
using testing::messageOf;
using testing::savedBytes;
using testing::tableColour;

// Returns an empty vector when the range runs past the end, so a file that came out too short
// fails the comparison with its expected bytes instead of being read out of bounds. For example,
// asking for 9 bytes at 781 of a 785-byte file gives {}.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count)
{
    if (from + count > bytes.size())
        return {};
    return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + count)};
}

void append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Finds needle in bytes; npos when absent.
std::size_t find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& needle)
{
    // The search covers the whole vector and reports the first match. The result is an offset from
    // the start, so it can be compared with npos or used as an index.
    const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    return at == bytes.end() ? std::string::npos : std::size_t(at - bytes.begin());
}

// The picture a frame was reduced to: one index per pixel, top row first.
std::vector<uint8_t> quantisedRaster(const TBitmap& picture)
{
    // Repeats the reduction with 8 bits and the frequency method, separately from the image under
    // test. The result serves as the expected value for giflib's raster, which works because the
    // same picture gives the same indices on every conversion.
    const auto dib = ConvertToIndexedDib(picture, 8, ColourMappingMethod::ByFrequency);
    const std::size_t stride = RowStride(picture.Width(), 8);
    std::vector<uint8_t> raster;
    for (int y = 0; y < picture.Height(); ++y) {
        // The rows are stored bottom row first, so picture row 0 is the last one in memory: with
        // height 7, y = 0 reads stored row 6. The 1078 bytes skipped are the bitmap's headers (14
        // + 40) and 256 palette entries of 4 bytes.
        const uint8_t* row = dib->data() + 1078 + std::size_t(picture.Height() - 1 - y) * stride;
        // Copies Width() bytes and not the whole stride, because fill bytes at the end of a stored
        // row have no counterpart in a decoded GIF raster.
        raster.insert(raster.end(), row, row + picture.Width());
    }
    return raster;
}

// A single frame from a W x H capture: the fixed layout of header, screen descriptor,
// 768-byte table, image descriptor, the coded data unchanged and the trailer.
TEST(GifWriterLayoutTest, SingleFrameFromACapture)
{
    const TBitmap capture = makePicture(1023, 369, PixelFormat::Rgb32, chartLikeColour);
    TGIFImage image;
    image.Assign(&capture);
    const std::vector<uint8_t> bytes = savedBytes(image);

    // Read after the save, since saving is what codes the pending frame here and fills
    // EncodedItem.
    const TGIFItem& item = *image.FrameList[0]->EncodedItem;
    const std::size_t n = item.CodedStream->size();
    // 792 is 6 bytes of signature, 7 of screen descriptor, 768 of colour table, 10 of image
    // descriptor and 1 of trailer. The n coded bytes therefore already include the code size in
    // front and the closing empty sub-block.
    ASSERT_EQ(bytes.size(), 792 + n);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
    // Width 1023 is 0x03FF and height 369 is 0x0171, both low byte first. In 0xF7 the top bit
    // announces a global table and the low three bits, 7, give its size as 2^(7+1) = 256 entries.
    // The last two bytes are the background index and the aspect ratio.
    EXPECT_EQ(slice(bytes, 6, 7), bytesOf({0xFF, 0x03, 0x71, 0x01, 0xF7, 0x00, 0x00}));
    EXPECT_EQ(slice(bytes, 13, 768),
              slice(std::vector<uint8_t>(image.SharedData->GlobalColourTable.Entries.begin(),
                                         image.SharedData->GlobalColourTable.Entries.end()),
                    0, 768));
    // Starts at 13 + 768 = 781. After the separator 0x2C come left and top, both 0, then the same
    // width and height as on the screen; the final 0x00 says that there is no local table and no
    // interlacing.
    EXPECT_EQ(slice(bytes, 781, 10),
              bytesOf({0x2C, 0, 0, 0, 0, 0xFF, 0x03, 0x71, 0x01, 0x00}));
    EXPECT_EQ(slice(bytes, 791, n), item.CodedStream->bytes());
    // The first coded byte is the LZW minimum code size, 8 for a table of 256 colours.
    EXPECT_EQ(bytes[791], 0x08);
    EXPECT_EQ(bytes.back(), 0x3B);

    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.signature, "GIF87a");
    EXPECT_EQ(decoded.screenWidth, 1023);
    EXPECT_EQ(decoded.screenHeight, 369);
    ASSERT_EQ(decoded.images.size(), 1u);
    EXPECT_TRUE(decoded.images[0].localColourTable.empty());
    ASSERT_EQ(decoded.globalColourTable.size(), 256u);
    const auto& raster = decoded.raster();
    ASSERT_EQ(raster.size(), 1023u * 369u);
    for (int y = 0; y < 369; ++y)
        for (int x = 0; x < 1023; ++x) {
            const auto& rgb = decoded.globalColourTable[raster[std::size_t(y) * 1023 + x]];
            // Exact equality holds because this picture has few enough colours for the table to
            // keep every one. A picture with more than 256 colours could not be compared with its
            // source this way.
            ASSERT_EQ(RGB(rgb.red, rgb.green, rgb.blue), chartLikeColour(x, y)) << x << "," << y;
        }
}

// 24-bit and 32-bit pictures of many widths, with few and with far more than 256
// colours: giflib must decode exactly the quantised raster.
TEST(GifWriterDecodeTest, DirectColourPicturesDecodeToTheQuantisedRaster)
{
    for (const PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Rgb32}) {
        for (const auto& [name, colourAt] :
             {std::pair{"few colours", &chartLikeColour}, std::pair{"many colours", &manyColours}}) {
            // The widths cover the different remainders of a row length modulo 4, where fill bytes
            // could slip into the raster, and both sides of 256, where the width starts to need
            // its high byte.
            for (int width : {1, 2, 3, 4, 5, 7, 8, 13, 31, 64, 255, 256, 257, 1023}) {
                SCOPED_TRACE(std::string(name) + ", width " + std::to_string(width) + ", " +
                             std::to_string(BitsPerPixel(format)) + " bits");
                // Keeps the wide pictures moderate and varies the height of the others: width 8
                // gives 1 + 8 = 9 rows, width 64 gives 1 + 1 = 2.
                const int height = width > 300 ? 40 : 1 + width % 9;
                const TBitmap picture = makePicture(width, height, format, colourAt);
                TGIFImage image;
                image.Assign(&picture);
                const DecodedGif decoded = DecodeGifWithGiflib(savedBytes(image));
                ASSERT_TRUE(decoded.ok) << decoded.error;
                ASSERT_EQ(decoded.width(), width);
                ASSERT_EQ(decoded.height(), height);
                // Compared with the quantised indices and not with the source colours, since a
                // picture of many colours loses some of them in the reduction. The loop below then
                // ties the indices to colours by checking the written table against the shared
                // one.
                EXPECT_EQ(decoded.raster(), quantisedRaster(picture));
                ASSERT_EQ(decoded.globalColourTable.size(), 256u);
                for (int i = 0; i < 256; ++i) {
                    const auto& rgb = decoded.globalColourTable[i];
                    ASSERT_EQ(RGB(rgb.red, rgb.green, rgb.blue),
                              tableColour(image.SharedData->GlobalColourTable, i));
                }
            }
        }
    }
}

// Indexed bitmaps keep their indices and their table (padded with black); the screen
// descriptor announces 2, 16 or 256 entries.
TEST(GifWriterDecodeTest, IndexedBitmapsDecodeToTheirOwnIndices)
{
    struct Case {
        PixelFormat format;
        int entries;
        // The packed byte of the screen descriptor. Its low three bits n stand for 2^(n+1)
        // entries: 0x80 gives 2, 0xB3 gives 2^(3+1) = 16 and 0xF7 gives 256. Bits 4 to 6 repeat
        // the same number as the colour resolution.
        uint8_t flags;
    };
    for (const Case c : {Case{PixelFormat::Indexed1, 2, 0x80}, Case{PixelFormat::Indexed4, 16, 0xB3},
                         Case{PixelFormat::Indexed8, 256, 0xF7}}) {
        // Runs through 1 to 18 one by one, then 22, 26, 30 and 34. That covers rows ending at
        // every position within a byte for one-bit and four-bit pixels, as well as rows longer
        // than four bytes.
        for (int width = 1; width <= 35; width += (width < 18 ? 1 : 4)) {
            SCOPED_TRACE(std::to_string(c.entries) + " entries, width " + std::to_string(width));
            const int height = 1 + width % 6;
            std::vector<TColor> palette;
            // At most five colours are given, so the larger tables are mostly padding: with 16
            // entries, 5 to 15 must come out black.
            for (int i = 0; i < std::min(c.entries, 5); ++i)
                palette.push_back(RGB(uint8_t(40 * i + 10), uint8_t(200 - 30 * i), uint8_t(7 * i)));
            // The indices range over the whole table and not just the colours given, so pixels
            // that point into the black padding must also keep their index. With 16 entries, pixel
            // (2,1) gets (14 + 3 + 2) % 16 = 3.
            auto indexAt = [&](int x, int y) { return uint8_t((x * 7 + y * 3 + x * y) % c.entries); };
            const TBitmap bitmap = makeIndexed(width, height, c.format, palette, indexAt);
            TGIFImage image;
            image.Assign(&bitmap);
            const std::vector<uint8_t> bytes = savedBytes(image);
            EXPECT_EQ(bytes[10], c.flags);
            // The table's length follows the entry count, so the image separator moves with it: 13
            // + 6 = 19 for 2 entries, 13 + 48 = 61 for 16 and 781 for 256.
            EXPECT_EQ(bytes[13 + 3 * c.entries], 0x2C);

            const DecodedGif decoded = DecodeGifWithGiflib(bytes);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            ASSERT_EQ(decoded.globalColourTable.size(), std::size_t(c.entries));
            for (int i = 0; i < c.entries; ++i) {
                const TColor expected = i < int(palette.size()) ? palette[i] : clBlack;
                const auto& rgb = decoded.globalColourTable[i];
                ASSERT_EQ(RGB(rgb.red, rgb.green, rgb.blue), expected) << i;
            }
            std::vector<uint8_t> expected;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    expected.push_back(indexAt(x, y));
            EXPECT_EQ(decoded.raster(), expected);
        }
    }
}

// Gives each test a fresh image with one small 24-bit frame that has not been saved yet. A test
// changes the frame or the image, saves, and looks at the bytes from Separator on, where
// extensions come before the image descriptor.
class GifWriterExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_picture = makePicture(12, 7, PixelFormat::Rgb24, manyColours);
        m_image.Assign(&m_picture);
    }
    // Refers into the image's own frame list, so changes made through it are what the next save
    // writes.
    TGIFFrame& frame() { return *m_image.FrameList[0]; }
    // Position of the first frame's image separator in a single-frame, 256-colour file.
    static constexpr std::size_t Separator = 781;

    TBitmap m_picture;
    TGIFImage m_image;
};

TEST_F(GifWriterExtensionTest, TransparentColourInTheTableGivesAControlExtensionAndGif89a)
{
    // The frame has to be coded before its colour table can be read below; the save that follows
    // then uses the same table.
    m_image.EncodePendingFrames();
    // The picture's colours sit in the table by frequency; pick one that is not first.
    const GifColourTable& table = frame().EncodedItem->FrameColourTable;
    const TColor key = tableColour(table, 2);
    // Set after the coding, and still effective: the key is looked up in the finished table when
    // the extension is written, so changing it needs no new coding.
    frame().TransparentKey = key;
    const std::vector<uint8_t> bytes = savedBytes(m_image);

    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // Introducer, label and block size 4, then the packed byte with its lowest bit set for
    // transparency, two bytes of delay, the transparent index 2 and the terminator. The 0x2C shows
    // that the image descriptor follows at once.
    EXPECT_EQ(slice(bytes, Separator, 9), bytesOf({0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 2, 0x00, 0x2C}));
    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images[0].extensions.size(), 1u);
    EXPECT_EQ(decoded.images[0].extensions[0].label, 0xF9);
}

TEST_F(GifWriterExtensionTest, TransparentColourAbsentFromTheTableStillWritesTheExtension)
{
    frame().TransparentKey = RGB(1, 2, 3);
    const std::vector<uint8_t> bytes = savedBytes(m_image);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // Without a match the transparency bit stays clear and the index is 0, so no pixel turns
    // transparent by mistake. The extension is written all the same, which is why the signature is
    // GIF89a.
    EXPECT_EQ(slice(bytes, Separator, 9), bytesOf({0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C}));
}

TEST_F(GifWriterExtensionTest, DelayAndDisposalGoIntoTheControlExtension)
{
    frame().DelayMs = 1234;
    frame().DisposalCode = 2;
    const std::vector<uint8_t> bytes = savedBytes(m_image);
    // GIF counts delays in hundredths of a second, so 1234 ms become 123. The disposal code sits
    // in bits 2 to 4 of the packed byte: 2 shifted left by 2 is 0x08.
    EXPECT_EQ(slice(bytes, Separator, 9), bytesOf({0x21, 0xF9, 0x04, 0x08, 123, 0x00, 0x00, 0x00, 0x2C}));
    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
}

TEST_F(GifWriterExtensionTest, AnExistingControlExtensionIsKeptInStepWithTheFrame)
{
    TExtension control;
    control.ExtKind = ExtensionKind::GraphicControl;
    // For this kind the block holds its size byte, the four data bytes and the terminator. All
    // bits of the packed byte are set, so that the result shows which of them the save overwrites.
    control.FixedBlock = {0x04, 0xFF, 9, 9, 77, 0x00};
    frame().ExtensionList.emplace().push_back(control);
    frame().DelayMs = 20;
    // Transparency, disposal and delay come from the frame; user input and the reserved
    // bits keep their stored values, and so does the index without a match.
    const std::vector<uint8_t> bytes = savedBytes(m_image);
    // 0xFF becomes 0xE2: the three reserved bits (0xE0) and the user input bit (0x02) stay, while
    // disposal and transparency are cleared to match the frame. The delay 9, 9 is replaced by 20
    // ms = 2 hundredths, and index 77 stays.
    EXPECT_EQ(slice(bytes, Separator, 9), bytesOf({0x21, 0xF9, 0x04, 0xE2, 2, 0x00, 77, 0x00, 0x2C}));
    // The stored extension is updated in place; a second one beside it would give the image two
    // control blocks.
    EXPECT_EQ(frame().ExtensionList->size(), 1u);
}

TEST_F(GifWriterExtensionTest, AnEmptyCommentExtensionIsRemovedAndKeepsGif87a)
{
    TExtension comment;
    comment.ExtKind = ExtensionKind::Comment;
    frame().ExtensionList.emplace().push_back(comment);
    // Two forms of empty are covered: a comment without a list of lines, and one whose list exists
    // but holds nothing.
    TExtension emptyLines = comment;
    emptyLines.DataLines.emplace();
    frame().ExtensionList->push_back(emptyLines);

    const std::vector<uint8_t> bytes = savedBytes(m_image);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
    // Saving edits the frame itself: the empty comments are gone from the list afterwards, not
    // merely left out of the file. With no extension left, nothing calls for the newer signature.
    EXPECT_TRUE(frame().ExtensionList->empty());
    EXPECT_EQ(bytes[Separator], 0x2C);
}

TEST_F(GifWriterExtensionTest, FrameExtensionsAreWrittenInListOrderWithTheirSubBlocks)
{
    TExtension comment;
    comment.ExtKind = ExtensionKind::Comment;
    // The empty line in the middle must not be written as a sub-block, because a length of 0 ends
    // the extension and a decoder would take the rest for something else.
    comment.DataLines = std::vector<std::string>{"ab", "", "c"};
    TExtension application;
    application.ExtKind = ExtensionKind::Application;
    // The fixed block starts with its own length, here 11 for the eight-byte identifier and the
    // three-byte code, and is written as it stands. Unlike the control extension it holds no
    // terminator; that comes after the data lines.
    application.FixedBlock = {0x0B, 'V', 'I', 'Z', 'O', 'D', 'E', 'X', 'X', '1', '.', '0'};
    application.DataLines = std::vector<std::string>{"\x01\x02"};
    TExtension plainText;
    plainText.ExtKind = ExtensionKind::PlainText;
    plainText.FixedBlock = {0x0C, 0, 0, 0, 0, 12, 0, 7, 0, 8, 8, 1, 0};
    plainText.DataLines = std::vector<std::string>{"hi"};
    frame().ExtensionList = std::vector<TExtension>{comment, application, plainText};

    const std::vector<uint8_t> bytes = savedBytes(m_image);
    // "ab", "" and "c" become 2 a b, 1 c and the closing 0, with no trace of the empty line.
    std::vector<uint8_t> expected = bytesOf({0x21, 0xFE, 2, 'a', 'b', 1, 'c', 0});
    append(expected, bytesOf({0x21, 0xFF, 0x0B, 'V', 'I', 'Z', 'O', 'D', 'E', 'X', 'X', '1', '.', '0', 2, 1, 2, 0}));
    append(expected, bytesOf({0x21, 0x01, 0x0C, 0, 0, 0, 0, 12, 0, 7, 0, 8, 8, 1, 0, 2, 'h', 'i', 0, 0x2C}));
    EXPECT_EQ(slice(bytes, Separator, expected.size()), expected);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images[0].extensions.size(), 3u);
    EXPECT_EQ(decoded.images[0].extensions[0].label, 0xFE);
}

// The image comment follows the last frame; a long line is cut to 255 bytes, not split.
TEST_F(GifWriterExtensionTest, ImageCommentAfterTheLastFrameCutTo255Bytes)
{
    const std::string longLine(300, 'x');
    m_image.SharedData->CommentLines = {longLine, "", "ok"};
    const std::vector<uint8_t> bytes = savedBytes(m_image);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    // Here 0xFF is the length of the first sub-block, 255, followed by that many characters; the
    // other 45 of the 300 are dropped. The empty line leaves nothing behind, so "ok" comes next,
    // then the terminator and the file's trailer.
    std::vector<uint8_t> tail = bytesOf({0x21, 0xFE, 0xFF});
    tail.insert(tail.end(), 255, 'x');
    append(tail, bytesOf({2, 'o', 'k', 0x00, 0x3B}));
    // Compared from the end of the file, because the length of the coded picture in front of the
    // comment is not fixed by this test.
    EXPECT_EQ(slice(bytes, bytes.size() - tail.size(), tail.size()), tail);

    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.trailingExtensions.size(), 1u);
    ASSERT_EQ(decoded.trailingExtensions[0].subBlocks.size(), 2u);
    EXPECT_EQ(decoded.trailingExtensions[0].subBlocks[0].size(), 255u);
}

TEST_F(GifWriterExtensionTest, BackgroundColourFoundInTheGlobalTable)
{
    // The global table is filled by the coding, so a colour can be taken from it only after this
    // call.
    m_image.EncodePendingFrames();
    const TColor second = tableColour(m_image.SharedData->GlobalColourTable, 1);
    m_image.ScreenBackground = second;
    // Byte 11 is the background index in the screen descriptor, 6 bytes of signature plus 5. It is
    // worked out anew at each save, so the second colour set below takes effect although the frame
    // is already coded. A colour that is not found gives index 0.
    EXPECT_EQ(savedBytes(m_image)[11], 1);
    m_image.ScreenBackground = RGB(1, 2, 3); // not in the table
    EXPECT_EQ(savedBytes(m_image)[11], 0);
}

// Two frames: GIF89a, the looping extension right after the global table, the second
// frame with its own local table.
TEST(GifWriterAnimationTest, TwoLoopingFrames)
{
    TGIFImage image;
    image.AppendFrame(makePicture(10, 6, PixelFormat::Rgb24, chartLikeColour));
    image.AppendFrame(makePicture(4, 9, PixelFormat::Rgb24, manyColours));
    image.FrameList[1]->OriginLeft = 8;
    image.LoopEnabled = true;
    image.LoopCount = 0;
    const std::vector<uint8_t> bytes = savedBytes(image);

    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    // The screen encloses both frames: the width is the larger of 10 and 8 + 4 = 12, the height
    // the larger of 6 and 9.
    EXPECT_EQ(slice(bytes, 6, 4), bytesOf({12, 0, 9, 0}));
    std::vector<uint8_t> looping = bytesOf({0x21, 0xFF, 0x0B});
    for (char c : std::string("NETSCAPE2.0"))
        looping.push_back(uint8_t(c));
    // A sub-block of three bytes: the number 1 and the loop count 0 in two bytes, which viewers
    // take as repeating without end. The 0x2C after the terminator shows that the first frame has
    // no extension of its own.
    append(looping, bytesOf({0x03, 0x01, 0x00, 0x00, 0x00, 0x2C}));
    EXPECT_EQ(slice(bytes, 781, looping.size()), looping);

    const DecodedGif decoded = DecodeGifWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images.size(), 2u);
    EXPECT_TRUE(decoded.images[0].localColourTable.empty());
    // The first frame uses the global table. The second was reduced to different colours, so its
    // indices make sense only with a table of its own.
    EXPECT_EQ(decoded.images[1].localColourTable.size(), 256u);
    EXPECT_EQ(decoded.images[1].left, 8);
    EXPECT_EQ(decoded.images[1].raster, quantisedRaster(makePicture(4, 9, PixelFormat::Rgb24, manyColours)));

    // One frame never loops.
    TGIFImage single;
    single.AppendFrame(makePicture(10, 6, PixelFormat::Rgb24, chartLikeColour));
    single.LoopEnabled = true;
    // Searches the whole file for an application extension, so it must be absent everywhere and
    // not just after the global table.
    EXPECT_EQ(find(savedBytes(single), bytesOf({0x21, 0xFF})), std::string::npos);
}

TEST(GifWriterStreamTest, WriteDataIsTheGifPrecededByItsLength)
{
    TGIFImage image;
    assign(image, makePicture(9, 9, PixelFormat::Rgb24, manyColours));
    const std::vector<uint8_t> plain = savedBytes(image);
    MemoryStream prefixed;
    image.WriteData(prefixed);
    ASSERT_EQ(prefixed.size(), plain.size() + 4);
    // The prefix is four bytes, low byte first, and counts the GIF alone without itself.
    EXPECT_EQ(readLe32(prefixed.data()), plain.size());
    EXPECT_EQ(slice(prefixed.bytes(), 4, plain.size()), plain);
}

TEST(GifWriterStreamTest, SavingTwiceGivesTheSameBytesAndCodesOnce)
{
    TGIFImage image;
    int starts = 0;
    // Set before the picture is assigned, so that a start reported at any point from then on is
    // counted. The comparison adds 1 for the Starting stage and 0 for the others.
    image.OnProgress = [&](ProgressStage stage, int, const std::string&) {
        starts += stage == ProgressStage::Starting;
    };
    assign(image, makePicture(30, 20, PixelFormat::Rgb32, manyColours));
    const std::vector<uint8_t> first = savedBytes(image);
    // Had the frame been coded again, the changed pixel would show.
    image.FrameList[0]->SourceBitmap->fill(clBlack);
    const std::vector<uint8_t> second = savedBytes(image);
    EXPECT_EQ(first, second);
    EXPECT_EQ(starts, 1);
}

TEST(GifWriterStreamTest, TheTargetGetsNothingWhenTheWriteFails)
{
    TGIFImage image;
    assign(image, makePicture(3, 3, PixelFormat::Rgb24, manyColours));
    image.SharedData->CommentLines = {"x"};
    // The coding comes first because it fills the table. The save then finds the frame finished
    // and leaves the altered count below as it is.
    image.EncodePendingFrames();
    // Three colours cannot be expressed in the descriptor, which stores the size as a power of
    // two, so the save fails although the picture itself is coded.
    image.SharedData->GlobalColourTable.Used = 3;
    MemoryStream target;
    target.write("old", 3);
    EXPECT_THROW(image.SaveToStream(target), EInvalidGraphicOperation);
    // The three bytes written beforehand are still all there is: no header or other beginning of a
    // GIF reached the target before the error.
    EXPECT_EQ(target.size(), 3u);
}

TEST(GifWriterHelpersTest, ColourBitsOfPowersOfTwo)
{
    for (int bits = 1; bits <= 8; ++bits)
        EXPECT_EQ(ColourBitsOf(1 << bits), bits);
    // 1 is refused although it is a power of two, since the smallest GIF table has 2 entries, and
    // so is 512, which is beyond the largest of 256. The others, 0 and a negative count among
    // them, are no powers of two.
    for (int count : {0, 1, 3, 5, 100, 255, 257, 512, -2})
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { ColourBitsOf(count); }),
                  "Неверное число цветов; должно быть степенью числа 2")
            << count;
}

TEST(GifWriterHelpersTest, FindColourIndexTakesTheFirstMatch)
{
    // The first and third entries are equal, so a search from the end would give 2 where 0 is
    // expected.
    const GifColourTable table =
        colourTableOf({RGB(1, 2, 3), RGB(9, 9, 9), RGB(1, 2, 3), RGB(0, 0, 0)});
    EXPECT_EQ(FindColourIndex(table, RGB(1, 2, 3)), 0);
    EXPECT_EQ(FindColourIndex(table, RGB(9, 9, 9)), 1);
    EXPECT_EQ(FindColourIndex(table, clBlack), 3);
    EXPECT_EQ(FindColourIndex(table, RGB(3, 2, 1)), -1);
    EXPECT_EQ(FindColourIndex(table, clNone), -1);
    // Entries beyond Used do not count.
    GifColourTable shortTable = table;
    // The black entry is still stored at index 3 but now lies beyond the two in use, so the search
    // must stop at Used and not at the end of the array.
    shortTable.Used = 2;
    EXPECT_EQ(FindColourIndex(shortTable, clBlack), -1);
}

TEST(GifWriterHelpersTest, WriteSubBlockLines)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<uint8_t> bytes;
    };
    const std::string long300(300, 'q');
    // A line of 300 characters gives one full sub-block of 255 and the terminator. The length byte
    // cannot express more, and the remaining 45 characters are not carried into a second
    // sub-block.
    std::vector<uint8_t> cut = bytesOf({255});
    cut.insert(cut.end(), 255, 'q');
    cut.push_back(0);
    // No lines and a single empty line both give just the terminator, so the output is a valid end
    // of an extension in every case.
    const std::vector<Case> cases = {
        {{}, bytesOf({0})},
        {{""}, bytesOf({0})},
        {{"a", "", "bc"}, bytesOf({1, 'a', 2, 'b', 'c', 0})},
        {{long300}, cut},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        WriteSubBlockLines(stream, c.lines);
        EXPECT_EQ(stream.bytes(), c.bytes);
    }
}

// Every message of the writer, each from the situation that raises it.
TEST(GifWriterErrorTest, Messages)
{
    {
        TGIFImage image;
        MemoryStream stream;
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SaveToStream(stream); }),
                  "Нет данных для записи в формате GIF");
    }
    {
        TGIFImage image;
        assign(image, makePicture(3, 3, PixelFormat::Rgb24, manyColours));
        image.EncodePendingFrames();
        // Changed after the coding, which would otherwise set the count itself. 100 lies within
        // the table but is no power of two.
        image.SharedData->GlobalColourTable.Used = 100;
        MemoryStream stream;
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SaveToStream(stream); }),
                  "Неверное число цветов; должно быть степенью числа 2");
    }
    {
        TGIFImage image;
        // The size of a GIF comes from its frames, so both setters refuse, even on an image that
        // has none.
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SetWidth(10); }),
                  "Невозможно изменить размер изображения GIF");
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SetHeight(10); }),
                  "Невозможно изменить размер изображения GIF");
    }
}

// GIF positions and sizes are 16 bits: larger frames are refused, not cut.
TEST(GifWriterErrorTest, FramesBeyondSixteenBitsAreRefused)
{
    const std::string tooLarge =
        "Изображение не помещается в формат GIF: ширина и высота не могут превышать 65535 точек";
    struct Case {
        const char* name;
        int width, height, left, top;
        bool fits;
    };
    // The limit applies to the far edge and not just to the size: left 65534 plus width 2 is
    // 65536, one more than 16 bits hold. An origin of -1 is refused as well, since the fields are
    // unsigned.
    const Case cases[] = {
        {"width 65535", 65535, 1, 0, 0, true},
        {"width 65536", 65536, 1, 0, 0, false},
        {"height 65536", 1, 65536, 0, 0, false},
        {"origin pushes past the edge", 2, 2, 65534, 0, false},
        {"negative origin", 2, 2, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        int starts = 0;
        image.OnProgress = [&](ProgressStage stage, int, const std::string&) {
            starts += stage == ProgressStage::Starting;
        };
        // One bit per pixel keeps the extreme sizes cheap: a row of 65536 pixels takes 8192 bytes.
        const TBitmap picture =
            makeIndexed(c.width, c.height, PixelFormat::Indexed1, {clBlack, clWhite},
                        [](int x, int y) { return uint8_t((x ^ y) & 1); });
        image.Assign(&picture);
        // The origin belongs to the frame, which exists only after Assign.
        image.FrameList[0]->OriginLeft = c.left;
        image.FrameList[0]->OriginTop = c.top;
        MemoryStream stream;
        if (c.fits) {
            image.SaveToStream(stream);
            const DecodedGif decoded = DecodeGifWithGiflib(stream.bytes());
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_EQ(decoded.width(), c.width);
        } else {
            EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SaveToStream(stream); }),
                      tooLarge);
            // The size check comes before any output, so the stream stays empty.
            EXPECT_EQ(stream.size(), 0u);
            EXPECT_EQ(starts, 0); // refused before any coding
        }
    }
}

// Gives each test a folder of its own under the system's temporary folder, so that a listing of it
// shows exactly what a save left behind.
class GifSaveToFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process number keep tests that run at the same time out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("vizode-gif-save-" + std::string(info->name()) + "-" +
                    std::to_string(::getpid()));
        // Clears what an interrupted run with the same process number may have left, which would
        // otherwise appear in the listings.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    static std::vector<uint8_t> readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Builds the vector from the two iterators. A file that cannot be opened gives an empty
        // vector, just as an empty file does, so tests for a missing file ask exists() instead.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::filesystem::path& path, const std::string& text)
    {
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before the test goes on.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        // The order in which a directory is listed is not specified; sorting makes the comparison
        // with a fixed list possible.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_folder;
};

TEST_F(GifSaveToFileTest, WritesTheSameBytesAsSaveToStreamAndReplacesAnOldFile)
{
    const auto target = m_folder / "chart.gif";
    writeFile(target, "an older picture");
    // Read and write for the owner, read for the group, nothing for others. The save has to carry
    // these over to the new content, which a newly created file in the old one's place would not
    // have by itself.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    TGIFImage image;
    assign(image, makePicture(40, 30, PixelFormat::Rgb32, chartLikeColour));
    image.SaveToFile(target.string());

    EXPECT_EQ(readFile(target), savedBytes(image));
    // The single entry shows that no temporary file is left beside the target.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"chart.gif"});
#ifndef _WIN32 // a Windows file has no permissions beyond read-only
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
#endif
}

// A name with Cyrillic letters (UTF-8, the narrow names of the program on every system)
// names the file the user sees, and replaces an earlier one of that name.
TEST_F(GifSaveToFileTest, ANameWithCyrillicLetters)
{
    const std::string name = "Иванов И. И., 1-я проба.gif";
    // Going through u8string makes the path read the bytes as UTF-8 on every system. A path made
    // from a plain narrow string would use the system's own encoding on Windows.
    const std::filesystem::path target = m_folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
    writeFile(target, "an older picture");
    TGIFImage image;
    assign(image, makePicture(40, 30, PixelFormat::Rgb32, chartLikeColour));
    const std::u8string folder = m_folder.u8string();
    // SaveToFile takes a narrow string, so the folder's UTF-8 bytes are copied into one unchanged
    // and joined with the name.
    image.SaveToFile(std::string(folder.begin(), folder.end()) + "/" + name);

    EXPECT_EQ(readFile(target), savedBytes(image));
    // The entries are counted and not listed by name, because path::string() converts to the
    // narrow encoding on Windows, which need not have these letters. A count of 1 also rules out a
    // second file under a garbled name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1);
}

// A save that fails leaves the old file byte for byte and no stray file beside it, and
// creates no empty file where there was none.
TEST_F(GifSaveToFileTest, AFailedSaveKeepsTheOldFile)
{
    const auto target = m_folder / "chart.gif";
    const std::string old = "GIF89a the picture saved yesterday";
    writeFile(target, old);

    // An image without frames fails in the writer and not in the file system, so the error arises
    // while the target itself is perfectly writable.
    TGIFImage empty;
    EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { empty.SaveToFile(target.string()); }),
              "Нет данных для записи в формате GIF");
    const std::vector<uint8_t> after = readFile(target);
    EXPECT_EQ(std::string(after.begin(), after.end()), old);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"chart.gif"});

    const auto fresh = m_folder / "new.gif";
    EXPECT_THROW(empty.SaveToFile(fresh.string()), EInvalidGraphicOperation);
    // The name was free before, so the failed save must not leave even an empty file under it.
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"chart.gif"});
}

TEST_F(GifSaveToFileTest, AFolderThatCannotTakeTheFile)
{
    TGIFImage image;
    assign(image, makePicture(4, 4, PixelFormat::Rgb24, manyColours));
    const auto missing = m_folder / "no such folder" / "chart.gif";
    EXPECT_EQ(messageOf<EFCreateError>([&] { image.SaveToFile(missing.string()); }),
              "Cannot create file " + missing.string());
    // The save does not create missing folders on the way to its target.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // A folder in the target's place cannot be replaced by the file.
    const auto folder = m_folder / "taken.gif";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(messageOf<EFCreateError>([&] { image.SaveToFile(folder.string()); }),
              "Cannot create file " + folder.string());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Besides the untouched folder there is no entry, so nothing that was written before the
    // refusal remains.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"taken.gif"});
}

// Run as a user the permissions bind (nobody, when the run is root), in a folder open to
// all, so that only the file's own permission refuses the save.
TEST_F(GifSaveToFileTest, AFileTheUserMayNotWriteIsKept)
{
    // With the folder open, another user could create files here and replace the locked one by
    // renaming over it. The save must therefore respect the permission of the file itself.
    std::filesystem::permissions(m_folder, std::filesystem::perms::all);
    const auto target = m_folder / "locked.gif";
    writeFile(target, "locked");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    TGIFImage image;
    assign(image, makePicture(4, 4, PixelFormat::Rgb24, manyColours));
    std::string failure;
    // The call gives back the message of the error, or no value when the function could not be run
    // as that user; the reason is then in failure and is shown by the assertion below.
    const std::optional<std::string> message = vizode::testsupport::runAsUnprivilegedUser(
        [&] { return messageOf<EFCreateError>([&] { image.SaveToFile(target.string()); }); }, failure);
    ASSERT_TRUE(message) << failure;
    EXPECT_EQ(*message, "Cannot create file " + target.string());
    const std::vector<uint8_t> after = readFile(target);
    EXPECT_EQ(std::string(after.begin(), after.end()), "locked");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"locked.gif"});
    // Windows removes no read-only file with its folder.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Saving to a link replaces the file it points at and keeps the link.
TEST_F(GifSaveToFileTest, ALinkIsWrittenThrough)
{
#ifdef _WIN32
    GTEST_SKIP() << "a link on Windows needs a privilege, and the C++ library there makes none";
#endif
    const auto real = m_folder / "real.gif";
    const auto link = m_folder / "link.gif";
    writeFile(real, "old");
    // The link holds just the file name, which is resolved from the link's own folder. A save that
    // looked it up from the current directory would miss the file.
    std::filesystem::create_symlink(real.filename(), link);
    TGIFImage image;
    assign(image, makePicture(4, 4, PixelFormat::Rgb24, manyColours));
    image.SaveToFile(link.string());
    // Renaming a new file over the link would have turned it into an ordinary file and left
    // real.gif with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), savedBytes(image));
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"link.gif", "real.gif"}));
}

// On a filesystem without room for the picture: the whole file or the write error, and an
// earlier picture of that name as it was.
class GifSaveOnAFullDiskTest : public testsupport::FullFilesystem {};

TEST_F(GifSaveOnAFullDiskTest, WritesTheWholeFileOrFailsAndKeepsTheEarlierOne)
{
    TGIFImage image;
    assign(image, makePicture(200, 200, PixelFormat::Rgb24, manyColours));
    const std::vector<uint8_t> expected = savedBytes(image);
    const std::string bytes(expected.begin(), expected.end());
    // Makes sure that the cases with one page of room really are too small: the picture needs more
    // than two pages.
    ASSERT_GT(bytes.size(), 2 * Page);
    const std::string earlier = "GIF89a the picture saved yesterday";
    // In order: whether an earlier picture exists, the room left on the disk, and whether the save
    // must succeed. The room is what remains beside the earlier file, so a picture that fits can
    // be written in full before the old one goes.
    const testsupport::FullDiskCase cases[] = {
        {false, 0, false},
        {true, 0, false},
        {false, Page, false},
        {true, Page, false},
        {false, bytes.size(), true},
        {true, bytes.size(), true},
    };
    for (const testsupport::FullDiskCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "earlier " << c.earlierFile << ", room " << c.room);
        clear();
        // The earlier file is written before the disk is filled up, since afterwards there might
        // be no room for it.
        if (c.earlierFile)
            write("chart.gif", earlier);
        leaveRoom(c.room);
        const std::string target = (m_mount / "chart.gif").string();
        if (c.fits) {
            image.SaveToFile(target);
            EXPECT_EQ(read("chart.gif"), bytes);
        } else {
            // A full disk is reported as a write error even with no room at all, unlike the folder
            // and permission cases, which end in EFCreateError.
            EXPECT_EQ(messageOf<EWriteError>([&] { image.SaveToFile(target); }), "Ошибка записи в файл " + target);
            EXPECT_EQ(read("chart.gif"), c.earlierFile ? earlier : std::string());
        }
        // After a failure without an earlier file the folder must be empty; a partly written
        // picture left there would show up in this list.
        EXPECT_EQ(entries(), c.fits || c.earlierFile ? std::vector<std::string>{"chart.gif"}
                                                     : std::vector<std::string>{});
    }
}

} // namespace
} // namespace vizode::gif
