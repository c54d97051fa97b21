#include "Quantiser.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

namespace vizode::gif {

namespace {

// A masked colour as one number: blue in the low byte, then green, then red, the
// byte order of a 24-bit DIB pixel.
inline uint32_t pixelKey(const uint8_t* pixel, uint32_t mask)
{
    return (pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16)) & mask;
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
// histogram is full.
int findOrAdd(ColourHistogram& histogram, uint32_t key)
{
    uint32_t slot = slotOf(key);
    for (;;) {
        const uint16_t index = histogram.HashSlots[slot];
        if (index == HistogramEmptySlot)
            break;
        if (entryKey(histogram.Entries[index]) == key)
            return index;
        slot = slot + 1 == HistogramSlotCount ? 0 : slot + 1;
    }
    if (histogram.EntryCount == HistogramCapacity)
        return -1;
    const int index = histogram.EntryCount++;
    HistogramEntry& entry = histogram.Entries[index];
    entry.Blue = static_cast<uint8_t>(key);
    entry.Green = static_cast<uint8_t>(key >> 8);
    entry.Red = static_cast<uint8_t>(key >> 16);
    entry.PixelCount = 0; // the caller adds the pixels
    entry.PaletteIndex = 0;
    histogram.HashSlots[slot] = static_cast<uint16_t>(index);
    return index;
}

// Index of the entry of key, or -1 when the histogram does not hold it.
int find(const ColourHistogram& histogram, uint32_t key)
{
    uint32_t slot = slotOf(key);
    for (;;) {
        const uint16_t index = histogram.HashSlots[slot];
        if (index == HistogramEmptySlot)
            return -1;
        if (entryKey(histogram.Entries[index]) == key)
            return index;
        slot = slot + 1 == HistogramSlotCount ? 0 : slot + 1;
    }
}

bool hasPixels(const BitmapInfoHeader& header)
{
    return header.biWidth > 0 && header.biHeight > 0;
}

} // namespace

void ColourHistogram::reset(uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue)
{
    MaskRed = maskRed;
    MaskGreen = maskGreen;
    MaskBlue = maskBlue;
    EntryCount = 0;
    std::fill(std::begin(HashSlots), std::end(HashSlots), HistogramEmptySlot);
}

uint16_t HashColour(uint8_t red, uint8_t green, uint8_t blue)
{
    // The largest product, 510 cubed, fits easily in 32 bits.
    const uint32_t product = (uint32_t{red} + green) * (uint32_t{green} + blue) * (uint32_t{blue} + red);
    return static_cast<uint16_t>(product % HistogramSlotCount);
}

bool CountColours(ColourHistogram& histogram, const BitmapInfoHeader& header, const uint8_t* rows24)
{
    if (!hasPixels(header))
        return true;
    const std::size_t width = static_cast<std::size_t>(header.biWidth);
    const std::size_t stride = RowStride(header.biWidth, 24);
    const uint32_t mask = maskKey(histogram);

    // Neighbouring pixels mostly share their colour (charts are long runs of one
    // colour), so a run is counted in one go and the hash is consulted once per run.
    uint32_t runKey = 0;
    int runEntry = -1;
    int32_t runCount = 0;
    for (int y = 0; y < header.biHeight; ++y) {
        const uint8_t* pixel = rows24 + stride * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < width; ++x, pixel += 3) {
            const uint32_t key = pixelKey(pixel, mask);
            if (key == runKey && runEntry >= 0) {
                ++runCount;
                continue;
            }
            if (runEntry >= 0)
                histogram.Entries[runEntry].PixelCount += runCount;
            runEntry = findOrAdd(histogram, key);
            if (runEntry < 0)
                return false;
            runKey = key;
            runCount = 1;
        }
    }
    if (runEntry >= 0)
        histogram.Entries[runEntry].PixelCount += runCount;
    return true;
}

void ChoosePaletteByFrequency(ColourHistogram& histogram, uint8_t* palette, int coloursWanted)
{
    const int wanted = std::clamp(coloursWanted, 0, 256);
    const int count = histogram.EntryCount;
    const int places = std::min(wanted, count);

    // The winners of "largest count, the first met among equals", taken one after
    // the other, are the entries in order of decreasing count and then increasing
    // index; a partial sort finds them without rescanning the histogram per place.
    std::array<uint16_t, HistogramCapacity> order;
    std::iota(order.begin(), order.begin() + count, uint16_t{0});
    const HistogramEntry* entries = histogram.Entries;
    std::partial_sort(order.begin(), order.begin() + places, order.begin() + count,
                      [entries](uint16_t a, uint16_t b) {
                          return entries[a].PixelCount > entries[b].PixelCount
                              || (entries[a].PixelCount == entries[b].PixelCount && a < b);
                      });

    std::array<int32_t, 256> paletteRed{}, paletteGreen{}, paletteBlue{};
    for (int i = 0; i < places; ++i) {
        HistogramEntry& winner = histogram.Entries[order[static_cast<std::size_t>(i)]];
        winner.PaletteIndex = static_cast<uint8_t>(i);
        winner.PixelCount = 0;
        palette[4 * i + 0] = winner.Blue;
        palette[4 * i + 1] = winner.Green;
        palette[4 * i + 2] = winner.Red;
        palette[4 * i + 3] = 0;
        paletteRed[static_cast<std::size_t>(i)] = winner.Red;
        paletteGreen[static_cast<std::size_t>(i)] = winner.Green;
        paletteBlue[static_cast<std::size_t>(i)] = winner.Blue;
    }
    for (int i = places; i < 256; ++i) {
        palette[4 * i + 0] = 128;
        palette[4 * i + 1] = 128;
        palette[4 * i + 2] = 128;
        palette[4 * i + 3] = 0;
    }

    // Colours without a place take the nearest palette colour; the lowest index wins
    // a tie. Only entries that got no place still have a count.
    std::array<int32_t, 256> distance{};
    for (int e = 0; e < count; ++e) {
        HistogramEntry& entry = histogram.Entries[e];
        if (entry.PixelCount == 0)
            continue;
        const int32_t red = entry.Red, green = entry.Green, blue = entry.Blue;
        int32_t best = 3 * 256 * 256; // more than any real distance
        for (int j = 0; j < places; ++j) {
            const int32_t dr = red - paletteRed[static_cast<std::size_t>(j)];
            const int32_t dg = green - paletteGreen[static_cast<std::size_t>(j)];
            const int32_t db = blue - paletteBlue[static_cast<std::size_t>(j)];
            distance[static_cast<std::size_t>(j)] = dr * dr + dg * dg + db * db;
        }
        for (int j = 0; j < places; ++j)
            best = std::min(best, distance[static_cast<std::size_t>(j)]);
        int bestIndex = 0;
        for (int j = 0; j < places; ++j)
            if (distance[static_cast<std::size_t>(j)] == best) {
                bestIndex = j;
                break;
            }
        entry.PaletteIndex = static_cast<uint8_t>(bestIndex);
    }
}

void MapToPalette(const ColourHistogram& histogram, const BitmapInfoHeader& header,
                  const uint8_t* rows24, uint8_t* rows8)
{
    if (!hasPixels(header))
        return;
    const std::size_t width = static_cast<std::size_t>(header.biWidth);
    const std::size_t stride24 = RowStride(header.biWidth, 24);
    const std::size_t stride8 = RowStride(header.biWidth, 8);
    const uint32_t mask = maskKey(histogram);

    // Output index x of row y lies at or before input byte 3x of row y (rows8 rows
    // are never longer than rows24 rows), and each pixel is read before its index is
    // written, so writing over the input never destroys a pixel still to be read.
    uint32_t runKey = 0;
    uint8_t runIndex = 0;
    bool haveRun = false;
    for (int y = 0; y < header.biHeight; ++y) {
        const uint8_t* pixel = rows24 + stride24 * static_cast<std::size_t>(y);
        uint8_t* index = rows8 + stride8 * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < width; ++x, pixel += 3) {
            const uint32_t key = pixelKey(pixel, mask);
            if (!haveRun || key != runKey) {
                const int entry = find(histogram, key);
                runIndex = entry >= 0 ? histogram.Entries[entry].PaletteIndex : 0;
                runKey = key;
                haveRun = true;
            }
            index[x] = runIndex;
        }
    }
}

void ReduceByFrequency(const BitmapInfoHeader& header, uint8_t* palette, const uint8_t* rows24,
                       uint8_t* rows8, int coloursWanted, uint8_t maskRed, uint8_t maskGreen,
                       uint8_t maskBlue)
{
    auto histogram = std::make_unique<ColourHistogram>();
    histogram->reset(maskRed, maskGreen, maskBlue);
    while (!CountColours(*histogram, header, rows24)) {
        // Too many colours: drop one more low bit and count again. From three equal
        // masks this drops blue's bit first, then red's, then green's, and repeats.
        uint8_t red = histogram->MaskRed, green = histogram->MaskGreen, blue = histogram->MaskBlue;
        if (green > red)
            green = static_cast<uint8_t>(green << 1);
        else if (red > blue)
            red = static_cast<uint8_t>(red << 1);
        else
            blue = static_cast<uint8_t>(blue << 1);
        histogram->reset(red, green, blue);
    }
    ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
    MapToPalette(*histogram, header, rows24, rows8);
}

} // namespace vizode::gif
