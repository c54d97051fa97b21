#pragma once
// Palette indices handed from the quantiser to the LZW encoder as runs instead of
// rows of one byte per pixel. A chart is mostly long runs of one colour, so the
// record is far smaller than the rows, and neither side has to write or scan a byte
// per pixel: the quantiser records the runs while it counts, and the encoder's run
// walk takes one step per run.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "WorkArea.h"

namespace vizode::gif {

struct IndexRuns {
    static constexpr int ValueBits = 16;
    static constexpr uint32_t ValueMask = (1u << ValueBits) - 1;
    static constexpr std::size_t MaxLength = (std::size_t{1} << (32 - ValueBits)) - 1;

    int width = 0;
    int height = 0;
    // Each run as value | length << ValueBits, the rows in bottom-up DIB order (the
    // bottom row of the picture first), each row's runs from left to right. A run
    // never crosses the end of a row, and the lengths of a row add up to width. Taken
    // from the work area of the encode that records them, if it has one.
    WorkVector<uint32_t> runs;
    // Where each stored row's runs begin in runs, and one more entry: runs.size().
    std::vector<uint32_t> rowStarts;
    // The palette index of each value.
    std::vector<uint8_t> indexOf;

    static uint32_t valueOf(uint32_t run) { return run & ValueMask; }
    static std::size_t lengthOf(uint32_t run) { return run >> ValueBits; }
};

} // namespace vizode::gif
