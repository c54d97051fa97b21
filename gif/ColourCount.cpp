#include "ColourCount.h"

namespace vizode::gif::quantiser {

// Counts the masked colours of all pixels into colours and records the runs; false
// when the picture has more colours than the table holds. A photograph is given up
// early: once it has more colours than the histogram holds and more than one colour
// for every eight pixels so far, it is far from fitting the table.
bool countExactColours(ExactColours& colours, uint32_t mask, const PixelRows24& rows24, RunRecord& record)
{
    ColourMemo memo; // numbers never change while counting
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    // The step per run is inlined into the walk: a call per run would cost as much as the step.
    return forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run)
                                  __attribute__((always_inline)) {
        int number = memo.find(pixel);
        if (number < 0) {
            number = colours.findOrAdd(pixel & mask);
            if (number < 0)
                return false;
            if (colours.size() > HistogramCapacity && 8 * std::size_t{colours.size()} > y * width + x)
                return false;
            memo.remember(pixel, number);
        }
        colours.add(static_cast<uint32_t>(number), run);
        record.add(number, x, run);
        return true;
    });
}

// The number of distinct colours among the counted ones under masks.
std::size_t distinctUnder(const ExactColours& colours, Masks masks)
{
    const uint32_t mask = masks.blue | (uint32_t{masks.green} << 8) | (uint32_t{masks.red} << 16);
    ExactColours masked;
    for (uint32_t number = 0; number < colours.size(); ++number)
        masked.findOrAdd(colours.colour(number) & mask);
    return masked.size();
}

// The histogram of the counted colours under masks (which must make them fit): the
// entries in order of first appearance with their counts, exactly as counting the
// pixels under those masks builds them, and the entry of each counted colour.
void histogramOf(const ExactColours& colours, Masks masks, ColourHistogram& histogram, std::vector<uint16_t>& entryOf)
{
    histogram.reset(masks.red, masks.green, masks.blue);
    const uint32_t mask = maskKey(histogram);
    entryOf.resize(colours.size());
    for (uint32_t number = 0; number < colours.size(); ++number) {
        const int entry = findOrAddEntry(histogram, colours.colour(number) & mask);
        histogram.Entries[entry].PixelCount += static_cast<int32_t>(colours.count(number));
        entryOf[number] = static_cast<uint16_t>(entry);
    }
}

} // namespace vizode::gif::quantiser
