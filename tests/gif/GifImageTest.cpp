// The GIF image model: state after construction, assignment and encoding, the indexed
// BMP file image the colour reduction produces, and the encoder's failures.

#include "GifErrors.h"
#include "GifImage.h"
#include "LittleEndian.h"
#include "TestPictures.h"
#include "AntiAliasedChart.h"
#include "GiflibDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace vizode::gif {
namespace {

using testing::assign;
using testing::chartLikeColour;
using testing::makeIndexed;
using testing::makePicture;
using testing::manyColours;
using testing::messageOf;
using testing::tableColour;

// These defaults are what ClearImage returns to, as far as the later test checks them. The logical
// screen is the exception: it is zero here but outlives a clear.
TEST(GifImageModelTest, NewImageIsEmpty)
{
    TGIFImage image;
    EXPECT_TRUE(image.FrameList.empty());
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.FormatVersion, 0);
    // Index 0 already names the first frame, so having no frame needs a value of its own.
    EXPECT_EQ(image.CurrentFrameIndex, -1);
    EXPECT_EQ(image.ScreenBackground, clNone);
    EXPECT_EQ(image.LoopCount, 1);
    EXPECT_FALSE(image.LoopEnabled);
    EXPECT_FALSE(image.DataDamaged);
    EXPECT_TRUE(image.Transparent);
    // This is an ASSERT because the lines below dereference the pointer. A null one would end the
    // whole run instead of failing this test.
    ASSERT_TRUE(image.SharedData);
    EXPECT_TRUE(image.SharedData->CommentLines.empty());
    EXPECT_EQ(image.SharedData->GlobalColourTable.Used, 0);
    EXPECT_EQ(image.SharedData->GlobalColourBits, 0);
    EXPECT_EQ(image.LogicalScreenWidth, 0);
    EXPECT_EQ(image.LogicalScreenHeight, 0);
}

// Coding is deferred. Assign records the picture and the screen size, while the coded stream, the
// item's sizes and both colour tables stay empty until EncodePendingFrames or a save fills them.
TEST(GifImageModelTest, AssigningABitmapOnlyStoresACopyInOneFrame)
{
    const TBitmap capture = makePicture(1023, 369, PixelFormat::Rgb32, chartLikeColour);
    TGIFImage image;
    // The counter starts before Assign and must end at exactly one: frame list, version, index and
    // screen size all change, yet the listener hears of them once.
    int changes = 0;
    image.OnChange = [&] { ++changes; };
    image.Assign(&capture);

    EXPECT_EQ(changes, 1);
    ASSERT_EQ(image.FrameList.size(), 1u);
    EXPECT_EQ(image.FormatVersion, 1);
    EXPECT_EQ(image.CurrentFrameIndex, 0);
    EXPECT_EQ(image.LogicalScreenWidth, 1023);
    EXPECT_EQ(image.LogicalScreenHeight, 369);

    const TGIFFrame& frame = *image.FrameList[0];
    EXPECT_EQ(frame.OwnerImage, &image);
    ASSERT_TRUE(frame.SourceBitmap);
    // The stored copy shares its pixels with the caller's bitmap, so a large capture is not
    // duplicated here. The next test shows that a later write to the caller's bitmap does not
    // reach the frame.
    EXPECT_TRUE(frame.SourceBitmap->sharesStorageWith(capture));
    // The image's own Transparent flag is true by default, but that gives the frame no key. The
    // key comes from the bitmap being marked transparent, as a later test does.
    EXPECT_EQ(frame.TransparentKey, clNone);
    EXPECT_FALSE(frame.UsesLocalTable);
    EXPECT_FALSE(frame.ExtensionList.has_value());
    // The item exists from the moment the frame does. What marks the frame as not yet coded is the
    // null CodedStream inside it.
    const TGIFItem& item = *frame.EncodedItem;
    EXPECT_FALSE(item.CodedStream);
    // The item's size is still 0 x 0 although the screen is already 1023 x 369: the screen follows
    // the bitmap, the item's fields follow the coding.
    EXPECT_EQ(item.FrameWidth, 0);
    EXPECT_EQ(item.FrameHeight, 0);
    EXPECT_EQ(item.ColourBits, 0);
    EXPECT_EQ(item.FrameColourTable.Used, 0);
    EXPECT_EQ(image.SharedData->GlobalColourTable.Used, 0);
}

TEST(GifImageModelTest, TheFrameKeepsItsPicturesWhenTheCallerChangesOrDropsTheBitmap)
{
    // The image stands outside the inner block so that it outlives the bitmap, and the last check
    // reads the frame after the caller's copy is destroyed.
    TGIFImage image;
    {
        TBitmap capture = makePicture(3, 2, PixelFormat::Rgb32, manyColours);
        image.Assign(&capture);
        // This writes to storage that is shared at this point. Without a separation on write, the
        // frame's pixel (0, 0) would turn into RGB(1, 1, 1) as well.
        capture.setPixel(0, 0, RGB(1, 1, 1));
    }
    EXPECT_EQ(image.FrameList[0]->SourceBitmap->pixel(0, 0), manyColours(0, 0));
}

// Assigning a frame's own bitmap back to the image or to the frame must not lose it.
TEST(GifImageModelTest, AssigningTheImagesOwnBitmap)
{
    TGIFImage image;
    assign(image, makePicture(6, 5, PixelFormat::Rgb24, manyColours));
    // The argument points into the very frame that Assign replaces. Dropping the old frames before
    // taking the copy would leave the copy reading a destroyed bitmap.
    image.Assign(image.FrameList[0]->SourceBitmap.get());
    ASSERT_EQ(image.FrameList.size(), 1u);
    TGIFFrame& frame = *image.FrameList[0];
    // The same hazard one level down: the frame replaces its SourceBitmap while the source of the
    // copy is that bitmap.
    frame.Assign(frame.SourceBitmap.get());
    ASSERT_TRUE(frame.SourceBitmap);
    EXPECT_EQ(frame.SourceBitmap->Width(), 6);
    // Pixel (5, 4) is the last one of the 6 x 5 picture, so a copy with a wrong size or a short
    // raster shows here.
    EXPECT_EQ(frame.SourceBitmap->pixel(5, 4), manyColours(5, 4));
}

// Null and an empty bitmap are different inputs. Null removes the frames and leaves the screen at
// 5 x 4; an empty bitmap leaves one frame without a SourceBitmap and sets the screen to 0 x 0.
TEST(GifImageModelTest, AssigningNothingOrAnEmptyBitmap)
{
    const TBitmap capture = makePicture(5, 4, PixelFormat::Rgb32, manyColours);
    TGIFImage image;
    image.Assign(&capture);
    image.Assign(nullptr);
    EXPECT_TRUE(image.FrameList.empty());
    EXPECT_EQ(image.CurrentFrameIndex, -1);
    // ClearImage leaves the logical screen as it was.
    EXPECT_EQ(image.LogicalScreenWidth, 5);
    EXPECT_EQ(image.LogicalScreenHeight, 4);

    const TBitmap empty;
    image.Assign(&empty);
    ASSERT_EQ(image.FrameList.size(), 1u);
    EXPECT_FALSE(image.FrameList[0]->SourceBitmap);
    EXPECT_EQ(image.LogicalScreenWidth, 0);
    // A frame without a picture counts as no data, so the save gives the same message as an image
    // with no frames at all, and it does so before a byte reaches the stream.
    MemoryStream stream;
    EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { image.SaveToStream(stream); }),
              "Нет данных для записи в формате GIF");
    EXPECT_EQ(stream.size(), 0u);
}

TEST(GifImageModelTest, ClearImageResetsImageWideState)
{
    TGIFImage image;
    const TBitmap capture = makePicture(2, 2, PixelFormat::Rgb24, manyColours);
    image.Assign(&capture);
    // Every field set here differs from its default. Otherwise the checks below would pass even if
    // ClearImage left the field alone.
    image.LoopEnabled = true;
    image.LoopCount = 7;
    image.ScreenBackground = clWhite;
    image.DataDamaged = true;
    image.SharedData->CommentLines.push_back("x");
    // The pointer is kept to compare identities: ClearImage has to install another data object,
    // not empty this one in place.
    const auto oldData = image.SharedData;

    image.ClearImage();
    EXPECT_NE(image.SharedData, oldData);
    EXPECT_TRUE(image.SharedData->CommentLines.empty());
    EXPECT_TRUE(image.FrameList.empty());
    EXPECT_FALSE(image.LoopEnabled);
    EXPECT_EQ(image.LoopCount, 1);
    EXPECT_EQ(image.ScreenBackground, clNone);
    EXPECT_FALSE(image.DataDamaged);
    EXPECT_EQ(image.FormatVersion, 0);
}

TEST(GifImageModelTest, AppendingASecondFrameNeedsTheNewerFormatAndWidensTheScreen)
{
    TGIFImage image;
    // AppendFrame returns the index of the new frame and makes that frame current, hence 0 here, 1
    // for the second call and a CurrentFrameIndex of 1.
    EXPECT_EQ(image.AppendFrame(makePicture(4, 9, PixelFormat::Rgb24, manyColours)), 0);
    EXPECT_EQ(image.FormatVersion, 1);
    EXPECT_EQ(image.AppendFrame(makePicture(7, 2, PixelFormat::Rgb24, manyColours)), 1);
    // Version 1 is enough for one plain frame; the second frame raises it to 2. In saved files the
    // same step shows as GIF87a turning into GIF89a.
    EXPECT_EQ(image.FormatVersion, 2);
    EXPECT_EQ(image.CurrentFrameIndex, 1);
    // Each axis takes its own maximum. Frames of 4 x 9 and 7 x 2 give a screen of 7 x 9, a size
    // that neither of them has.
    EXPECT_EQ(image.LogicalScreenWidth, 7);
    EXPECT_EQ(image.LogicalScreenHeight, 9);

    // Origins count towards the extent: the second frame ends at 10 + 7 = 17 across, the first at
    // 3 + 9 = 12 down. The fields are assigned directly, so the screen is recomputed explicitly
    // afterwards.
    image.FrameList[1]->OriginLeft = 10;
    image.FrameList[0]->OriginTop = 3;
    image.RecomputeLogicalScreen();
    EXPECT_EQ(image.LogicalScreenWidth, 17);
    EXPECT_EQ(image.LogicalScreenHeight, 12);
}

TEST(GifImageModelTest, ATransparentBitmapGivesItsFrameATransparentKey)
{
    TBitmap bitmap = makePicture(3, 3, PixelFormat::Rgb24, manyColours);
    bitmap.SetTransparent(true);
    TGIFImage image;
    image.Assign(&bitmap);
    // The key is the colour of the bottom-left pixel: in a picture of height 3 that is x = 0, y =
    // 2.
    EXPECT_EQ(image.FrameList[0]->TransparentKey, manyColours(0, 2));
}

TEST(GifImageModelTest, ResetEncodedItemGivesAFreshItemAndClearsTheFrameFields)
{
    TGIFImage image;
    assign(image, makePicture(2, 2, PixelFormat::Rgb24, manyColours));
    TGIFFrame& frame = *image.FrameList[0];
    const auto oldItem = frame.EncodedItem;
    // The values are chosen to differ from the defaults, so that a reset which skips a field is
    // noticed.
    frame.OriginLeft = 5;
    frame.DelayMs = 100;
    frame.DisposalCode = 2;
    frame.IsGreyscale = true;
    frame.UsesLocalTable = true;
    frame.TransparentKey = clWhite;
    frame.ResetEncodedItem();
    EXPECT_NE(frame.EncodedItem, oldItem);
    EXPECT_EQ(frame.OriginLeft, 0);
    EXPECT_EQ(frame.DelayMs, 0);
    EXPECT_EQ(frame.DisposalCode, 0);
    EXPECT_FALSE(frame.IsGreyscale);
    EXPECT_FALSE(frame.UsesLocalTable);
    EXPECT_EQ(frame.TransparentKey, clNone);
    // The source picture survives the reset. That is what lets a frame be coded again after an
    // aborted attempt.
    EXPECT_TRUE(frame.SourceBitmap);
}

// A picture of few colours keeps every colour; the table has 256 entries with
// mid-grey fillers and becomes the global table.
TEST(GifImageEncodeTest, EncodingFillsTablesAndCodedData)
{
    const TBitmap capture = makePicture(61, 37, PixelFormat::Rgb32, chartLikeColour);
    TGIFImage image;
    image.Assign(&capture);
    image.EncodePendingFrames();

    const TGIFFrame& frame = *image.FrameList[0];
    const TGIFItem& item = *frame.EncodedItem;
    ASSERT_TRUE(item.CodedStream);
    EXPECT_GT(item.CodedStream->size(), 0u);
    EXPECT_EQ(item.CodedStream->data()[0], 8); // minimum code size of an 8-bit raster
    EXPECT_EQ(item.FrameWidth, 61);
    EXPECT_EQ(item.FrameHeight, 37);
    EXPECT_EQ(item.ColourBits, 8);
    EXPECT_EQ(item.FrameColourTable.Used, 256);
    // The first coded frame hands its table to the image as the global one, so it needs no local
    // table in the file.
    EXPECT_FALSE(frame.UsesLocalTable);
    EXPECT_FALSE(frame.IsInterlaced);
    // Coding does not consume the source bitmap, which is needed again if the coded stream is
    // emptied later.
    EXPECT_TRUE(frame.SourceBitmap);

    const TGIFData& data = *image.SharedData;
    EXPECT_EQ(data.GlobalColourBits, 8);
    EXPECT_EQ(data.GlobalColourTable.Used, 256);
    // The two tables must agree entry for entry, because the frame's indices will be looked up in
    // the global table by any decoder.
    EXPECT_EQ(data.GlobalColourTable.Entries, item.FrameColourTable.Entries);

    // The set counts the distinct colours of the picture. That count is the border in the table
    // between real colours and fillers.
    std::set<TColor> pictureColours;
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x)
            pictureColours.insert(chartLikeColour(x, y));
    // The white ground is the most frequent colour.
    EXPECT_EQ(tableColour(item.FrameColourTable, 0), clWhite);
    for (int i = 0; i < 256; ++i) {
        // The cast keeps the comparison signed, as i is an int and size() is unsigned. Slots below
        // the border must hold a colour of the picture, the rest the filler grey.
        if (i < int(pictureColours.size()))
            EXPECT_TRUE(pictureColours.count(tableColour(item.FrameColourTable, i))) << i;
        else
            EXPECT_EQ(tableColour(item.FrameColourTable, i), RGB(128, 128, 128)) << i;
    }
}

TEST(GifImageEncodeTest, AFrameCodedAfterTheFirstKeepsALocalTable)
{
    TGIFImage image;
    // Coding between the two appends fixes the global table from the first frame before the second
    // one exists.
    image.AppendFrame(makePicture(5, 5, PixelFormat::Rgb24, chartLikeColour));
    image.EncodePendingFrames();
    // A copy by value, so that the comparison below would show the second coding overwriting the
    // global table.
    const GifColourTable globalBefore = image.SharedData->GlobalColourTable;
    image.AppendFrame(makePicture(8, 3, PixelFormat::Rgb24, manyColours));
    image.EncodePendingFrames();

    EXPECT_FALSE(image.FrameList[0]->UsesLocalTable);
    EXPECT_TRUE(image.FrameList[1]->UsesLocalTable);
    EXPECT_EQ(image.SharedData->GlobalColourTable.Entries, globalBefore.Entries);
    EXPECT_EQ(image.FrameList[1]->EncodedItem->FrameColourTable.Used, 256);
}

TEST(GifImageEncodeTest, IndexedBitmapsAreCodedWithTheirOwnTablePaddedWithBlack)
{
    // The expected bit count is the base-two logarithm of the table size: 2 entries give 1 bit, 16
    // give 4 and 256 give 8.
    struct Case {
        PixelFormat format;
        int used;
        int colourBits;
    };
    // The sum x + y reaches 8 + 3 = 11 in the 9 x 4 bitmap. It wraps in the two-entry case and
    // otherwise runs past the single real colour, so indices whose entries are padding are coded
    // too.
    for (const Case c : {Case{PixelFormat::Indexed1, 2, 1}, Case{PixelFormat::Indexed4, 16, 4},
                         Case{PixelFormat::Indexed8, 256, 8}}) {
        SCOPED_TRACE(c.used);
        // Only one real colour in the table: the others must read as black, not as rows.
        const TBitmap bitmap = makeIndexed(9, 4, c.format, {RGB(200, 100, 50)},
                                           [&](int x, int y) { return uint8_t((x + y) % c.used); });
        TGIFImage image;
        image.Assign(&bitmap);
        image.EncodePendingFrames();
        const TGIFItem& item = *image.FrameList[0]->EncodedItem;
        EXPECT_EQ(item.FrameColourTable.Used, c.used);
        EXPECT_EQ(item.ColourBits, c.colourBits);
        EXPECT_EQ(image.SharedData->GlobalColourBits, c.colourBits);
        EXPECT_EQ(tableColour(item.FrameColourTable, 0), RGB(200, 100, 50));
        for (int i = 1; i < c.used; ++i)
            ASSERT_EQ(tableColour(item.FrameColourTable, i), clBlack) << i;
        // GIF does not allow a minimum code size below 2, so a 1-bit raster is written with 2
        // although its ColourBits is 1. The other depths use their bit count unchanged.
        EXPECT_EQ(item.CodedStream->data()[0], c.format == PixelFormat::Indexed8 ? 8 : (c.format == PixelFormat::Indexed4 ? 4 : 2));
    }
}

TEST(GifImageEncodeTest, GreyscaleFramesUseTheGreyRamp)
{
    TGIFImage image;
    assign(image, makePicture(4, 4, PixelFormat::Rgb24, manyColours));
    // The flag has to be set between the assignment and the coding, since the coding chooses the
    // table.
    image.FrameList[0]->IsGreyscale = true;
    image.EncodePendingFrames();
    const TGIFItem& item = *image.FrameList[0]->EncodedItem;
    EXPECT_TRUE(image.FrameList[0]->IsGreyscale);
    // In the ramp an index is its own grey level: entry i is (i, i, i) over the whole range of
    // 256, with no filler entries.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(tableColour(item.FrameColourTable, i), RGB(uint8_t(i), uint8_t(i), uint8_t(i)));
}

TEST(GifImageEncodeTest, AFrameWithCodedDataIsNotCodedAgain)
{
    TGIFImage image;
    int starts = 0;
    // Counting the Starting stage counts the codings: the comparison adds 1 for that stage and 0
    // for the others.
    image.OnProgress = [&](ProgressStage stage, int, const std::string&) {
        starts += stage == ProgressStage::Starting;
    };
    assign(image, makePicture(6, 6, PixelFormat::Rgb24, manyColours));
    image.EncodePendingFrames();
    // The second call finds a coded stream with data and leaves the frame alone, so no further
    // Starting is reported.
    image.EncodePendingFrames();
    EXPECT_EQ(starts, 1);

    // An emptied coded stream counts as not coded.
    image.FrameList[0]->EncodedItem->CodedStream->truncate();
    // The stream object is still there but its size is 0, so being coded depends on the size and
    // not just on the pointer.
    image.EncodePendingFrames();
    EXPECT_EQ(starts, 2);
    EXPECT_GT(image.FrameList[0]->EncodedItem->CodedStream->size(), 0u);
}

// A cancel from the progress receiver resets the frame and goes on to the caller; the
// next save codes the frame afresh.
TEST(GifImageEncodeTest, AnAbortResetsTheFrameAndIsPassedOn)
{
    // A picture of one colour goes to the encoder as runs, the other as index rows.
    using ColourAt = std::function<TColor(int, int)>;
    // The two pictures drive the encoder along different routes. An abort while Running must leave
    // the same state behind on both.
    const ColourAt oneColour = [](int, int) { return RGB(10, 20, 30); };
    const std::pair<ProgressStage, ColourAt> cases[] = {
        {ProgressStage::Starting, manyColours}, {ProgressStage::Running, manyColours}, {ProgressStage::Running, oneColour}};
    for (const auto& [abortAt, colourAt] : cases) {
        SCOPED_TRACE(int(abortAt));
        TGIFImage image;
        // The callback captures this flag by reference, so clearing it later lets the same image
        // and the same callback complete a save.
        bool abort = true;
        image.OnProgress = [&](ProgressStage stage, int, const std::string&) {
            if (abort && stage == abortAt)
                throw EAbort();
        };
        assign(image, makePicture(20, 20, PixelFormat::Rgb24, colourAt));
        // A value other than the default, which the reset has to wipe. Callers must therefore set
        // such fields again after an abort.
        image.FrameList[0]->DelayMs = 50;
        const auto itemBefore = image.FrameList[0]->EncodedItem;

        MemoryStream stream;
        // The exception must arrive as EAbort, not turned into an encoding error, so that a caller
        // can tell a cancel from a failure.
        EXPECT_THROW(image.SaveToStream(stream), EAbort);
        EXPECT_EQ(stream.size(), 0u);
        const TGIFFrame& frame = *image.FrameList[0];
        // The frame receives a new item without a coded stream, which makes it pending again.
        // Nothing half coded is left for the next save to mistake for finished data.
        EXPECT_NE(frame.EncodedItem, itemBefore);
        EXPECT_FALSE(frame.EncodedItem->CodedStream);
        EXPECT_EQ(frame.DelayMs, 0);
        // The global table is still empty, so the retry fills it just as a first coding would.
        EXPECT_EQ(image.SharedData->GlobalColourTable.Used, 0);
        EXPECT_TRUE(frame.SourceBitmap);

        abort = false;
        // The retry works from the SourceBitmap that the reset kept and needs no new assignment.
        image.SaveToStream(stream);
        EXPECT_GT(stream.size(), 0u);
    }
}

TEST(GifImageEncodeTest, ProgressIsForwardedToTheImage)
{
    TGIFImage image;
    std::vector<ProgressStage> stages;
    int lastPercent = -1;
    image.OnProgress = [&](ProgressStage stage, int percent, const std::string&) {
        stages.push_back(stage);
        lastPercent = percent;
    };
    assign(image, makePicture(8, 8, PixelFormat::Rgb24, manyColours));
    image.EncodePendingFrames();
    // The vector must be known to hold something before front() and back() are called, which are
    // undefined on an empty one.
    ASSERT_GE(stages.size(), 2u);
    EXPECT_EQ(stages.front(), ProgressStage::Starting);
    EXPECT_EQ(stages.back(), ProgressStage::Ending);
    EXPECT_EQ(lastPercent, 100);
}

// The capture width: 24-bit rows of 3072 bytes, 8-bit rows of 1024; the indexed BMP
// file image is 1078 + 377 856 = 378 934 bytes.
TEST(ConvertToIndexedDibTest, LayoutOfTheCaptureSize)
{
    const TBitmap capture = makePicture(1023, 369, PixelFormat::Rgb32, chartLikeColour);
    const auto stream = ConvertToIndexedDib(capture, 8, ColourMappingMethod::ByFrequency);
    ASSERT_TRUE(stream);
    // Rows are padded to a multiple of four bytes: 1023 * 3 = 3069 becomes 3072, and 1023 becomes
    // 1024.
    EXPECT_EQ(RowStride(1023, 24), 3072u);
    EXPECT_EQ(RowStride(1023, 8), 1024u);
    ASSERT_EQ(stream->size(), 378934u);
    // The stream is handed over rewound, so a consumer can read from the file header on without
    // seeking.
    EXPECT_EQ(stream->position(), 0u);

    const uint8_t* bytes = stream->data();
    EXPECT_EQ(bytes[0], 0x42);
    EXPECT_EQ(bytes[1], 0x4D);
    // The file header holds the total size at byte 2 and the offset of the rows at byte 10. That
    // offset is 14 + 40 + 256 * 4 = 1078.
    EXPECT_EQ(readLe32(bytes + 2), 378934u);
    EXPECT_EQ(readLe32(bytes + 6), 0u);
    EXPECT_EQ(readLe32(bytes + 10), 1078u);
    const BitmapInfoHeader info = readInfoHeader(bytes + 14);
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 1023);
    EXPECT_EQ(info.biHeight, 369);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(info.biCompression, 0u);
    EXPECT_EQ(info.biSizeImage, 377856u);
    EXPECT_EQ(info.biXPelsPerMeter, 0);
    EXPECT_EQ(info.biYPelsPerMeter, 0);
    // In an 8-bit BMP a zero here stands for the full table of 256 entries.
    EXPECT_EQ(info.biClrUsed, 0u);
    EXPECT_EQ(info.biClrImportant, 0u);

    // Every pixel's index leads through the table to its colour; rows run bottom-up.
    const uint8_t* palette = bytes + 54;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(palette[4 * i + 3], 0);
    for (int y = 0; y < 369; ++y) {
        // The first row in the file is the bottom one, so picture row 0 is found at file row 368.
        const uint8_t* row = bytes + 1078 + std::size_t(368 - y) * 1024;
        for (int x = 0; x < 1023; ++x) {
            // A table entry takes four bytes in the order blue, green, red, zero, which is why RGB
            // is given them from 2 down to 0.
            const uint8_t* quad = palette + 4 * row[x];
            ASSERT_EQ(RGB(quad[2], quad[1], quad[0]), chartLikeColour(x, y)) << x << "," << y;
        }
    }
}

TEST(ConvertToIndexedDibTest, IndexedBmpImageOfEveryWidthMapsBackToThePicture)
{
    // The run from 1 to 24 meets each possible row padding of 0 to 3 bytes six times. At width 5 a
    // row takes 8 bytes, so the stream has 1078 + 8 * 5 = 1118.
    for (int width = 1; width <= 24; ++width) {
        SCOPED_TRACE(width);
        const TBitmap picture = makePicture(width, 5, PixelFormat::Rgb24, chartLikeColour);
        const auto stream = ConvertToIndexedDib(picture, 8, ColourMappingMethod::ByFrequency);
        ASSERT_EQ(stream->size(), 1078 + RowStride(width, 8) * 5);
        const uint8_t* bytes = stream->data();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* quad = bytes + 54 + 4 * bytes[1078 + std::size_t(4 - y) * RowStride(width, 8) + x];
                ASSERT_EQ(RGB(quad[2], quad[1], quad[0]), chartLikeColour(x, y));
            }
    }
}

// A 24-bit bitmap is reduced straight from its rows; every other layout through a
// 24-bit copy. Both give the same colour table and index rows for the same picture.
TEST(ConvertToIndexedDibTest, TwentyFourBitRowsReadInPlaceGiveWhatTheCopyGives)
{
    for (const auto& [width, height] : {std::pair{1023, 369}, std::pair{37, 11}}) {
        SCOPED_TRACE(width);
        const testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(width, height, 9);
        auto colourAt = [&](int x, int y) {
            // The chart's rows are packed without padding, three bytes a pixel in the order blue,
            // green, red, so the offset uses the width and not a row stride.
            const uint8_t* p = chart.pixels.data() + 3 * (std::size_t(y) * width + x);
            return RGB(p[2], p[1], p[0]);
        };
        // Both bitmaps get their pixels from the same function, so any difference in the results
        // comes from the layout alone.
        const TBitmap rgb24 = makePicture(width, height, PixelFormat::Rgb24, colourAt);
        const TBitmap rgb32 = makePicture(width, height, PixelFormat::Rgb32, colourAt);
        const auto inPlace = ConvertToIndexedDib(rgb24, 8, ColourMappingMethod::ByFrequency);
        const auto copied = ConvertToIndexedDib(rgb32, 8, ColourMappingMethod::ByFrequency);
        ASSERT_EQ(inPlace->size(), copied->size());
        // The first 1078 bytes are the headers and the colour table. The equal sizes asserted
        // above keep the comparison inside the second stream.
        EXPECT_TRUE(std::equal(inPlace->data(), inPlace->data() + 1078, copied->data()));
        const std::size_t stride8 = RowStride(width, 8);
        for (int y = 0; y < height; ++y) // the fill bytes carry no meaning
            ASSERT_TRUE(std::equal(inPlace->data() + 1078 + y * stride8, inPlace->data() + 1078 + y * stride8 + width,
                                   copied->data() + 1078 + y * stride8))
                << y;
    }
}

// A 24-bit frame goes to the encoder as runs where the quantiser can record them, as
// index rows where it cannot; a 32-bit frame always goes through the indexed DIB. The
// files are the same.
TEST(GifImageEncodeTest, TwentyFourBitFramesCodeAsThirtyTwoBitOnes)
{
    const testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(1023, 369, 3, 6000); // as runs
    const struct {
        const char* name;
        int width, height;
        std::function<TColor(int, int)> colourAt;
    } cases[] = {
        {"anti-aliased chart", 1023, 369,
         [&](int x, int y) {
             const uint8_t* p = chart.pixels.data() + 3 * (std::size_t(y) * 1023 + x);
             return RGB(p[2], p[1], p[0]);
         }},
        {"short runs", 97, 41, manyColours},
        {"more colours than the histogram holds", 300, 200,
         [](int x, int y) { return RGB(x * 7 % 256, y * 5 % 256, (x * y) % 256); }},
    };
    // In the last picture 7 and 5 are odd, so red tells apart 256 values of x and green all 200
    // values of y. That makes 256 * 200 = 51200 different colours.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call builds a fresh image, so no table or coded data from one format can leak into
        // the other.
        auto gifOf = [&](PixelFormat format) {
            TGIFImage image;
            assign(image, makePicture(c.width, c.height, format, c.colourAt));
            MemoryStream stream;
            image.SaveToStream(stream);
            return stream.bytes();
        };
        const std::vector<uint8_t> fromRgb24 = gifOf(PixelFormat::Rgb24);
        EXPECT_EQ(fromRgb24, gifOf(PixelFormat::Rgb32));
        // Equal bytes could still be equally unreadable, so giflib has to accept one of the two
        // files. One is enough, as they are compared above.
        const auto decoded = testing::DecodeGifWithGiflib(fromRgb24);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width(), c.width);
    }
}

TEST(ConvertToIndexedDibTest, Failures)
{
    const TBitmap empty;
    EXPECT_EQ(messageOf<EInvalidGraphic>(
                  [&] { ConvertToIndexedDib(empty, 8, ColourMappingMethod::ByFrequency); }),
              "Bitmap image is not valid");
    const TBitmap picture = makePicture(2, 2, PixelFormat::Rgb24, manyColours);
    // The picture is valid here, and each call changes one argument of a combination that works:
    // first the method, then the bit count. The error class differs from the one for an invalid
    // bitmap.
    EXPECT_THROW(ConvertToIndexedDib(picture, 8, ColourMappingMethod::MedianCut),
                 EInvalidGraphicOperation);
    EXPECT_THROW(ConvertToIndexedDib(picture, 4, ColourMappingMethod::ByFrequency),
                 EInvalidGraphicOperation);
}

TEST(FillColourTableFromQuadsTest, TakesBlueGreenRedQuadsAsRedGreenBlueAndZeroesTheRest)
{
    GifColourTable table;
    // The table starts out dirty, so the zeros found after the second entry must have been written
    // by the call.
    table.Entries.fill(0x77);
    // The fourth byte of each quad is dropped: 1, 2, 3, 99 becomes 3, 2, 1 in the table, and the
    // next colour follows directly at index 3.
    const uint8_t quads[] = {1, 2, 3, 99, 4, 5, 6, 99};
    FillColourTableFromQuads(table, quads, 2);
    EXPECT_EQ(table.Used, 2);
    EXPECT_EQ(table.Entries[0], 3);
    EXPECT_EQ(table.Entries[1], 2);
    EXPECT_EQ(table.Entries[2], 1);
    EXPECT_EQ(table.Entries[3], 6);
    EXPECT_EQ(table.Entries[5], 4);
    for (std::size_t i = 6; i < table.Entries.size(); ++i)
        ASSERT_EQ(table.Entries[i], 0);

    // A count above the table's capacity is cut to 256; the 44 quads beyond it are ignored.
    std::vector<uint8_t> many(4 * 300, 1);
    FillColourTableFromQuads(table, many.data(), 300);
    EXPECT_EQ(table.Used, 256);
}

// Streams the frame encoder must refuse: wrong bit counts and streams shorter than
// their headers say. The frame stays as it was.
TEST(EncodeFrameFromDibTest, RefusesStreamsItCannotCode)
{
    const TBitmap picture = makeIndexed(6, 3, PixelFormat::Indexed8, {clWhite},
                                        [](int, int) { return uint8_t(0); });
    MemoryStream valid;
    picture.SaveToStream(valid);

    auto withBits = [&](uint16_t bits) {
        MemoryStream stream;
        stream.write(valid.data(), valid.size());
        // The bit count sits 14 bytes into the info header, which itself follows the 14-byte file
        // header, so it is patched at byte 28. The rest of the stream stays valid.
        putLe16(stream.data() + 14 + 14, bits);
        return stream;
    };
    auto truncatedTo = [&](std::size_t size) {
        MemoryStream stream;
        stream.write(valid.data(), size);
        return stream;
    };
    std::vector<std::pair<std::string, MemoryStream>> cases;
    cases.emplace_back("24 bits", withBits(24));
    cases.emplace_back("2 bits", withBits(2));
    cases.emplace_back("0 bits", withBits(0));
    // The cuts fall in the three parts in turn. 20 bytes end inside the info header, and 54 + 512
    // leaves 128 of the 256 table entries.
    cases.emplace_back("no info header", truncatedTo(20));
    cases.emplace_back("half a colour table", truncatedTo(54 + 512));
    // A row of 6 pixels is padded to 8 bytes, so the missing byte is fill and no pixel is lost.
    // The stream is still refused, because it is shorter than its headers say.
    cases.emplace_back("rows cut short", truncatedTo(valid.size() - 1));

    for (auto& [name, stream] : cases) {
        SCOPED_TRACE(name);
        TGIFImage image;
        image.Assign(&picture);
        TGIFFrame& frame = *image.FrameList[0];
        EXPECT_EQ(messageOf<EInvalidGraphicOperation>([&] { frame.EncodeFrameFromDib(stream); }),
                  "Ошибка кодировки данных в формат GIF");
        EXPECT_FALSE(frame.EncodedItem->CodedStream);
        EXPECT_EQ(frame.EncodedItem->FrameColourTable.Used, 0);
    }

    // The control case: the same stream without changes is accepted, so the refusals above come
    // from the damage and not from the setup.
    TGIFImage image;
    image.Assign(&picture);
    image.FrameList[0]->EncodeFrameFromDib(valid);
    EXPECT_EQ(image.FrameList[0]->EncodedItem->FrameWidth, 6);
}

} // namespace
} // namespace vizode::gif
