#pragma once
// The frequency-histogram colour quantiser.
//
// ReduceByFrequency turns a bottom-up 24-bit DIB into one palette index per pixel
// and a 256-entry palette: the most frequent colours are kept exactly, every other
// colour takes the nearest palette colour (squared RGB distance, the lower index on
// a tie), and unused palette entries are mid-grey. Pictures with more distinct
// colours than the histogram holds are counted again with one more low bit dropped
// from a channel until they fit. The indices may be written over the 24-bit rows.
// It keeps no state between calls and needs nothing but memory.

#include "Dib.h"
#include "IndexRuns.h"
#include "WorkArea.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vizode::gif {

// 24-bit pixel rows (blue, green, red per pixel) in the order the quantiser walks them,
// the bottom row of the picture first: row y starts at first + y * step. A bottom-up
// DIB has a positive step; a top-down picture is walked from its last row with a
// negative one, so it needs no reordered copy.
struct PixelRows24 {
    const uint8_t* first = nullptr;
    std::ptrdiff_t step = 0;
    int width = 0;
    int height = 0;

    const uint8_t* row(std::size_t y) const { return first + static_cast<std::ptrdiff_t>(y) * step; }
};

constexpr int HistogramCapacity = 2049; // distinct colours the histogram holds
constexpr int HistogramSlotCount = 5191;
constexpr uint16_t HistogramEmptySlot = 0xFFFF;

struct HistogramEntry {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    int32_t PixelCount = 0;  // pixels of this colour; 0 once the colour has a palette place
    uint8_t PaletteIndex = 0;
};

// The working record of one call: the distinct masked colours in order of first
// appearance, found through an open-addressing hash of entry indices.
struct ColourHistogram {
    int32_t EntryCount = 0;
    uint8_t MaskRed = 0xFF;
    uint8_t MaskGreen = 0xFF;
    uint8_t MaskBlue = 0xFF;
    HistogramEntry Entries[HistogramCapacity];
    uint16_t HashSlots[HistogramSlotCount];

    // Starts a count with the given masks: no entries, every slot empty.
    void reset(uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue);
};

// Slot of a (masked) colour: ((r + g) * (g + b) * (b + r)) mod 5191.
uint16_t HashColour(uint8_t red, uint8_t green, uint8_t blue);

// Counts the masked colours of all pixels, bottom row of the picture first. Returns
// false as soon as a colour beyond the capacity is met (the histogram is then only
// good for a reset).
bool CountColours(ColourHistogram& histogram, const BitmapInfoHeader& header, const uint8_t* rows24);

// Gives the coloursWanted most frequent colours palette places in order of
// decreasing count (ties: first appearance first), fills the other entries of the
// 256 x (blue, green, red, 0) palette with grey, and gives every colour without a
// place the index of its nearest palette colour.
void ChoosePaletteByFrequency(ColourHistogram& histogram, uint8_t* palette, int coloursWanted);

// Writes each pixel's palette index to rows8 (RowStride(width, 8) bytes per row; the
// fill bytes are not written). rows8 may be the same memory as rows24.
void MapToPalette(const ColourHistogram& histogram, const BitmapInfoHeader& header,
                  const uint8_t* rows24, uint8_t* rows8);

// The whole reduction. coloursWanted is 1 to 256 (larger values count as 256); the
// masks are the starting channel masks (0xFF keeps all bits).
void ReduceByFrequency(const BitmapInfoHeader& header, uint8_t* palette, const uint8_t* rows24,
                       uint8_t* rows8, int coloursWanted, uint8_t maskRed, uint8_t maskGreen,
                       uint8_t maskBlue);

// The same reduction over rows laid out as rows24 says; the indices go to rows8 as
// bottom-up 8-bit DIB rows. rows8 may overlap the pixels only as a bottom-up DIB's
// own rows do (rows8 == rows24.first with a positive step).
void ReduceRowsByFrequency(const PixelRows24& rows24, uint8_t* palette, uint8_t* rows8, int coloursWanted,
                           uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue);

// The same reduction, handing the indices over as runs where it can: when the picture
// has at most 16 384 distinct (masked) colours, all counted in one pass, and its runs
// fit a record of at most one run per four pixels (and runsWanted is set), runs
// receives them, each run's value being its colour's number in order of first
// appearance (runs.indexOf gives its palette index), and the call returns true. Otherwise it asks rowsWanted
// (once) for 8-bit rows to write the indices to, as ReduceRowsByFrequency does, and
// returns false. The work memory (and the run record) comes from area, plain allocation
// when it is null.
bool ReduceRowsToRuns(const PixelRows24& rows24, uint8_t* palette, int coloursWanted, uint8_t maskRed,
                      uint8_t maskGreen, uint8_t maskBlue, IndexRuns& runs, const std::function<uint8_t*()>& rowsWanted,
                      bool runsWanted = true, WorkArea* area = nullptr);

} // namespace vizode::gif
