// The frequency histogram: its table of colours, counting the pixels into it and
// mapping them to palette indices through it.

#include "QuantiserParts.h"

namespace vizode::gif {

using namespace quantiser;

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

namespace quantiser {

int findOrAddEntry(ColourHistogram& histogram, uint32_t key)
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

int findEntry(const ColourHistogram& histogram, uint32_t key)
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

bool countColours(ColourHistogram& histogram, const PixelRows24& rows24)
{
    const uint32_t mask = maskKey(histogram);
    ColourMemo memo; // entries never move while counting
    return forEachRun(rows24, [&](uint32_t pixel, std::size_t, std::size_t, std::size_t run) {
        int entry = memo.find(pixel);
        if (entry < 0) {
            entry = findOrAddEntry(histogram, pixel & mask);
            if (entry < 0)
                return false; // a colour beyond the capacity
            memo.remember(pixel, entry);
        }
        histogram.Entries[entry].PixelCount += static_cast<int32_t>(run);
        return true;
    });
}

void mapToPalette(const ColourHistogram& histogram, const PixelRows24& rows24, uint8_t* rows8)
{
    // Output index x of row y lies before input byte 3x of row y (8-bit rows are never
    // longer than 24-bit ones) and a run's indices are written only after its pixels
    // have been read, so writing over the input never destroys a pixel still to come.
    const uint32_t mask = maskKey(histogram);
    const std::size_t stride8 = RowStride(rows24.width, 8);
    ColourMemo memo;
    forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run) {
        int index = memo.find(pixel);
        if (index < 0) {
            const int entry = findEntry(histogram, pixel & mask);
            index = entry >= 0 ? histogram.Entries[entry].PaletteIndex : 0;
            memo.remember(pixel, index);
        }
        fillIndices(rows8 + stride8 * y + x, static_cast<uint8_t>(index), run);
        return true;
    });
}

} // namespace quantiser

bool CountColours(ColourHistogram& histogram, const BitmapInfoHeader& header, const uint8_t* rows24)
{
    return countColours(histogram, rowsOf(header, rows24));
}
void MapToPalette(const ColourHistogram& histogram, const BitmapInfoHeader& header,
                  const uint8_t* rows24, uint8_t* rows8)
{
    mapToPalette(histogram, rowsOf(header, rows24), rows8);
}

} // namespace vizode::gif
