#pragma once
// The dictionary walks of the LZW encoder: greedy longest match over the pixel
// sequence, fed one row at a time. A walk keeps the string table and the string in
// progress; the codes it writes, and how far it has assigned, go to the code packer,
// which alone decides code widths and when the table is full.
//
// The walks give the same codes with different data structures:
// - the run walk, for rasters that are mostly runs of equal pixels: one step per run;
//   its other strings are in a direct table when the raster has few distinct values
//   (every 1- and 4-bit raster, and 8-bit ones of at most MaxRunWalkValues values),
//   in a hash otherwise (anti-aliased charts, screenshots);
// - the hash walk, for 8-bit rasters of short runs (photographs, noise): one hash
//   lookup per pixel, with no branch on whether it finds the string.

#include "IndexRuns.h"
#include "LzwCodePacker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vizode::gif {

class LzwDictionaryWalk {
public:
    virtual ~LzwDictionaryWalk() = default;
    // The next row of pixels, one palette index per byte.
    virtual void encodeRow(const uint8_t* row, std::size_t width) = 0;
    // The next length pixels, all of value pixel, exactly as encodeRow would take them.
    virtual void encodeRun(uint8_t pixel, std::size_t length)
    {
        std::array<uint8_t, 256> pixels;
        pixels.fill(pixel);
        for (; length > pixels.size(); length -= pixels.size())
            encodeRow(pixels.data(), pixels.size());
        encodeRow(pixels.data(), length);
    }
    // The next count runs of a run record (IndexRuns: value | length << ValueBits), each
    // pixel being indexOf[value]. The values must have entries in indexOf.
    virtual void encodeRuns(const uint32_t* runs, std::size_t count, const uint8_t* indexOf)
    {
        for (std::size_t i = 0; i < count; ++i)
            encodeRun(indexOf[IndexRuns::valueOf(runs[i])], IndexRuns::lengthOf(runs[i]));
    }
    // After the last row: the string in progress, the end code, the last bytes.
    virtual void finish() = 0;
};

// The run walk's direct child table pays off while its rows stay small.
constexpr int MaxRunWalkValues = 32;

// A run walk for rasters whose values map to at most 2^symbolBits symbols through
// symbols.
std::unique_ptr<LzwDictionaryWalk> makeLzwRunWalk(LzwCodePacker& packer, const LzwCodeConstants& constants,
                                                  const std::array<uint8_t, 256>& symbols, int symbolBits);
// A run walk for 8-bit rasters of any values.
std::unique_ptr<LzwDictionaryWalk> makeLzwHashedRunWalk(LzwCodePacker& packer, const LzwCodeConstants& constants);

std::unique_ptr<LzwDictionaryWalk> makeLzwHashWalk(LzwCodePacker& packer);

} // namespace vizode::gif
