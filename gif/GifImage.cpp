// The image model and the colour reduction of a frame's bitmap into coded GIF data.

#include "GifImage.h"

#include "GifErrors.h"
#include "LittleEndian.h"
#include "Lzw.h"
#include "Quantiser.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vizode::gif {

namespace {

constexpr std::size_t Indexed8HeaderSize = BmpHeadersSize + 4 * 256; // 1078

// 256 grey levels: entry i is (i, i, i) and every pixel takes the entry of its
// luminance (ITU-R BT.601 weights in 8-bit fixed point).
void reduceToGreyRamp(const BitmapInfoHeader& header, uint8_t* palette, uint8_t* rows)
{
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
        palette[4 * i + 3] = 0;
    }
    const std::size_t stride24 = RowStride(header.biWidth, 24);
    const std::size_t stride8 = RowStride(header.biWidth, 8);
    // Each output row starts no later than its input row, and each output byte follows
    // the three input bytes it replaces, so writing over the input is safe.
    for (int y = 0; y < header.biHeight; ++y) {
        const uint8_t* in = rows + std::size_t(y) * stride24;
        uint8_t* out = rows + std::size_t(y) * stride8;
        for (int x = 0; x < header.biWidth; ++x) {
            const unsigned blue = in[3 * x], green = in[3 * x + 1], red = in[3 * x + 2];
            out[x] = uint8_t((red * 77 + green * 150 + blue * 29 + 128) >> 8);
        }
    }
}

// An 8-bit indexed DIB as a BMP file image in a stream: both headers filled, the
// colour table and the rows (zeroed) for the caller to fill in place.
struct IndexedDib {
    std::unique_ptr<MemoryStream> stream;
    uint8_t* palette = nullptr;
    uint8_t* rows8 = nullptr;
};

IndexedDib newIndexedDib(int width, int height, WorkArea* area = nullptr)
{
    const std::size_t rows8Size = RowStride(width, 8) * std::size_t(height);
    const std::size_t resultSize = Indexed8HeaderSize + rows8Size;
    IndexedDib dib;
    dib.stream = std::make_unique<MemoryStream>(area);
    uint8_t* result = dib.stream->extend(resultSize);
    putBmpFileHeader(result, resultSize, Indexed8HeaderSize);
    putInfoHeader(result + BmpFileHeaderSize, bmpInfoHeader(width, height, 8));
    dib.palette = result + BmpHeadersSize;
    dib.rows8 = result + Indexed8HeaderSize;
    dib.stream->setPosition(0);
    return dib;
}

// A 24-bit bitmap's own rows as the quantiser walks them (top row first in memory, so
// walked from the last one up).
PixelRows24 rowsOfRgb24(const TBitmap& bitmap)
{
    PixelRows24 rows;
    rows.first = bitmap.scanLine(bitmap.Height() - 1);
    rows.step = -static_cast<std::ptrdiff_t>(bitmap.bytesPerLine());
    rows.width = bitmap.Width();
    rows.height = bitmap.Height();
    return rows;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TGIFFrame

TGIFFrame::TGIFFrame(TGIFImage* owner) : OwnerImage(owner)
{
    ResetEncodedItem();
}

void TGIFFrame::ResetEncodedItem()
{
    EncodedItem = std::make_shared<TGIFItem>();
    IsGreyscale = false;
    IsDamaged = false;
    TransparentKey = clNone;
    OriginLeft = 0;
    OriginTop = 0;
    IsInterlaced = false;
    UsesLocalTable = false;
    DelayMs = 0;
    DisposalCode = 0;
}

void TGIFFrame::ReplaceSourceBitmap()
{
    SourceBitmap = std::make_unique<TBitmap>();
}

void TGIFFrame::Assign(const TBitmap* source)
{
    if (source == nullptr || source->Empty()) {
        ResetEncodedItem();
        SourceBitmap.reset();
    } else {
        // Held before the old bitmap goes, which may be the very bitmap assigned.
        TBitmap picture;
        picture.Assign(*source);
        ResetEncodedItem();
        ReplaceSourceBitmap();
        // Sharing the pixel storage cannot fail, so the bitmap is always taken as it is.
        SourceBitmap->Assign(picture);
        SourceBitmap->SetMonochrome(picture.Monochrome());
        if (picture.Transparent())
            TransparentKey = picture.TransparentColor();
    }
    if (OwnerImage != nullptr)
        OwnerImage->RecomputeLogicalScreen();
}

int32_t TGIFFrame::Width() const
{
    if (SourceBitmap)
        return SourceBitmap->Width();
    return EncodedItem->CodedStream ? EncodedItem->FrameWidth : 0;
}

int32_t TGIFFrame::Height() const
{
    if (SourceBitmap)
        return SourceBitmap->Height();
    return EncodedItem->CodedStream ? EncodedItem->FrameHeight : 0;
}

WorkArea* TGIFFrame::workArea() const
{
    return OwnerImage != nullptr ? OwnerImage->WorkMemory : nullptr;
}

void TGIFFrame::EncodeFrameFromBitmap()
{
    // 1. Nothing to code.
    if (!SourceBitmap || SourceBitmap->Empty())
        throw EInvalidGraphicOperation(messages::NoData);

    std::unique_ptr<MemoryStream> stream;
    if (IsIndexed(SourceBitmap->pixelFormat())) {
        // 2. An indexed bitmap is coded with its own colour table.
        stream = std::make_unique<MemoryStream>();
    } else if (SourceBitmap->pixelFormat() == PixelFormat::Rgb24 && !IsGreyscale
               && GlobalMappingMethod == ColourMappingMethod::ByFrequency) {
        // 3. Every other layout is reduced to 256 colours first, a 24-bit bitmap
        //    straight from its own rows. Where the quantiser can hand its indices over
        //    as runs (a chart: long runs of few colours), they go to the encoder as they
        //    are and no indexed rows are ever written; the coded bytes are the same.
        uint8_t palette[4 * 256];
        IndexRuns runs;
        IndexedDib dib;
        WorkArea* const area = workArea();
        const bool asRuns = ReduceRowsToRuns(
            rowsOfRgb24(*SourceBitmap), palette, 256, 0xFF, 0xFF, 0xFF, runs,
            [&] {
                dib = newIndexedDib(SourceBitmap->Width(), SourceBitmap->Height(), area);
                return dib.rows8;
            },
            true, area);
        if (asRuns) {
            EncodeFrameData(SourceBitmap->Width(), SourceBitmap->Height(), palette, 256,
                            [&runs, area](MemoryStream& target, const ProgressCallback& progress) {
                                LzwEncodeRuns(target, runs, progress, area);
                            });
            return;
        }
        std::memcpy(dib.palette, palette, sizeof palette);
        stream = std::move(dib.stream);
    } else {
        //    The other layouts (and greyscale frames) go through ConvertToIndexedDib.
        const ColourMappingMethod method =
            IsGreyscale ? ColourMappingMethod::GreyRamp : GlobalMappingMethod;
        stream = ConvertToIndexedDib(*SourceBitmap, 8, method);
        if (method == ColourMappingMethod::GreyRamp)
            IsGreyscale = true;
    }
    // 4. The indexed bitmap writes itself as a BMP file image.
    if (stream->size() == 0) {
        SourceBitmap->SaveToStream(*stream);
        stream->setPosition(0);
    }
    // 5. The stream is released on every way out with its owner.
    EncodeFrameFromDib(*stream);
}

void TGIFFrame::EncodeFrameFromDib(MemoryStream& stream)
{
    // Headers straight from the stream's memory. A stream too short for what its
    // headers promise is refused rather than read past its end.
    stream.setPosition(0);
    if (stream.size() < BmpHeadersSize)
        throw EInvalidGraphicOperation(messages::EncodeError);
    const uint8_t* bytes = stream.data();
    const BitmapInfoHeader header = readInfoHeader(bytes + BmpFileHeaderSize);
    const std::size_t pixelOffset = readLe32(bytes + 10);

    // Only palette images of 1, 4 or 8 bits can be coded.
    int32_t colourCount = 0;
    switch (header.biBitCount) {
    case 1:
        colourCount = 2;
        break;
    case 4:
        colourCount = 16;
        break;
    case 8:
        colourCount = 256;
        break;
    default:
        throw EInvalidGraphicOperation(messages::EncodeError);
    }
    const std::size_t tableOffset = BmpHeadersSize;
    if (header.biWidth <= 0 || header.biHeight <= 0 ||
        tableOffset + 4 * std::size_t(colourCount) > stream.size() || pixelOffset > stream.size() ||
        RowStride(header.biWidth, header.biBitCount) * std::size_t(header.biHeight) >
            stream.size() - pixelOffset)
        throw EInvalidGraphicOperation(messages::EncodeError);

    // Every entry of the stream's table is taken, grey fillers included.
    EncodeFrameData(header.biWidth, header.biHeight, bytes + tableOffset, colourCount,
                    [&](MemoryStream& target, const ProgressCallback& progress) {
                        LzwEncodeRaster(target, header, IsInterlaced, bytes + pixelOffset, progress, workArea());
                    });
}

void TGIFFrame::EncodeFrameData(int32_t width, int32_t height, const uint8_t* quads, int32_t colourCount,
                                const std::function<void(MemoryStream&, const ProgressCallback&)>& encode)
{
    // Frames are always coded in plain row order.
    IsInterlaced = false;

    TGIFItem& item = *EncodedItem;
    FillColourTableFromQuads(item.FrameColourTable, quads, colourCount);

    // A fresh or emptied target for the coded data.
    if (item.CodedStream)
        item.CodedStream->truncate();
    else
        item.CodedStream = std::make_unique<MemoryStream>(workArea());

    // A cancel from the progress receiver leaves the frame as if never coded, so a
    // later save codes it afresh.
    const ProgressCallback progress = [owner = OwnerImage](ProgressStage stage, int percent,
                                                           const std::string& message) {
        if (owner != nullptr && owner->OnProgress)
            owner->OnProgress(stage, percent, message);
    };
    try {
        encode(*item.CodedStream, progress);
    } catch (const EAbort&) {
        ResetEncodedItem();
        throw;
    }

    item.ColourBits = uint8_t(ColourBitsFor(item.FrameColourTable.Used));

    // The first frame coded supplies the global table; later frames keep their own.
    if (OwnerImage != nullptr) {
        TGIFData& data = *OwnerImage->SharedData;
        if (data.GlobalColourTable.Used == 0) {
            data.GlobalColourTable = item.FrameColourTable;
            data.GlobalColourBits = item.ColourBits;
            UsesLocalTable = false;
        } else {
            UsesLocalTable = true;
        }
    } else {
        UsesLocalTable = true;
    }

    // The frame's size, and a logical screen that holds it.
    item.FrameWidth = width;
    item.FrameHeight = height;
    if (OwnerImage != nullptr) {
        const int64_t right = int64_t(item.FrameWidth) + OriginLeft;
        const int64_t bottom = int64_t(item.FrameHeight) + OriginTop;
        if (right > OwnerImage->LogicalScreenWidth)
            OwnerImage->LogicalScreenWidth = uint16_t(right);
        if (bottom > OwnerImage->LogicalScreenHeight)
            OwnerImage->LogicalScreenHeight = uint16_t(bottom);
    }
}

// ---------------------------------------------------------------------------------------
// TGIFImage

TGIFImage::TGIFImage()
{
    ClearImage();
    Transparent = true;
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::Assign(const TBitmap* source)
{
    // Held before the frames go, since the bitmap may be one of theirs.
    TBitmap picture;
    if (source != nullptr)
        picture.Assign(*source);
    ClearImage();
    if (source != nullptr)
        AppendFrame(picture);
    changed();
}

void TGIFImage::ClearImage()
{
    SharedData = std::make_shared<TGIFData>();
    while (!FrameList.empty())
        FrameList.erase(FrameList.begin());
    DataDamaged = false;
    CurrentFrameIndex = -1;
    ScreenBackground = clNone;
    LoopCount = 1;
    LoopEnabled = false;
    FormatVersion = 0;
}

int32_t TGIFImage::AppendFrame(const TBitmap& graphic)
{
    FrameList.push_back(std::make_unique<TGIFFrame>(this));
    CurrentFrameIndex = int32_t(FrameList.size()) - 1;
    FrameList.back()->Assign(&graphic);
    if (FormatVersion == 0)
        FormatVersion = 1;
    if (FrameList.size() > 1)
        FormatVersion = 2;
    return CurrentFrameIndex;
}

void TGIFImage::RecomputeLogicalScreen()
{
    int64_t width = 0;
    int64_t height = 0;
    for (const auto& frame : FrameList) {
        width = std::max(width, int64_t(frame->Width()) + frame->OriginLeft);
        height = std::max(height, int64_t(frame->Height()) + frame->OriginTop);
    }
    // The fields are 16 bits wide, as in the file; the writer refuses larger screens.
    LogicalScreenWidth = uint16_t(width);
    LogicalScreenHeight = uint16_t(height);
}

void TGIFImage::EncodePendingFrames()
{
    for (const auto& frame : FrameList) {
        TGIFItem& item = *frame->EncodedItem;
        if (!item.CodedStream || item.CodedStream->size() == 0) {
            item.CodedStream.reset();
            frame->EncodeFrameFromBitmap();
        }
    }
}

void TGIFImage::SetWidth(int)
{
    throw EInvalidGraphicOperation(messages::CannotResize);
}

void TGIFImage::SetHeight(int)
{
    throw EInvalidGraphicOperation(messages::CannotResize);
}

void TGIFImage::changed()
{
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------------------
// Conversion

std::unique_ptr<MemoryStream> ConvertToIndexedDib(const TBitmap& bitmap, int targetBits,
                                                  ColourMappingMethod method)
{
    // 1. A bitmap without pixels cannot be read.
    if (bitmap.Empty())
        throw EInvalidGraphic(messages::InvalidBitmap);
    if (targetBits != 8 || (method != ColourMappingMethod::ByFrequency &&
                            method != ColourMappingMethod::GreyRamp))
        throw EInvalidGraphicOperation(messages::EncodeError);

    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const std::size_t rows24Size = RowStride(width, 24) * std::size_t(height);
    const std::size_t rows8Size = RowStride(width, 8) * std::size_t(height);

    // 2. The result with its headers; its colour table and index rows are filled in place.
    IndexedDib result = newIndexedDib(width, height);
    uint8_t* palette = result.palette;
    uint8_t* rows8 = result.rows8;

    // 3. A 24-bit bitmap is reduced straight from its own rows. Every other layout is
    //    first read into a 24-bit work image, and its indices are written over the work
    //    rows, so the picture is never held twice at full depth. The read fills every
    //    pixel byte of every row, so only the fill bytes at the row ends are cleared
    //    instead of the whole block.
    if (bitmap.pixelFormat() == PixelFormat::Rgb24 && method == ColourMappingMethod::ByFrequency) {
        ReduceRowsByFrequency(rowsOfRgb24(bitmap), palette, rows8, 256, 0xFF, 0xFF, 0xFF);
    } else {
        const BitmapInfoHeader workHeader = bmpInfoHeader(width, height, 24);
        std::unique_ptr<uint8_t[]> work(new uint8_t[rows24Size]);
        const std::size_t stride24 = RowStride(width, 24);
        const std::size_t pixelBytes = 3 * std::size_t(width);
        for (int y = 0; y < height; ++y)
            std::memset(work.get() + std::size_t(y) * stride24 + pixelBytes, 0, stride24 - pixelBytes);
        bitmap.readRows24(work.get());
        if (method == ColourMappingMethod::GreyRamp)
            reduceToGreyRamp(workHeader, palette, work.get());
        else
            ReduceByFrequency(workHeader, palette, work.get(), work.get(), 256, 0xFF, 0xFF, 0xFF);
        std::memcpy(rows8, work.get(), rows8Size);
    }

    return std::move(result.stream);
}

int ColourBitsFor(int32_t used)
{
    int bits = 1;
    while ((1 << bits) < used)
        ++bits;
    return bits;
}

void FillColourTableFromQuads(GifColourTable& table, const uint8_t* quads, int32_t count)
{
    table = GifColourTable{};
    table.Used = std::clamp<int32_t>(count, 0, 256);
    for (int32_t i = 0; i < table.Used; ++i) {
        table.Entries[3 * i] = quads[4 * i + 2];
        table.Entries[3 * i + 1] = quads[4 * i + 1];
        table.Entries[3 * i + 2] = quads[4 * i];
    }
}

} // namespace vizode::gif
