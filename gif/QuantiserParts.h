#pragma once
// The pieces the quantiser's files share: reading 24-bit pixels and walking their runs,
// the memo of recent colours, the channel masks and the order in which they lose bits,
// and the histogram's own lookups. Only the quantiser's files include it.

#include "Quantiser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vizode::gif::quantiser {


// A pixel as one number: blue in the low byte, then green, then red, the byte order
// of a 24-bit DIB pixel.
inline uint32_t rawPixel(const uint8_t* pixel)
{
    return pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16);
}

// The same for a pixel that has another pixel after it in its row, read as one word.
inline uint32_t rawPixelFollowed(const uint8_t* pixel)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, pixel, 4);
        return word & 0x00FFFFFFu;
    } else {
        return rawPixel(pixel);
    }
}

inline uint32_t maskKey(const ColourHistogram& histogram)
{
    return histogram.MaskBlue | (uint32_t{histogram.MaskGreen} << 8)
        | (uint32_t{histogram.MaskRed} << 16);
}

inline uint32_t entryKey(const HistogramEntry& entry)
{
    return entry.Blue | (uint32_t{entry.Green} << 8) | (uint32_t{entry.Red} << 16);
}

inline uint16_t slotOf(uint32_t key)
{
    return HashColour(static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                      static_cast<uint8_t>(key));
}

// Index of the entry of key, adding it when it is new; -1 when it is new and the

// Index of the entry of key, adding it when it is new; -1 when it is new and the
// histogram is full.
int findOrAddEntry(ColourHistogram& histogram, uint32_t key);
// Index of the entry of key, or -1 when the histogram does not hold it.
int findEntry(const ColourHistogram& histogram, uint32_t key);

inline PixelRows24 rowsOf(const BitmapInfoHeader& header, const uint8_t* rows24)
{
    PixelRows24 rows;
    rows.first = rows24;
    rows.step = static_cast<std::ptrdiff_t>(RowStride(header.biWidth, 24));
    rows.width = header.biWidth > 0 && header.biHeight > 0 ? header.biWidth : 0;
    rows.height = header.biWidth > 0 && header.biHeight > 0 ? header.biHeight : 0;
    return rows;
}

// End of the run of pixel that goes on at least up to `from`, in a row of width
// pixels. Eight pixels (24 bytes) are compared at a time with the colour repeated;
// the first differing byte tells where the run ends.
[[gnu::always_inline]] inline std::size_t runEnd(const uint8_t* row, std::size_t from, std::size_t width,
                                                 uint32_t pixel)
{
    std::size_t end = from;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t colour = pixel;
        const uint64_t pattern0 = colour | (colour << 24) | (colour << 48);
        const uint64_t pattern1 = (colour >> 16) | (colour << 8) | (colour << 32) | (colour << 56);
        const uint64_t pattern2 = (colour >> 8) | (colour << 16) | (colour << 40);
        while (end + 8 <= width) {
            uint64_t words[3];
            std::memcpy(words, row + 3 * end, 24);
            const uint64_t differ0 = words[0] ^ pattern0;
            const uint64_t differ1 = words[1] ^ pattern1;
            const uint64_t differ2 = words[2] ^ pattern2;
            if ((differ0 | differ1 | differ2) != 0) {
                const int firstByte = differ0 != 0 ? std::countr_zero(differ0) / 8
                    : differ1 != 0                 ? 8 + std::countr_zero(differ1) / 8
                                                   : 16 + std::countr_zero(differ2) / 8;
                return end + static_cast<std::size_t>(firstByte / 3);
            }
            end += 8;
        }
    }
    while (end < width && rawPixel(row + 3 * end) == pixel)
        ++end;
    return end;
}

// Calls visit(pixel, row, x, count) for every run of equal pixels of each row, in
// memory order (bottom row of the picture first), until visit returns false.
// Neighbouring pixels mostly share their colour (a chart is long runs of one
// colour), so runs are measured eight pixels at a time and whoever visits them does
// its work once per run instead of once per pixel. A run is visited before any
// pixel after it has been changed, and visitors write only at or before the run's
// own input bytes, so the output may overwrite the input.
template <class Visit>
bool forEachRun(const PixelRows24& rows24, Visit&& visit)
{
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows24.height); ++y) {
        const uint8_t* row = rows24.row(y);
        std::size_t x = 0;
        // All but the last pixel of a row are read as four bytes, the fourth being
        // the next pixel's first: one load instead of three.
        while (x + 1 < width) {
            const uint32_t pixel = rawPixelFollowed(row + 3 * x);
            std::size_t end = x + 1;
            if (end + 1 < width ? rawPixelFollowed(row + 3 * end) == pixel : rawPixel(row + 3 * end) == pixel)
                end = runEnd(row, end + 1, width, pixel);
            if (!visit(pixel, y, x, end - x))
                return false;
            x = end;
        }
        if (x < width && !visit(rawPixel(row + 3 * x), y, x, std::size_t{1}))
            return false;
    }
    return true;
}

// A small direct-mapped memo of pixel -> entry (or palette index) in front of the
// histogram's probing: a picture's few frequent colours then cost one compare.
class ColourMemo {
public:
    ColourMemo() { std::fill(std::begin(m_pixels), std::end(m_pixels), NoPixel); }

    // The remembered value of pixel, or -1.
    int find(uint32_t pixel) const
    {
        const uint32_t slot = slotOf(pixel);
        return m_pixels[slot] == pixel ? m_values[slot] : -1;
    }
    void remember(uint32_t pixel, int value)
    {
        const uint32_t slot = slotOf(pixel);
        m_pixels[slot] = pixel;
        m_values[slot] = static_cast<uint16_t>(value);
    }

private:
    static constexpr uint32_t NoPixel = 0xFFFFFFFF; // pixels have 24 bits
    static uint32_t slotOf(uint32_t pixel) { return (pixel * 2654435761u) >> 24; }

    uint32_t m_pixels[256];
    uint16_t m_values[256];
};

// Writes count copies of value; short runs are the common case.
inline void fillIndices(uint8_t* target, uint8_t value, std::size_t count)
{
    if (count <= 16) {
        for (std::size_t i = 0; i < count; ++i)
            target[i] = value;
    } else {
        std::memset(target, value, count);
    }
}

// Calls visit(pixel bytes, row, x) for every pixel in memory order. For pictures of many
// colours, where runs are short and measuring them costs more than it saves.
template <class Visit>
void forEachPixel(const PixelRows24& rows24, Visit&& visit)
{
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows24.height); ++y) {
        const uint8_t* row = rows24.row(y);
        for (std::size_t x = 0; x < width; ++x)
            visit(row + 3 * x, y, x);
    }
}

// ---------------------------------------------------------------------------------
// Channel masks and the order in which they lose bits.
struct Masks {
    uint8_t red = 0xFF;
    uint8_t green = 0xFF;
    uint8_t blue = 0xFF;
};

// One more low bit dropped. From three equal masks this drops blue's bit first, then
// red's, then green's, and repeats.
inline Masks coarser(Masks masks)
{
    if (masks.green > masks.red)
        masks.green = static_cast<uint8_t>(masks.green << 1);
    else if (masks.red > masks.blue)
        masks.red = static_cast<uint8_t>(masks.red << 1);
    else
        masks.blue = static_cast<uint8_t>(masks.blue << 1);
    return masks;
}

// A mask that keeps the top bits of a channel (0xFF shifted left): every coarser
// mask then keeps a subset of its bits, so colours that are equal under one mask
// stay equal under every later one.
inline bool keepsTopBits(uint8_t mask)
{
    const unsigned dropped = static_cast<uint8_t>(~mask);
    return (dropped & (dropped + 1)) == 0;
}

// The kept bits of a colour under top-bit masks, packed into one small number, so

// Counts the masked colours of all pixels into the histogram (reset by the caller);
// false as soon as a colour beyond its capacity is met.
bool countColours(ColourHistogram& histogram, const PixelRows24& rows24);
// Writes each pixel's palette index to rows8 (bottom-up 8-bit DIB rows).
void mapToPalette(const ColourHistogram& histogram, const PixelRows24& rows24, uint8_t* rows8);

} // namespace vizode::gif::quantiser
