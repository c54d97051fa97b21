// Choosing the palette from the histogram: the most frequent colours keep their
// colour, every other colour takes the nearest palette colour.

#include "Quantiser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <numeric>

namespace vizode::gif {

// Gives every entry that still has a count the index of its nearest palette colour
// (256 places, channels given apart; places beyond the last hold a colour far outside
// the RGB cube). A distance is at most 3 x 1255^2, below 2^23, so distance << 8 | index
// fits in 31 bits, and the smallest such key is the nearest colour with the lowest
// index among equals: one minimum over 256 keys, no second look for the index.
void giveNearestPlaces(HistogramEntry* entries, int count, const int16_t* paletteRed, const int16_t* paletteGreen,
                       const int16_t* paletteBlue)
{
    for (int e = 0; e < count; ++e) {
        HistogramEntry& entry = entries[e];
        if (entry.PixelCount == 0)
            continue;
        const int16_t red = entry.Red, green = entry.Green, blue = entry.Blue;
        int32_t best = INT32_MAX;
        for (int32_t j = 0; j < 256; ++j) {
            const int16_t dr = static_cast<int16_t>(red - paletteRed[j]);
            const int16_t dg = static_cast<int16_t>(green - paletteGreen[j]);
            const int16_t db = static_cast<int16_t>(blue - paletteBlue[j]);
            const int32_t distance = int32_t{dr} * dr + int32_t{dg} * dg + int32_t{db} * db;
            best = std::min(best, (distance << 8) | j);
        }
        entry.PaletteIndex = static_cast<uint8_t>(best & 0xFF);
    }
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

    // Places beyond the last one hold a colour far outside the RGB cube, so that
    // the nearest-colour search below can run over all 256 without ever picking
    // them. Differences stay within 16 bits (at most 1255), which lets the search
    // use 16-bit multiplies that widen into 32-bit sums.
    constexpr int16_t Outside = 1000;
    std::array<int16_t, 256> paletteRed, paletteGreen, paletteBlue;
    paletteRed.fill(Outside);
    paletteGreen.fill(Outside);
    paletteBlue.fill(Outside);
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
    if (places == 0) {
        for (int e = 0; e < count; ++e)
            if (histogram.Entries[e].PixelCount != 0)
                histogram.Entries[e].PaletteIndex = 0; // no colour wanted: the search never leaves index 0
        return;
    }
    giveNearestPlaces(histogram.Entries, count, paletteRed.data(), paletteGreen.data(), paletteBlue.data());
}

} // namespace vizode::gif
