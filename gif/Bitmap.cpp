/*
 * Holds a picture's pixel rows, format, size and palette in a reference-counted storage that
 * several bitmaps can share. Assign only takes another reference; code about to change pixels or
 * palette goes through detach, which copies the storage first if it has other holders. Single
 * pixels pass from pixel and setPixel through scanLine to the packed-bit helpers. A new size or
 * format is built by reshape in a fresh storage that then replaces the old one. Rows lie top-down
 * in memory and are turned bottom-up by readRows24 and SaveToStream.
 */
#include "Bitmap.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace vizode::gif {

namespace {

// The leftmost pixel sits in the highest bits of its byte. With 1 bit per pixel, x = 10 reads byte
// 1 shifted right by 5; with 4 bits, x = 5 reads the low half of byte 2. x is not checked here, so
// callers must do that first.
uint8_t readPacked(const uint8_t* row, int x, int bits)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// Changes only the bits of pixel x and keeps its neighbours in the same byte. An index too large
// for the format loses its high bits: 5 written at 1 bit per pixel becomes 1.
void writePacked(uint8_t* row, int x, int bits, uint8_t index)
{
    switch (bits) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (index & 1) ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    default:
        row[x] = index;
        break;
    }
}

// Zero is allowed and gives a bitmap without pixels. The test has to come before the sizes are
// converted to std::size_t, where a negative one would turn into a huge allocation.
void checkSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("bitmap size must not be negative: " + std::to_string(width) +
                                    " x " + std::to_string(height));
}

} // namespace

int BitsPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Indexed1:
        return 1;
    case PixelFormat::Indexed4:
        return 4;
    case PixelFormat::Indexed8:
        return 8;
    case PixelFormat::Rgb24:
        return 24;
    case PixelFormat::Rgb32:
        return 32;
    }
    return 32;
}

bool IsIndexed(PixelFormat format)
{
    return BitsPerPixel(format) <= 8;
}

TBitmap::TBitmap() : m_storage(std::make_shared<Storage>()) {}

TBitmap::TBitmap(int width, int height, PixelFormat format) : TBitmap()
{
    // The format must be in place before setSize, because setSize reshapes to whatever
    // pixelFormat() reports.
    m_storage->format = format;
    setSize(width, height);
}

void TBitmap::SetWidth(int width)
{
    setSize(width, Height());
}

void TBitmap::SetHeight(int height)
{
    setSize(Width(), height);
}

void TBitmap::setSize(int width, int height)
{
    checkSize(width, height);
    // An unchanged size leaves the storage alone, so a shared one stays shared.
    if (width != Width() || height != Height())
        reshape(width, height, pixelFormat());
}

void TBitmap::setPixelFormat(PixelFormat format)
{
    if (format != pixelFormat())
        reshape(Width(), Height(), format);
}

const std::vector<TColor>& TBitmap::palette() const
{
    return m_storage->palette;
}

void TBitmap::setPalette(std::vector<TColor> colours)
{
    // Detaching first keeps the new palette from showing up in other bitmaps that share this
    // storage.
    detach();
    // The limit is 2, 16 or 256 colours, and 0 for direct colour, where the whole list is dropped.
    // Twenty colours given to a 4-bit bitmap lose their last four; a shorter list is stored as it
    // is.
    const std::size_t limit = IsIndexed(pixelFormat()) ? (std::size_t(1) << bitsPerPixel()) : 0;
    if (colours.size() > limit)
        colours.resize(limit);
    m_storage->palette = std::move(colours);
}

// Pads the palette with black to the format's full 2, 16 or 256 entries, so that an index read
// from a row can be looked up without a range check.
std::vector<TColor> TBitmap::fullPalette() const
{
    if (!IsIndexed(pixelFormat()))
        return {};
    std::vector<TColor> colours = palette();
    colours.resize(std::size_t(1) << bitsPerPixel(), clBlack);
    return colours;
}

const uint8_t* TBitmap::scanLine(int y) const
{
    if (y < 0 || y >= Height())
        throw std::out_of_range("scan line " + std::to_string(y) + " outside the bitmap");
    return m_storage->rows.data() + std::size_t(y) * bytesPerLine();
}

uint8_t* TBitmap::scanLine(int y)
{
    if (y < 0 || y >= Height())
        throw std::out_of_range("scan line " + std::to_string(y) + " outside the bitmap");
    // Must come before the address is taken, or the caller would write into rows other bitmaps
    // still show. The pointer is good only for immediate use: if this bitmap is assigned to
    // another afterwards, writes through the old pointer reach both.
    detach();
    return m_storage->rows.data() + std::size_t(y) * bytesPerLine();
}

TColor TBitmap::pixel(int x, int y) const
{
    if (x < 0 || x >= Width())
        throw std::out_of_range("pixel " + std::to_string(x) + " outside the bitmap");
    const uint8_t* row = scanLine(y);
    switch (pixelFormat()) {
    case PixelFormat::Rgb24:
        return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case PixelFormat::Rgb32:
        return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: {
        const uint8_t index = readPacked(row, x, bitsPerPixel());
        const auto& colours = palette();
        // An index past the end of a short palette reads as black, which agrees with fullPalette.
        return index < colours.size() ? colours[index] : clBlack;
    }
    }
}

void TBitmap::setPixel(int x, int y, TColor colour)
{
    if (x < 0 || x >= Width())
        throw std::out_of_range("pixel " + std::to_string(x) + " outside the bitmap");
    // This call may detach, so it comes before palette() is read below; the reference then belongs
    // to the storage being written.
    uint8_t* row = scanLine(y);
    switch (pixelFormat()) {
    case PixelFormat::Rgb24:
        row[3 * x] = GetBValue(colour);
        row[3 * x + 1] = GetGValue(colour);
        row[3 * x + 2] = GetRValue(colour);
        break;
    case PixelFormat::Rgb32:
        row[4 * x] = GetBValue(colour);
        row[4 * x + 1] = GetGValue(colour);
        row[4 * x + 2] = GetRValue(colour);
        row[4 * x + 3] = 0;
        break;
    default: {
        const auto& colours = palette();
        // Only an exact match counts, and the first one wins; there is no search for the nearest
        // colour. With a black and white palette, red is stored as index 0.
        const auto found = std::find(colours.begin(), colours.end(), colour & 0xFFFFFF);
        const uint8_t index = found == colours.end() ? 0 : uint8_t(found - colours.begin());
        writePacked(row, x, bitsPerPixel(), index);
        break;
    }
    }
}

uint8_t TBitmap::pixelIndex(int x, int y) const
{
    if (!IsIndexed(pixelFormat()))
        throw std::logic_error("a direct-colour bitmap has no palette indices");
    if (x < 0 || x >= Width())
        throw std::out_of_range("pixel " + std::to_string(x) + " outside the bitmap");
    return readPacked(scanLine(y), x, bitsPerPixel());
}

void TBitmap::setPixelIndex(int x, int y, uint8_t index)
{
    if (!IsIndexed(pixelFormat()))
        throw std::logic_error("a direct-colour bitmap has no palette indices");
    if (x < 0 || x >= Width())
        throw std::out_of_range("pixel " + std::to_string(x) + " outside the bitmap");
    writePacked(scanLine(y), x, bitsPerPixel(), index);
}

void TBitmap::fill(TColor colour)
{
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            setPixel(x, y, colour);
}

// Only pure white becomes index 1, so even RGB(254, 254, 254) turns black. Passing false changes
// nothing and does not bring colours back.
void TBitmap::SetMonochrome(bool monochrome)
{
    if (!monochrome || Monochrome())
        return;
    TBitmap converted(Width(), Height(), PixelFormat::Indexed1);
    converted.setPalette({clBlack, clWhite});
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            converted.setPixelIndex(x, y, (pixel(x, y) & 0xFFFFFF) == clWhite ? 1 : 0);
    // Replacing the pointer needs no detach: bitmaps that shared the old storage keep it with
    // their colours.
    m_storage = converted.m_storage;
}

TColor TBitmap::TransparentColor() const
{
    if (m_transparentColor != clNone)
        return m_transparentColor;
    // Without this test an empty bitmap would make pixel() throw.
    if (Empty())
        return clNone;
    // With no colour set, the bottom left pixel decides, and it is read anew at each call, so
    // drawing over that pixel changes the answer.
    return pixel(0, Height() - 1);
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    // No pixels are copied here. The transparency settings live outside the storage, so they are
    // copied separately and can differ between bitmaps that share pixels.
    m_storage = source.m_storage;
    m_transparent = source.m_transparent;
    m_transparentColor = source.m_transparentColor;
}

// target must have room for Height() rows of RowStride(width, 24) bytes. The top row goes last:
// with three rows, y = 0 lands in row 2. Padding bytes behind the pixels are not written, so they
// keep what the caller had there.
void TBitmap::readRows24(uint8_t* target) const
{
    const int width = Width();
    const std::size_t stride24 = RowStride(width, 24);
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* source = scanLine(y);
        uint8_t* out = target + std::size_t(Height() - 1 - y) * stride24;
        switch (pixelFormat()) {
        case PixelFormat::Rgb24:
            std::copy(source, source + 3 * std::size_t(width), out);
            break;
        case PixelFormat::Rgb32: {
            // Four bytes copied per pixel, the fourth landing where the next pixel
            // goes and overwritten by it: one load and one store per pixel instead
            // of three each. The last pixel is copied byte by byte, so nothing is
            // written past the row's pixels.
            int x = 0;
            for (; x + 1 < width; ++x)
                std::memcpy(out + 3 * std::size_t(x), source + 4 * std::size_t(x), 4);
            for (; x < width; ++x) {
                out[3 * x] = source[4 * x];
                out[3 * x + 1] = source[4 * x + 1];
                out[3 * x + 2] = source[4 * x + 2];
            }
            break;
        }
        default: {
            const std::vector<TColor> colours = fullPalette();
            for (int x = 0; x < width; ++x) {
                const TColor colour = colours[readPacked(source, x, bitsPerPixel())];
                out[3 * x] = GetBValue(colour);
                out[3 * x + 1] = GetGValue(colour);
                out[3 * x + 2] = GetRValue(colour);
            }
            break;
        }
        }
    }
}

void TBitmap::SaveToStream(MemoryStream& stream) const
{
    const std::vector<TColor> colours = fullPalette();
    const std::size_t stride = bytesPerLine();
    // The pixels start behind the headers and four bytes per palette entry: 1024 bytes for 8-bit
    // pixels, none for direct colour.
    const std::size_t pixelOffset = BmpHeadersSize + 4 * colours.size();
    const std::size_t fileSize = pixelOffset + stride * std::size_t(Height());

    uint8_t headers[BmpHeadersSize] = {};
    putBmpFileHeader(headers, fileSize, pixelOffset);
    putInfoHeader(headers + BmpFileHeaderSize, bmpInfoHeader(Width(), Height(), bitsPerPixel()));

    stream.reserve(stream.position() + fileSize);
    stream.write(headers, sizeof headers);
    for (TColor colour : colours) {
        const uint8_t quad[4] = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
        stream.write(quad, 4);
    }
    // BMP rows run bottom-up.
    for (int y = Height() - 1; y >= 0; --y)
        stream.write(scanLine(y), stride);
}

// Compares the storage itself, not the pixels: two equal pictures with separate storages give
// false.
bool TBitmap::sharesStorageWith(const TBitmap& other) const
{
    return m_storage == other.m_storage;
}

void TBitmap::detach()
{
    if (m_storage.use_count() > 1)
        m_storage = std::make_shared<Storage>(*m_storage);
}

void TBitmap::reshape(int width, int height, PixelFormat format)
{
    auto reshaped = std::make_shared<Storage>();
    reshaped->width = width;
    reshaped->height = height;
    reshaped->format = format;
    // Everything starts as zero, so pixels beyond the kept top left part are index 0 or black.
    reshaped->rows.assign(RowStride(width, BitsPerPixel(format)) * std::size_t(height), 0);
    if (IsIndexed(format)) {
        if (format == PixelFormat::Indexed1 && !IsIndexed(pixelFormat()))
            reshaped->palette = {clBlack, clWhite};
        else
            reshaped->palette = m_storage->palette;
        // Going from 8 to 4 bits keeps the first 16 colours; pixels whose colour is cut off end up
        // as index 0 through setPixel.
        reshaped->palette.resize(std::min(reshaped->palette.size(),
                                          std::size_t(1) << BitsPerPixel(format)));
    }

    // The new storage is written through a bitmap that is its only holder, so that
    // writing does not detach it.
    TBitmap target;
    target.m_storage = std::move(reshaped);
    const int keptWidth = std::min(width, Width());
    const int keptHeight = std::min(height, Height());
    const bool sameLayout = format == pixelFormat();
    for (int y = 0; y < keptHeight; ++y) {
        // Whole bytes can be copied as they are: 5 kept pixels at 24 bits are 15 bytes.
        if (sameLayout && bitsPerPixel() >= 8) {
            const std::size_t keptBytes = std::size_t(keptWidth) * std::size_t(bitsPerPixel() / 8);
            std::copy(scanLine(y), scanLine(y) + keptBytes, target.scanLine(y));
        } else if (sameLayout) {
            // Copying indices instead of colours keeps them exact even where the palette repeats a
            // colour or is too short for the index; a search by colour would merge such entries.
            for (int x = 0; x < keptWidth; ++x)
                target.setPixelIndex(x, y, pixelIndex(x, y));
        } else {
            for (int x = 0; x < keptWidth; ++x)
                target.setPixel(x, y, pixel(x, y));
        }
    }
    // The old storage is replaced last, because the loop above still reads from it. If an
    // allocation throws before this point, the bitmap is unchanged.
    m_storage = std::move(target.m_storage);
}

} // namespace vizode::gif
