#pragma once
// The small bitmap model the GIF path reads pictures from. Standard library only.

#include "Dib.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vizode::gif {

// A colour as the rest of the program stores it: red in the low byte, then green, then
// blue. The value clNone (0x1FFFFFFF) means "no colour".
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;

constexpr TColor RGB(uint8_t red, uint8_t green, uint8_t blue)
{
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr uint8_t GetRValue(TColor colour) { return uint8_t(colour); }
constexpr uint8_t GetGValue(TColor colour) { return uint8_t(colour >> 8); }
constexpr uint8_t GetBValue(TColor colour) { return uint8_t(colour >> 16); }

// Pixel layouts a bitmap can have. The indexed ones pack pixels like a BMP file (1 bit:
// most significant bit first, 4 bits: high nibble first); Rgb24 stores blue, green, red;
// Rgb32 stores blue, green, red and an unused byte, which is how a screen copy arrives.
enum class PixelFormat : uint8_t { Indexed1, Indexed4, Indexed8, Rgb24, Rgb32 };

int BitsPerPixel(PixelFormat format);
bool IsIndexed(PixelFormat format);

// TBitmap: width, height, pixel layout, rows (top row first, each RowStride bytes long)
// and, for the indexed layouts, a colour table. Copies share their pixel storage until
// one of them changes a pixel (copy on write), as the platform bitmap does.
//
// It deliberately knows nothing about drawing or screens; the caller fills it from
// whatever picture it has. A colour table may be shorter than 2^bits entries: the
// missing entries read as black.
class TBitmap {
public:
    // An empty bitmap in the screen's layout (32 bits per pixel).
    TBitmap();
    TBitmap(int width, int height, PixelFormat format);

    int Width() const { return m_storage->width; }
    int Height() const { return m_storage->height; }
    bool Empty() const { return Width() == 0 || Height() == 0; }
    PixelFormat pixelFormat() const { return m_storage->format; }
    int bitsPerPixel() const { return BitsPerPixel(pixelFormat()); }

    // Giving a new width or height keeps the layout and the pixels that still fit; new
    // pixels are black (index 0 for indexed layouts).
    void SetWidth(int width);
    void SetHeight(int height);
    void setSize(int width, int height);
    void setPixelFormat(PixelFormat format);

    // The colour table of an indexed layout, at most 2^bits entries (extra ones are
    // dropped). Ignored by the direct-colour layouts.
    const std::vector<TColor>& palette() const;
    void setPalette(std::vector<TColor> colours);
    // The colour table as it is written into a BMP file: exactly 2^bits entries, the
    // entries the table lacks filled with black. Empty for direct-colour layouts.
    std::vector<TColor> fullPalette() const;

    std::size_t bytesPerLine() const { return RowStride(Width(), bitsPerPixel()); }
    // Row y counted from the top. The writable form detaches shared storage first.
    const uint8_t* scanLine(int y) const;
    uint8_t* scanLine(int y);

    // The colour of a pixel, through the colour table for indexed layouts.
    TColor pixel(int x, int y) const;
    // Direct-colour layouts store the colour; indexed layouts store the palette index
    // of the first entry with that colour, or 0 when the table has none.
    void setPixel(int x, int y, TColor colour);
    // Indexed layouts only: the palette index of a pixel.
    uint8_t pixelIndex(int x, int y) const;
    void setPixelIndex(int x, int y, uint8_t index);
    void fill(TColor colour);

    // A monochrome bitmap has one bit per pixel. Turning a colour bitmap monochrome
    // follows the display rule: pixels of the background colour (white) become white,
    // every other pixel black. Turning it off keeps the pixels as they are.
    bool Monochrome() const { return pixelFormat() == PixelFormat::Indexed1; }
    void SetMonochrome(bool monochrome);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    // The transparent colour: the one set, or else the colour of the bottom-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor colour) { m_transparentColor = colour; }

    // Copies another bitmap; the pixel storage is shared until either side changes it.
    void Assign(const TBitmap& source);

    // Reads the whole picture as 24-bit rows, bottom row first, blue, green, red per pixel,
    // each row RowStride(width, 24) bytes long; the fill bytes are left as they are.
    // target must hold RowStride(width, 24) x height bytes.
    void readRows24(uint8_t* target) const;

    // Writes the bitmap as a BMP file image (file header, info header, colour table,
    // rows bottom-up). Indexed layouts get a colour table of exactly 2^bits entries.
    void SaveToStream(MemoryStream& stream) const;

    // True when both bitmaps use the same pixel storage (for tests of the sharing).
    bool sharesStorageWith(const TBitmap& other) const;

private:
    struct Storage {
        int width = 0;
        int height = 0;
        PixelFormat format = PixelFormat::Rgb32;
        std::vector<uint8_t> rows;
        std::vector<TColor> palette;
    };

    void detach();
    // Gives the bitmap a new size and layout, keeping the pixels that still fit.
    void reshape(int width, int height, PixelFormat format);

    std::shared_ptr<Storage> m_storage;
    bool m_transparent = false;
    TColor m_transparentColor = clNone;
};

} // namespace vizode::gif
