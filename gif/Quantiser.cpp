// The whole reduction: one counting pass, the palette, and the indices handed over as
// runs or written as rows (the colour count in ColourCount, the photograph's record in
// PackedRecord, the histogram in ColourHistogram, the palette in PaletteChoice).

#include "Quantiser.h"

#include "ColourCount.h"
#include "PackedRecord.h"
#include "QuantiserParts.h"

#include <vector>

namespace vizode::gif {

using namespace quantiser;

void ReduceByFrequency(const BitmapInfoHeader& header, uint8_t* palette, const uint8_t* rows24,
                       uint8_t* rows8, int coloursWanted, uint8_t maskRed, uint8_t maskGreen,
                       uint8_t maskBlue)
{
    ReduceRowsByFrequency(rowsOf(header, rows24), palette, rows8, coloursWanted, maskRed, maskGreen, maskBlue);
}

void ReduceRowsByFrequency(const PixelRows24& rows24, uint8_t* palette, uint8_t* rows8, int coloursWanted,
                           uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue)
{
    IndexRuns unused;
    ReduceRowsToRuns(rows24, palette, coloursWanted, maskRed, maskGreen, maskBlue, unused, [rows8] { return rows8; },
                     false);
}

bool ReduceRowsToRuns(const PixelRows24& rows24, uint8_t* palette, int coloursWanted, uint8_t maskRed,
                      uint8_t maskGreen, uint8_t maskBlue, IndexRuns& runs, const std::function<uint8_t*()>& rowsWanted,
                      bool runsWanted, WorkArea* area)
{
    // The histogram (35 KB) comes from the work area like the other work memory.
    WorkVector<ColourHistogram> histogramStore(1, WorkAllocator<ColourHistogram>(area));
    ColourHistogram* const histogram = histogramStore.data();
    const Masks start{maskRed, maskGreen, maskBlue};
    {
        // One pass counts every distinct colour (up to what the table holds) and records
        // the runs, at a run per four pixels at most (a byte per pixel, no more than
        // the index rows it saves). Pictures with more colours than the histogram holds
        // find their masks from the colours counted, not by counting again.
        ExactColours colours(area);
        RunRecord record(rows24, 4, area);
        const uint32_t mask = maskBlue | (uint32_t{maskGreen} << 8) | (uint32_t{maskRed} << 16);
        if (countExactColours(colours, mask, rows24, record)) {
            Masks masks = start;
            if (colours.size() > HistogramCapacity) {
                do
                    masks = coarser(masks);
                while (distinctUnder(colours, masks) > HistogramCapacity);
            }
            std::vector<uint16_t> entryOf;
            histogramOf(colours, masks, *histogram, entryOf);
            ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
            std::vector<uint8_t> indexOf(colours.size());
            for (uint32_t number = 0; number < colours.size(); ++number)
                indexOf[number] = histogram->Entries[entryOf[number]].PaletteIndex;
            if (record.complete() && runsWanted) {
                record.handOver(std::move(indexOf), runs);
                return true;
            }
            uint8_t* rows8 = rowsWanted();
            if (record.complete()) {
                record.map(indexOf, rows24, rows8);
            } else {
                // Output index x of row y lies before input byte 3x of row y, and a run's
                // indices are written only after its pixels have been read.
                const std::size_t stride8 = RowStride(rows24.width, 8);
                ColourMemo memo;
                forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run) {
                    int index = memo.find(pixel);
                    if (index < 0) {
                        index = indexOf[static_cast<std::size_t>(colours.find(pixel & mask))];
                        memo.remember(pixel, index);
                    }
                    fillIndices(rows8 + stride8 * y + x, static_cast<uint8_t>(index), run);
                    return true;
                });
            }
            return false;
        }
    }

    // Far too many colours for the table (a photograph): drop one more low bit at a
    // time until they fit.
    if (keepsTopBits(maskRed) && keepsTopBits(maskGreen) && keepsTopBits(maskBlue)) {
        PackedRecord record(start, area);
        record.record(rows24);
        Masks fitting;
        if (record.findFittingMasks(fitting)) {
            histogram->reset(fitting.red, fitting.green, fitting.blue);
            if (record.fillHistogram(*histogram)) {
                ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
                const WorkVector<uint8_t> indexOf = record.paletteIndices(*histogram);
                uint8_t* const rows8 = rowsWanted();
                const std::size_t stride8 = RowStride(rows24.width, 8);
                const PackedColour& packing = record.fittingPacking();
                forEachPixel(rows24, [&](const uint8_t* pixel, std::size_t y, std::size_t x) {
                    rows8[stride8 * y + x] = indexOf[packing.packPixel(pixel)];
                });
                return false;
            }
        }
    }
    // Count again from the first pixel for every step (masks of other shapes, or a
    // picture that fits before its colours can be recorded in a packed table).
    Masks masks = start;
    do {
        masks = coarser(masks);
        histogram->reset(masks.red, masks.green, masks.blue);
    } while (!countColours(*histogram, rows24));
    ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
    mapToPalette(*histogram, rows24, rowsWanted());
    return false;
}

} // namespace vizode::gif