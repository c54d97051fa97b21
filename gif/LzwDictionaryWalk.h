#pragma once
// The dictionary walks of the LZW encoder: greedy longest match over the pixel
// sequence, fed one row at a time. A walk keeps the string table and the string in
// progress; the codes it writes, and how far it has assigned, go to the code packer,
// which alone decides code widths and when the table is full.
//
// The walks give the same codes with different data structures:
// - the run walk, for rasters that are mostly runs of equal pixels (every 1- and 4-bit
//   raster, the program's charts, screenshots): one step per run, its other strings
//   in a hash;
// - the hash walk, for 8-bit rasters of short runs (photographs, noise): one hash
//   lookup per pixel, with no branch on whether it finds the string.

#include "GifErrors.h"
#include "IndexRuns.h"
#include "LzwCodePacker.h"
#include "WorkArea.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vizode::gif {

// The palette index of a run of a run record.
inline uint8_t indexOfRun(uint32_t run, const uint8_t* indexOf, std::size_t indexCount)
{
    const uint32_t value = IndexRuns::valueOf(run);
    if (value >= indexCount) [[unlikely]]
        throw EInvalidGraphicOperation("Ошибка кодировки данных в формат GIF");
    return indexOf[value];
}

class LzwDictionaryWalk {
public:
    virtual ~LzwDictionaryWalk() = default;
    // The next row of pixels, one palette index per byte.
    virtual void encodeRow(const uint8_t* row, std::size_t width) = 0;
    // After the last row: the string in progress, the end code, the last bytes.
    virtual void finish() = 0;
};

// A walk that also takes a run record as it is (the run walks).
class LzwRunRecordWalk : public LzwDictionaryWalk {
public:
    // The next count runs of a run record (IndexRuns: value | length << ValueBits), each
    // pixel being indexOf[value], exactly as encodeRow would take those pixels; returns
    // the number of pixels they hold. A value without an index (indexCount or more)
    // raises EInvalidGraphicOperation.
    virtual std::size_t encodeRuns(const uint32_t* runs, std::size_t count, const uint8_t* indexOf,
                                   std::size_t indexCount) = 0;
};

// The walks take their tables from area (plain allocation when it is null).
std::unique_ptr<LzwRunRecordWalk> makeLzwRunWalk(LzwCodePacker& packer, const LzwCodeConstants& constants,
                                                  WorkArea* area);

std::unique_ptr<LzwDictionaryWalk> makeLzwHashWalk(LzwCodePacker& packer, WorkArea* area);

} // namespace vizode::gif
