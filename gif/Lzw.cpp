// The set-up layer of the LZW encoder: checks the raster, picks the dictionary walk,
// feeds it the rows in order (unpacking 1- and 4-bit rows to a byte per pixel) and
// keeps the progress protocol. The walks are in LzwRunWalk.cpp and LzwHashWalk.cpp,
// the code packer in LzwCodePacker.cpp, the sub-block buffering in LzwSubBlocks.cpp.

#include "Lzw.h"

#include "GifErrors.h"
#include "LzwCodePacker.h"
#include "LzwDictionaryWalk.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace vizode::gif {

namespace {

// True when at least three quarters of the pixels of an 8-bit raster repeat the pixel
// before them in their row (runs of four pixels on average): the run walk's step per
// run then costs less than the hash walk's lookup per pixel, whatever the values. A
// photograph's indices, with runs of two or three, go faster through the hash walk.
// Every fourth row is enough to tell.
bool mostlyRuns(const uint8_t* rows, std::size_t width, std::size_t height, std::size_t stride)
{
    std::size_t repeats = 0;
    std::size_t looked = 0;
    for (std::size_t y = 0; y < height; y += 4) {
        const uint8_t* row = rows + stride * y;
        uint32_t rowRepeats = 0;
        for (std::size_t x = 1; x < width; ++x)
            rowRepeats += row[x] == row[x - 1];
        repeats += rowRepeats;
        looked += width;
    }
    return 4 * repeats >= 3 * looked;
}

// Unpacks one stored row of 1 or 4 bits per pixel into one byte per pixel. Bits
// beyond the width in the last byte are never looked at.
void unpackRow(const uint8_t* stored, int bitCount, std::size_t width, uint8_t* pixels)
{
    if (bitCount == 4) {
        for (std::size_t x = 0; x < width; ++x)
            pixels[x] = (x & 1) ? (stored[x >> 1] & 0x0F) : (stored[x >> 1] >> 4);
    } else {
        for (std::size_t x = 0; x < width; ++x)
            pixels[x] = (stored[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Image row (0 = top) of the n-th row fed to the encoder.
std::size_t imageRowAt(std::size_t n, std::size_t height, bool interlaced)
{
    if (!interlaced)
        return n;
    // Rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
    static constexpr std::size_t Start[4] = {0, 4, 2, 1};
    static constexpr std::size_t Step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const std::size_t inPass =
            height > Start[pass] ? (height - Start[pass] + Step[pass] - 1) / Step[pass] : 0;
        if (n < inPass)
            return Start[pass] + n * Step[pass];
        n -= inPass;
    }
    return 0;
}

void notify(const ProgressCallback& progress, ProgressStage stage, int percent,
            const std::string& message)
{
    if (progress)
        progress(stage, percent, message);
}

} // namespace

namespace {

// Writes the image data through walk: the minimum code size, a clear code, the rows
// that feedRow(n) feeds to the walk for n = 0 .. height - 1, the end. Keeps the
// progress protocol, and empties target again on failure if it was empty before.
template <class FeedRow>
void encodeRows(MemoryStream& target, const LzwCodeConstants& constants, LzwCodePacker& packer,
                LzwDictionaryWalk& walk, std::size_t height, bool targetWasEmpty, const ProgressCallback& progress,
                FeedRow&& feedRow)
{
    target.writeByte(static_cast<uint8_t>(constants.minCodeSize));
    packer.PutCode(constants.clearCode); // every image data block begins with a clear code
    try {
        notify(progress, ProgressStage::Starting, 0, {});
        for (std::size_t n = 0; n < height; ++n) {
            feedRow(n);
            notify(progress, ProgressStage::Running, static_cast<int>((n + 1) * 100 / height), {});
        }
        walk.finish();
    } catch (...) {
        std::string message;
        try {
            throw;
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
        // The receiver hears of the failure; the original error is the one that
        // goes on, even if the receiver itself throws now.
        try {
            notify(progress, ProgressStage::Ending, 0, message);
        } catch (...) {
        }
        if (targetWasEmpty)
            target.truncate();
        throw;
    }
    notify(progress, ProgressStage::Ending, 100, {});
}

} // namespace

void LzwEncodeRaster(MemoryStream& target, const BitmapInfoHeader& header, bool interlaced,
                     const uint8_t* rows, const ProgressCallback& progress, WorkArea* area)
{
    const int bitCount = header.biBitCount;
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8) || header.biWidth < 0
        || header.biHeight < 0 || (rows == nullptr && header.biWidth > 0 && header.biHeight > 0))
        throw EInvalidGraphicOperation("Ошибка кодировки данных в формат GIF");

    const std::size_t width = static_cast<std::size_t>(header.biWidth);
    const std::size_t height = static_cast<std::size_t>(header.biHeight);
    const std::size_t stride = RowStride(header.biWidth, bitCount);
    const LzwCodeConstants constants = LzwCodeConstants::forBitCount(bitCount);
    const bool targetWasEmpty = target.size() == 0;

    // 1- and 4-bit rasters and 8-bit ones of mostly runs take the run walk, the other
    // 8-bit ones (photographs) the hash walk.
    LzwCodePacker packer(target, constants);
    std::unique_ptr<LzwDictionaryWalk> walk;
    if (bitCount != 8 || mostlyRuns(rows, width, height, stride))
        walk = makeLzwRunWalk(packer, constants, area);
    else
        walk = makeLzwHashWalk(packer, area);
    // Room for the coded data at once, so that it rarely grows (and is rarely held twice
    // while it does): 1- and 4-bit rasters code to well under an eighth of their bytes,
    // 8-bit ones (anti-aliased charts, photographs) mostly to under half.
    if (targetWasEmpty)
        target.reserve(stride * height / (bitCount != 8 ? 8 : 2) + 1024);
    std::vector<uint8_t> unpacked(bitCount == 8 ? 0 : width);

    encodeRows(target, constants, packer, *walk, height, targetWasEmpty, progress, [&](std::size_t n) {
        const std::size_t storedRow = height - 1 - imageRowAt(n, height, interlaced);
        const uint8_t* stored = rows + storedRow * stride;
        if (bitCount == 8) {
            walk->encodeRow(stored, width);
        } else {
            unpackRow(stored, bitCount, width, unpacked.data());
            walk->encodeRow(unpacked.data(), width);
        }
    });
}

void LzwEncodeRuns(MemoryStream& target, const IndexRuns& runs, const ProgressCallback& progress, WorkArea* area)
{
    const std::size_t height = runs.height > 0 ? static_cast<std::size_t>(runs.height) : 0;
    if (runs.width < 0 || runs.height < 0 || runs.rowStarts.size() != height + 1 || runs.rowStarts.back() != runs.runs.size())
        throw EInvalidGraphicOperation("Ошибка кодировки данных в формат GIF");
    const LzwCodeConstants constants = LzwCodeConstants::forBitCount(8);
    const bool targetWasEmpty = target.size() == 0;

    LzwCodePacker packer(target, constants);
    std::unique_ptr<LzwRunRecordWalk> walk = makeLzwRunWalk(packer, constants, area);
    // Room for the coded data as for rows, but no more than two bytes a run: a run
    // rarely takes more than one 12-bit code, and most take less.
    if (targetWasEmpty)
        target.reserve(std::min(RowStride(runs.width, 8) * height / 2, 2 * runs.runs.size()) + 1024);

    encodeRows(target, constants, packer, *walk, height, targetWasEmpty, progress, [&](std::size_t n) {
        // A row's runs must lie in the record, have palette indices (the walk checks
        // those) and fill exactly its width.
        const std::size_t storedRow = height - 1 - n;
        const uint32_t first = runs.rowStarts[storedRow], end = runs.rowStarts[storedRow + 1];
        if (first > end || end > runs.runs.size()
            || walk->encodeRuns(runs.runs.data() + first, end - first, runs.indexOf.data(), runs.indexOf.size())
                != static_cast<std::size_t>(runs.width))
            throw EInvalidGraphicOperation("Ошибка кодировки данных в формат GIF");
    });
}

} // namespace vizode::gif
