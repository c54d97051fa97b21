// Tests of the GIF LZW encoder: worked byte examples, a plain reference walk of the
// classic algorithm that every output must equal byte for byte, giflib and a strict
// code reader as decoders, and the progress protocol.

#include "Lzw.h"
#include "LzwCodePacker.h"
#include "LzwDictionaryWalk.h"

#include "AntiAliasedChart.h"
#include "Quantiser.h"

#include "GifErrors.h"
#include "GiflibDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace vizode::gif {
namespace {

using testing::DecodeImageDataWithGiflib;

// ---------------------------------------------------------------------------------
// Rasters: a bottom-up DIB whose fill bytes and beyond-width bits hold garbage, plus
// the logical pixels top row first for comparison.
struct Raster {
    BitmapInfoHeader header;
    std::vector<uint8_t> rows;   // as stored
    std::vector<uint8_t> pixels; // top row first, one index per pixel
};

Raster makeRaster(int bits, int width, int height, const std::vector<uint8_t>& pixels,
                  uint32_t garbageSeed)
{
    Raster raster;
    raster.header.biWidth = width;
    raster.header.biHeight = height;
    raster.header.biBitCount = static_cast<uint16_t>(bits);
    raster.pixels = pixels;
    const std::size_t stride = RowStride(width, bits);
    raster.rows.resize(stride * static_cast<std::size_t>(height));
    std::mt19937 garbage(garbageSeed);
    for (auto& byte : raster.rows)
        byte = static_cast<uint8_t>(garbage());
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raster.rows.data() + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t p = pixels[static_cast<std::size_t>(y) * width + x];
            if (bits == 8) {
                row[x] = p;
            } else if (bits == 4) {
                const int shift = (x & 1) ? 0 : 4;
                row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | (p << shift));
            } else {
                const int shift = 7 - (x & 7);
                row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | (p << shift));
            }
        }
    }
    return raster;
}

std::vector<uint8_t> randomPixels(int bits, std::size_t count, std::mt19937& random)
{
    std::vector<uint8_t> pixels(count);
    for (auto& p : pixels)
        p = static_cast<uint8_t>(random() & ((1u << bits) - 1));
    return pixels;
}

// Runs of random lengths (1 to maxRun) over a few colours: long strings, pure runs
// continued across rows and broken at every possible point.
std::vector<uint8_t> runPixels(int bits, std::size_t count, int colours, int maxRun,
                               std::mt19937& random)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(count);
    const uint32_t limit = std::min<uint32_t>(1u << bits, static_cast<uint32_t>(colours));
    while (pixels.size() < count) {
        const uint8_t p = static_cast<uint8_t>(random() % limit);
        const std::size_t length = 1 + random() % static_cast<uint32_t>(maxRun);
        for (std::size_t i = 0; i < length && pixels.size() < count; ++i)
            pixels.push_back(p);
    }
    return pixels;
}

// A chart-like picture: ground, grid lines, a few sloping polylines, sparse marks.
std::vector<uint8_t> chartPixels(int bits, int width, int height, std::mt19937& random)
{
    const uint8_t top = static_cast<uint8_t>((1u << bits) - 1);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& p = pixels[static_cast<std::size_t>(y) * width + x];
            if (x % 37 == 5 || y % 23 == 7)
                p = std::min<uint8_t>(1, top);
            for (int line = 0; line < 3; ++line) {
                const int lineY = (height / 4) * (line + 1) + ((x * (line + 1)) / 9) % (height / 5 + 1);
                if (std::abs(y - lineY) < 2)
                    p = static_cast<uint8_t>(std::min<int>(2 + line, top));
            }
            if (random() % 61 == 0)
                p = static_cast<uint8_t>(random() & top);
        }
    return pixels;
}

// ---------------------------------------------------------------------------------
// Reference encoder: the textbook LZW loop over the pixels in GIF row order, the
// string table a std::map from (prefix code, pixel) to code, the codes written bit by
// bit and then cut into 255-byte sub-blocks. Nothing clever, and no limit on the
// raster's size.
struct ReferenceTrace {
    std::vector<std::pair<uint32_t, int>> codes; // code and its width, in order
    long long pixelOfFirstFullTable = -1;       // index of the pixel that assigned 4094
    long long totalBits = 0;
};

class ReferenceEncoder {
public:
    std::vector<uint8_t> encode(const BitmapInfoHeader& header, const uint8_t* rows,
                                ReferenceTrace* trace)
    {
        m_trace = trace;
        const int bits = header.biBitCount;
        const std::size_t stride = RowStride(header.biWidth, bits);
        const int minCodeSize = std::max(2, bits);
        const uint32_t clearCode = 1u << minCodeSize;
        const uint32_t endCode = clearCode + 1;

        std::map<std::pair<uint32_t, uint32_t>, uint32_t> table; // (prefix code, pixel) -> code
        uint32_t lastCode = endCode;
        m_codeWidth = minCodeSize + 1;
        m_bits.clear();
        put(clearCode);

        bool havePrefix = false;
        uint32_t prefix = 0;
        long long pixelIndex = 0;
        for (int storedRow = header.biHeight - 1; storedRow >= 0; --storedRow) {
            const uint8_t* row = rows + stride * static_cast<std::size_t>(storedRow);
            for (int x = 0; x < header.biWidth; ++x, ++pixelIndex) {
                const uint32_t pixel = pixelAt(row, x, bits);
                if (!havePrefix) {
                    prefix = pixel;
                    havePrefix = true;
                    continue;
                }
                const auto found = table.find({prefix, pixel});
                if (found != table.end()) {
                    prefix = found->second;
                    continue;
                }
                put(prefix);
                table[{prefix, pixel}] = ++lastCode;
                prefix = pixel;
                if (lastCode >= (1u << m_codeWidth)) {
                    ++m_codeWidth;
                } else if (lastCode >= 4094) {
                    // The table is full: the pixel goes out on its own, then a clear,
                    // and the next pixel starts afresh.
                    if (trace && trace->pixelOfFirstFullTable < 0)
                        trace->pixelOfFirstFullTable = pixelIndex;
                    put(prefix);
                    put(clearCode);
                    havePrefix = false;
                    table.clear();
                    lastCode = endCode;
                    m_codeWidth = minCodeSize + 1;
                }
            }
        }
        if (havePrefix) {
            put(prefix);
            // A decoder adds an entry for this last code too and may widen its reads
            // for the end code; the end code is written as wide as the decoder reads it.
            if (lastCode + 1 >= (1u << m_codeWidth) && m_codeWidth < 12)
                ++m_codeWidth;
        }
        put(endCode);

        std::vector<uint8_t> data((m_bits.size() + 7) / 8, 0);
        for (std::size_t bit = 0; bit < m_bits.size(); ++bit)
            data[bit / 8] |= static_cast<uint8_t>(m_bits[bit] << (bit % 8));
        std::vector<uint8_t> out{static_cast<uint8_t>(minCodeSize)};
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
        return out;
    }

private:
    static uint32_t pixelAt(const uint8_t* row, int x, int bits)
    {
        if (bits == 8)
            return row[x];
        if (bits == 4)
            return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }

    // The code's bits, lowest first.
    void put(uint32_t code)
    {
        if (m_trace) {
            m_trace->codes.emplace_back(code, m_codeWidth);
            m_trace->totalBits += m_codeWidth;
        }
        for (int bit = 0; bit < m_codeWidth; ++bit)
            m_bits.push_back(static_cast<uint8_t>((code >> bit) & 1));
    }

    ReferenceTrace* m_trace = nullptr;
    std::vector<uint8_t> m_bits;
    int m_codeWidth = 0;
};

std::vector<uint8_t> referenceEncode(const Raster& raster, ReferenceTrace* trace = nullptr)
{
    return ReferenceEncoder().encode(raster.header, raster.rows.data(), trace);
}

// The image data of the raster through one walk, whichever the encoder would pick:
// the run walk (every bit count) or the hash walk (8-bit rasters), fed the rows top
// first at a byte per pixel.
enum class Walk { Runs, Hash };

std::vector<uint8_t> encodeWith(Walk kind, const Raster& raster)
{
    const LzwCodeConstants constants = LzwCodeConstants::forBitCount(raster.header.biBitCount);
    MemoryStream target;
    target.writeByte(static_cast<uint8_t>(constants.minCodeSize));
    LzwCodePacker packer(target, constants);
    packer.PutCode(constants.clearCode);
    const std::unique_ptr<LzwDictionaryWalk> walk =
        kind == Walk::Runs ? makeLzwRunWalk(packer, constants, nullptr) : makeLzwHashWalk(packer, nullptr);
    const std::size_t width = static_cast<std::size_t>(raster.header.biWidth);
    for (std::size_t y = 0; y < static_cast<std::size_t>(raster.header.biHeight); ++y)
        walk->encodeRow(raster.pixels.data() + y * width, width);
    walk->finish();
    return target.bytes();
}

// The encoder's bytes for the raster. A raster coded in row order is also coded by the
// reference and by every walk that takes its bit count, whichever the encoder picked:
// every test case compares them all.
std::vector<uint8_t> encode(const Raster& raster, bool interlaced = false,
                            const ProgressCallback& progress = {})
{
    MemoryStream target;
    LzwEncodeRaster(target, raster.header, interlaced, raster.rows.data(), progress);
    std::vector<uint8_t> bytes = target.bytes();
    if (!interlaced) {
        EXPECT_EQ(bytes, referenceEncode(raster)) << "the encoder differs from the reference";
        EXPECT_EQ(encodeWith(Walk::Runs, raster), bytes) << "the run walk differs";
        if (raster.header.biBitCount == 8) {
            EXPECT_EQ(encodeWith(Walk::Hash, raster), bytes) << "the hash walk differs";
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------------
// Strict reader of image data: checks the sub-block framing, reads the codes with the
// widths a decoder uses, decodes them and insists that the end code follows the
// last pixel and that nothing but the terminator follows it.
struct StrictDecode {
    bool ok = false;
    std::string error;
    std::vector<std::pair<uint32_t, int>> codes;
    std::vector<uint8_t> pixels;
};

StrictDecode strictDecode(const std::vector<uint8_t>& data)
{
    StrictDecode result;
    if (data.size() < 2) {
        result.error = "too short";
        return result;
    }
    const int minCodeSize = data[0];
    std::vector<uint8_t> bytes;
    std::size_t at = 1;
    for (;;) {
        if (at >= data.size()) {
            result.error = "no block terminator";
            return result;
        }
        const std::size_t length = data[at++];
        if (length == 0)
            break;
        if (at + length > data.size()) {
            result.error = "sub-block runs past the end";
            return result;
        }
        bytes.insert(bytes.end(), data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(at + length));
        at += length;
    }
    if (at != data.size()) {
        result.error = "bytes after the terminator";
        return result;
    }

    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    std::vector<std::vector<uint8_t>> table;
    auto resetTable = [&] {
        table.assign(clearCode + 2, {});
        for (uint32_t i = 0; i < clearCode; ++i)
            table[i] = {static_cast<uint8_t>(i)};
    };
    resetTable();
    int width = minCodeSize + 1;
    long long bitPos = 0;
    const long long totalBits = static_cast<long long>(bytes.size()) * 8;
    int previous = -1;
    for (;;) {
        if (bitPos + width > totalBits) {
            result.error = "data ends without an end code";
            return result;
        }
        uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            code |= static_cast<uint32_t>((bytes[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        result.codes.emplace_back(code, width);
        if (code == clearCode) {
            resetTable();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == endCode)
            break;
        std::vector<uint8_t> string;
        if (code < table.size()) {
            string = table[code];
            if (previous >= 0)
                table.push_back(table[previous]), table.back().push_back(string[0]);
        } else if (code == table.size() && previous >= 0) {
            string = table[previous];
            string.push_back(string[0]);
            table.push_back(string);
        } else {
            result.error = "code " + std::to_string(code) + " not yet defined";
            return result;
        }
        result.pixels.insert(result.pixels.end(), string.begin(), string.end());
        previous = static_cast<int>(code);
        if (table.size() == (1u << width) && width < 12)
            ++width;
    }
    // Only the zero bits that fill the last byte may follow the end code.
    if (totalBits - bitPos >= 8) {
        result.error = "whole bytes after the end code";
        return result;
    }
    result.ok = true;
    return result;
}

// Every check an output must pass: byte identity with the reference (of the encoder
// and of every walk, see encode), giflib's decode and the strict decode both
// reproducing the raster.
void expectEncodesExactly(const Raster& raster)
{
    const std::vector<uint8_t> ours = encode(raster);
    ASSERT_EQ(ours, referenceEncode(raster));
    const auto decoded = DecodeImageDataWithGiflib(ours, raster.header.biWidth,
                                                   raster.header.biHeight, raster.header.biBitCount);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.raster(), raster.pixels);
    const StrictDecode strict = strictDecode(ours);
    ASSERT_TRUE(strict.ok) << strict.error;
    ASSERT_EQ(strict.pixels, raster.pixels);
}

// ---------------------------------------------------------------------------------
struct WorkedExample {
    const char* name;
    int bits;
    int width;
    int height;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> expected;
};

class LzwWorkedExample : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(LzwWorkedExample, WritesTheExactBytes)
{
    const WorkedExample& example = GetParam();
    const Raster raster = makeRaster(example.bits, example.width, example.height, example.pixels, 7);
    EXPECT_EQ(encode(raster), example.expected);
    EXPECT_EQ(referenceEncode(raster), example.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LzwWorkedExample,
    ::testing::Values(
        // codes 256, 0, 257 at 9 bits
        WorkedExample{"EightBitSinglePixel", 8, 1, 1, {0}, {0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00}},
        // codes 256, 0, 258, 0, 257
        WorkedExample{"EightBitFourZeros", 8, 4, 1, {0, 0, 0, 0},
                      {0x08, 0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00}},
        // 3-bit codes 4, 1, 5; the minimum code size is 2, never 1
        WorkedExample{"OneBitSinglePixel", 1, 1, 1, {1}, {0x02, 0x02, 0x4C, 0x01, 0x00}},
        // 5-bit codes 16, 0, 17
        WorkedExample{"FourBitSinglePixel", 4, 1, 1, {0}, {0x04, 0x02, 0x10, 0x44, 0x00}},
        // An empty raster still holds the clear and end codes.
        WorkedExample{"EightBitNoPixels", 8, 0, 0, {}, {0x08, 0x03, 0x00, 0x03, 0x02, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// Code widths read back by the strict reader: 9-bit codes up to and including the
// one whose writing assigns code 512; the next code is the first 10-bit one.
TEST(LzwCodeWidths, EightBitWidensRightAfterCode512IsAssigned)
{
    std::vector<uint8_t> pixels;
    // Pairs (a, b) never repeated: every code written after the first assigns one.
    for (int a = 0; pixels.size() < 800; ++a)
        pixels.push_back(static_cast<uint8_t>(a % 256)), pixels.push_back(static_cast<uint8_t>((a * 7 + a / 256) % 256));
    const Raster raster = makeRaster(8, 800, 1, pixels, 3);
    ReferenceTrace trace;
    referenceEncode(raster, &trace);
    const StrictDecode strict = strictDecode(encode(raster));
    ASSERT_TRUE(strict.ok) << strict.error;
    ASSERT_EQ(strict.codes, trace.codes);
    // codes[0] is the clear code and codes[k] assigns code 257 + k, so codes[255]
    // assigns 512 and is still 9 bits wide; codes[256] is the first 10-bit code.
    EXPECT_EQ(strict.codes[255].second, 9);
    EXPECT_EQ(strict.codes[256].second, 10);
    EXPECT_EQ(strict.codes.front(), std::make_pair(256u, 9));
}

TEST(LzwCodeWidths, FullTableWritesPixelThenClearAtTwelveBitsAndRestartsAtNine)
{
    std::mt19937 random(11);
    const Raster raster = makeRaster(8, 100, 100, randomPixels(8, 10000, random), 5);
    ReferenceTrace trace;
    const auto reference = referenceEncode(raster, &trace);
    ASSERT_GE(trace.pixelOfFirstFullTable, 0);
    const StrictDecode strict = strictDecode(encode(raster));
    ASSERT_TRUE(strict.ok) << strict.error;
    ASSERT_EQ(strict.codes, trace.codes);

    // Codes written before the first clear after the start: 1 (clear) + 3837 codes
    // that assign 258..4094, then the one-pixel code, the clear code, a 9-bit code.
    const std::size_t assigning4094 = 1 + (4094 - 258);
    const uint32_t pixelAfter = raster.pixels[static_cast<std::size_t>(trace.pixelOfFirstFullTable)];
    EXPECT_EQ(strict.codes[assigning4094].second, 12);
    EXPECT_EQ(strict.codes[assigning4094 + 1], std::make_pair(pixelAfter, 12));
    EXPECT_EQ(strict.codes[assigning4094 + 2], std::make_pair(256u, 12));
    EXPECT_EQ(strict.codes[assigning4094 + 3].second, 9);
    EXPECT_EQ(strict.codes[assigning4094 + 3].first,
              raster.pixels[static_cast<std::size_t>(trace.pixelOfFirstFullTable) + 1]);
}

// The table fills on the very last pixel: the data ends with that pixel's code, the
// clear code and the end code, and decodes to exactly width x height pixels.
class LzwTableFullOnLastPixel : public ::testing::TestWithParam<int> {};

TEST_P(LzwTableFullOnLastPixel, EndsWithPixelClearAndEnd)
{
    const int bits = GetParam();
    std::mt19937 random(100 + bits);
    const std::vector<uint8_t> long_ = randomPixels(bits, 200000, random);
    ReferenceTrace trace;
    referenceEncode(makeRaster(bits, 200000, 1, long_, 1), &trace);
    ASSERT_GE(trace.pixelOfFirstFullTable, 0);

    const int width = static_cast<int>(trace.pixelOfFirstFullTable + 1);
    const std::vector<uint8_t> cut(long_.begin(), long_.begin() + width);
    const Raster raster = makeRaster(bits, width, 1, cut, 2);
    expectEncodesExactly(raster);
    const StrictDecode strict = strictDecode(encode(raster));
    ASSERT_GE(strict.codes.size(), 3u);
    const LzwCodeConstants constants = LzwCodeConstants::forBitCount(bits);
    const std::size_t n = strict.codes.size();
    EXPECT_EQ(strict.codes[n - 3], std::make_pair(static_cast<uint32_t>(cut.back()), 12));
    EXPECT_EQ(strict.codes[n - 2], std::make_pair(constants.clearCode, 12));
    EXPECT_EQ(strict.codes[n - 1], std::make_pair(constants.endCode, constants.initialWidth));
    EXPECT_EQ(strict.pixels.size(), static_cast<std::size_t>(width));
}

INSTANTIATE_TEST_SUITE_P(BitCounts, LzwTableFullOnLastPixel, ::testing::Values(1, 4, 8));

// The table fills on the last pixel of a row that is not the last one: the next row
// must start a fresh string, in the run walk and in the hash walk alike. The fill also lands in the middle of later
// rows, and a chunk of the hash walk ends there as well (rows of 5000 pixels).
TEST_P(LzwTableFullOnLastPixel, FillAtTheEndOfAnInnerRowStartsTheNextRowAfresh)
{
    const int bits = GetParam();
    std::mt19937 random(300 + bits);
    const std::vector<uint8_t> long_ = randomPixels(bits, 200000, random);
    ReferenceTrace trace;
    referenceEncode(makeRaster(bits, 200000, 1, long_, 1), &trace);
    ASSERT_GE(trace.pixelOfFirstFullTable, 0);

    for (int width : {static_cast<int>(trace.pixelOfFirstFullTable + 1), 5000}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = width == 5000 ? 7 : 3;
        std::vector<uint8_t> pixels(long_.begin(), long_.begin() + width);
        const std::vector<uint8_t> rest = randomPixels(bits, static_cast<std::size_t>(width) * (height - 1), random);
        pixels.insert(pixels.end(), rest.begin(), rest.end());
        const Raster raster = makeRaster(bits, width, height, pixels, 3);
        expectEncodesExactly(raster);
        const StrictDecode strict = strictDecode(encode(raster));
        ASSERT_TRUE(strict.ok) << strict.error;
        EXPECT_EQ(strict.pixels, raster.pixels);
    }
}

// When the decoder's entry for the last string code is the one that widens its
// reads, the end code must come one bit wider; otherwise a decoder that reads up to
// the end code reads a wrong code or runs out of data.
TEST(LzwCodeWidths, EndCodeIsAsWideAsTheDecoderReadsIt)
{
    int found = 0;
    for (int bits : {1, 4, 8}) {
        std::mt19937 random(60 + bits);
        const std::vector<uint8_t> sequence = randomPixels(bits, 1200, random);
        for (int width = 1; width <= 1200; ++width) {
            const std::vector<uint8_t> prefix(sequence.begin(), sequence.begin() + width);
            const Raster raster = makeRaster(bits, width, 1, prefix, 8);
            ReferenceTrace trace;
            referenceEncode(raster, &trace);
            const std::size_t n = trace.codes.size();
            if (n < 3 || trace.codes[n - 1].second == trace.codes[n - 2].second)
                continue;
            SCOPED_TRACE("bits " + std::to_string(bits) + ", width " + std::to_string(width));
            const StrictDecode strict = strictDecode(encode(raster));
            ASSERT_TRUE(strict.ok) << strict.error;
            EXPECT_EQ(strict.codes.back(),
                      std::make_pair(LzwCodeConstants::forBitCount(bits).endCode, trace.codes[n - 2].second + 1));
            expectEncodesExactly(raster);
            ++found;
        }
    }
    EXPECT_GE(found, 3);
}

// ---------------------------------------------------------------------------------
// Constants that start the packer at any code width.
LzwCodeConstants packerConstants(int width)
{
    LzwCodeConstants constants;
    constants.initialWidth = width;
    constants.minCodeSize = width - 1;
    constants.clearCode = 1u << (width - 1);
    constants.endCode = constants.clearCode + 1;
    return constants;
}

// The packer against a plain 260-byte byte-wise packer: whole sub-blocks of 255 bytes, the
// rest in a last shorter one, no empty sub-block, exactly 2040 bits fill one block.
TEST(LzwCodePacker, PacksLikeAPlainBytewisePacker)
{
    struct Case {
        int width;
        int codes;
    };
    const std::vector<Case> cases = {{10, 0},   {10, 1},   {10, 204}, {10, 205}, {12, 170},
                                     {12, 340}, {9, 1000}, {3, 680},  {12, 171}, {5, 4000}};
    std::mt19937 random(9);
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", codes " + std::to_string(c.codes));
        std::vector<uint32_t> codes;
        for (int i = 0; i < c.codes; ++i)
            codes.push_back(random() & ((1u << c.width) - 1));

        // The plain packer: OR the low byte in, assign the next two.
        std::vector<uint8_t> expected;
        uint8_t pending[260] = {};
        int bitPos = 0;
        for (uint32_t code : codes) {
            const uint32_t shifted = code << (bitPos % 8);
            pending[bitPos / 8] |= static_cast<uint8_t>(shifted);
            pending[bitPos / 8 + 1] = static_cast<uint8_t>(shifted >> 8);
            pending[bitPos / 8 + 2] = static_cast<uint8_t>(shifted >> 16);
            bitPos += c.width;
            if (bitPos >= 2040) {
                expected.push_back(255);
                expected.insert(expected.end(), pending, pending + 255);
                pending[0] = pending[255];
                pending[1] = pending[256];
                std::memset(pending + 2, 0, 255);
                bitPos -= 2040;
            }
        }
        if (const int n = (bitPos + 7) / 8; n > 0) {
            expected.push_back(static_cast<uint8_t>(n));
            expected.insert(expected.end(), pending, pending + n);
        }
        expected.push_back(0);

        MemoryStream target;
        LzwCodePacker packer(target, packerConstants(c.width));
        for (uint32_t code : codes)
            packer.PutCode(code);
        packer.FinishCodes();
        EXPECT_EQ(target.bytes(), expected);
    }
}

TEST(LzwCodePacker, ExactlyOneFullSubBlockLeavesNothingPending)
{
    MemoryStream target;
    LzwCodePacker packer(target, packerConstants(10));
    for (int i = 0; i < 204; ++i) // 2040 bits
        packer.PutCode(0x3FF);
    packer.FinishCodes();
    const std::vector<uint8_t> bytes = target.bytes();
    ASSERT_EQ(bytes.size(), 1u + 255u + 1u);
    EXPECT_EQ(bytes.front(), 255);
    EXPECT_EQ(bytes.back(), 0);
    for (std::size_t i = 1; i <= 255; ++i)
        ASSERT_EQ(bytes[i], 0xFF) << i;
}

// A whole raster whose codes take exactly 2040 bits: one full sub-block, then only
// the terminator. Found by searching prefixes of a random sequence.
TEST(LzwCodePacker, RasterOfExactly2040BitsEndsWithFullBlockAndTerminator)
{
    int found = 0;
    for (int bits : {1, 4, 8}) {
        std::mt19937 random(40 + bits);
        const std::vector<uint8_t> sequence = randomPixels(bits, 3000, random);
        for (int width = 1; width <= 3000; ++width) {
            const std::vector<uint8_t> prefix(sequence.begin(), sequence.begin() + width);
            const Raster raster = makeRaster(bits, width, 1, prefix, 8);
            ReferenceTrace trace;
            referenceEncode(raster, &trace);
            if (trace.totalBits < 2040)
                continue;
            if (trace.totalBits == 2040) {
                SCOPED_TRACE("bits " + std::to_string(bits) + ", width " + std::to_string(width));
                const auto bytes = encode(raster);
                ASSERT_EQ(bytes.size(), 1u + 256u + 1u);
                EXPECT_EQ(bytes[1], 255);
                EXPECT_EQ(bytes.back(), 0);
                expectEncodesExactly(raster);
                ++found;
            }
            break;
        }
    }
    // Not every bit count has such a prefix in its sequence, but some do.
    EXPECT_GT(found, 0);
}

// ---------------------------------------------------------------------------------
// Byte identity and decodability over many rasters.
struct SweepCase {
    int bits;
    const char* kind;
};

class LzwSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(LzwSweep, EveryWidthAndHeightMatchesTheReference)
{
    const SweepCase& sweep = GetParam();
    const std::string kind = sweep.kind;
    std::mt19937 random(static_cast<uint32_t>(sweep.bits * 1000 + kind.size()));
    for (int width = 1; width <= 33; ++width)
        for (int height : {1, 2, 3, 7, 16}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height));
            const std::size_t count = static_cast<std::size_t>(width) * height;
            std::vector<uint8_t> pixels;
            if (kind == "random")
                pixels = randomPixels(sweep.bits, count, random);
            else if (kind == "runs")
                pixels = runPixels(sweep.bits, count, 3, 40, random);
            else
                pixels.assign(count, static_cast<uint8_t>((1u << sweep.bits) - 1));
            const Raster raster = makeRaster(sweep.bits, width, height, pixels, random());
            expectEncodesExactly(raster);
            // Other garbage in the fill bytes and beyond-width bits changes nothing.
            ASSERT_EQ(encode(raster), encode(makeRaster(sweep.bits, width, height, pixels, random())));
        }
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, LzwSweep,
    ::testing::Values(SweepCase{1, "random"}, SweepCase{1, "runs"}, SweepCase{1, "uniform"},
                      SweepCase{4, "random"}, SweepCase{4, "runs"}, SweepCase{4, "uniform"},
                      SweepCase{8, "random"}, SweepCase{8, "runs"}, SweepCase{8, "uniform"}),
    [](const auto& info) { return std::string(info.param.kind) + std::to_string(info.param.bits); });

// Large rasters that pass through many fill-and-clear cycles, with every kind of
// content the run shortcut and the hash see: noise, long and short runs, charts.
struct LargeCase {
    const char* name;
    int bits;
    int width;
    int height;
    int colours;
    int maxRun; // 0: noise, -1: chart, otherwise runs
    bool fillsTable;
};

class LzwLarge : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LzwLarge, MatchesTheReferenceThroughManyClears)
{
    const LargeCase& c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.width * 31 + c.height + c.maxRun));
    const std::size_t count = static_cast<std::size_t>(c.width) * c.height;
    std::vector<uint8_t> pixels;
    if (c.maxRun == 0)
        pixels = randomPixels(c.bits, count, random);
    else if (c.maxRun < 0)
        pixels = chartPixels(c.bits, c.width, c.height, random);
    else
        pixels = runPixels(c.bits, count, c.colours, c.maxRun, random);
    const Raster raster = makeRaster(c.bits, c.width, c.height, pixels, random());
    ReferenceTrace trace;
    referenceEncode(raster, &trace);
    if (c.fillsTable) {
        EXPECT_GE(trace.pixelOfFirstFullTable, 0) << "the raster should fill the table";
    }
    expectEncodesExactly(raster);
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, LzwLarge,
    ::testing::Values(LargeCase{"Noise8", 8, 301, 211, 256, 0, true},
                      LargeCase{"Noise4", 4, 257, 190, 16, 0, true},
                      LargeCase{"Noise1", 1, 403, 300, 2, 0, true},
                      LargeCase{"ShortRuns8", 8, 509, 300, 200, 6, true},
                      LargeCase{"LongRuns8", 8, 1023, 369, 5, 400, false},
                      LargeCase{"MidRuns8", 8, 1023, 369, 12, 60, true},
                      LargeCase{"Runs4", 4, 640, 480, 16, 50, true},
                      LargeCase{"Runs1", 1, 999, 777, 2, 90, true},
                      LargeCase{"Chart8", 8, 1023, 369, 256, -1, false},
                      LargeCase{"Chart4", 4, 333, 250, 16, -1, false},
                      LargeCase{"Chart1", 1, 511, 257, 2, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Anti-aliased charts, as the program saves them, reduced to palette indices by the
// quantiser to many values and to few, and the same with short runs: the encoder picks
// the run walk for the first two and the hash walk for the third, and every walk is
// compared with the reference on each.
std::vector<uint8_t> chartIndices(const testing::AntiAliasedChart& chart, int coloursWanted)
{
    BitmapInfoHeader header;
    header.biWidth = chart.width;
    header.biHeight = chart.height;
    header.biBitCount = 24;
    const std::size_t stride24 = RowStride(chart.width, 24), stride8 = RowStride(chart.width, 8);
    std::vector<uint8_t> rows(stride24 * static_cast<std::size_t>(chart.height), 0);
    for (int y = 0; y < chart.height; ++y) // bottom-up
        std::memcpy(rows.data() + stride24 * static_cast<std::size_t>(chart.height - 1 - y),
                    chart.pixels.data() + 3 * static_cast<std::size_t>(chart.width) * y, 3 * std::size_t(chart.width));
    std::vector<uint8_t> palette(1024);
    ReduceByFrequency(header, palette.data(), rows.data(), rows.data(), coloursWanted, 0xFF, 0xFF, 0xFF);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < chart.height; ++y) { // top row first
        const uint8_t* row = rows.data() + stride8 * static_cast<std::size_t>(chart.height - 1 - y);
        pixels.insert(pixels.end(), row, row + chart.width);
    }
    return pixels;
}

std::size_t distinctValues(const std::vector<uint8_t>& pixels)
{
    std::vector<bool> seen(256);
    std::size_t count = 0;
    for (uint8_t p : pixels)
        if (!seen[p]) {
            seen[p] = true;
            ++count;
        }
    return count;
}

double repeatShare(const std::vector<uint8_t>& pixels, int width)
{
    std::size_t repeats = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        repeats += i % static_cast<std::size_t>(width) != 0 && pixels[i] == pixels[i - 1];
    return static_cast<double>(repeats) / static_cast<double>(pixels.size());
}

TEST(LzwAntiAliasedChart, EveryWalkMatchesTheReference)
{
    for (const auto& [width, height] : {std::pair{1023, 369}, std::pair{301, 97}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(width, height, 5);

        const std::vector<uint8_t> many = chartIndices(chart, 256);
        ASSERT_GT(distinctValues(many), 32u);
        ASSERT_GE(repeatShare(many, width), 0.75);
        expectEncodesExactly(makeRaster(8, width, height, many, 1));

        const std::vector<uint8_t> few = chartIndices(chart, 20);
        ASSERT_LE(distinctValues(few), 32u);
        expectEncodesExactly(makeRaster(8, width, height, few, 2));

        // The same chart with every other pixel of a column band replaced: short runs.
        std::vector<uint8_t> broken = many;
        std::mt19937 random(7);
        for (std::size_t i = 0; i < broken.size(); ++i)
            if (random() % 3 != 0)
                broken[i] = static_cast<uint8_t>(random());
        ASSERT_LT(repeatShare(broken, width), 0.75);
        expectEncodesExactly(makeRaster(8, width, height, broken, 3));
    }
}

// ---------------------------------------------------------------------------------
// Indices handed over as runs: the bytes are those of the same raster as rows.

// The runs of a raster given top row first, stored rows bottom-up. Each run's value
// is its pixel, or its pixel + 256 for every other run, and runs are cut in two at
// random, so that neighbouring runs of different values often share a palette index.
IndexRuns runsOf(const std::vector<uint8_t>& pixels, int width, int height, std::mt19937& random)
{
    IndexRuns runs;
    runs.width = width;
    runs.height = height;
    runs.indexOf.resize(512);
    for (std::size_t value = 0; value < runs.indexOf.size(); ++value)
        runs.indexOf[value] = static_cast<uint8_t>(value & 0xFF);
    bool alternate = false;
    auto push = [&](uint8_t pixel, std::size_t length) {
        const uint32_t value = pixel + (alternate ? 256u : 0u);
        alternate = !alternate;
        runs.runs.push_back(value | static_cast<uint32_t>(length << IndexRuns::ValueBits));
    };
    for (int stored = 0; stored < height; ++stored) {
        runs.rowStarts.push_back(static_cast<uint32_t>(runs.runs.size()));
        const uint8_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - stored) * width;
        for (int x = 0; x < width;) {
            int end = x + 1;
            while (end < width && row[end] == row[x])
                ++end;
            const std::size_t length = static_cast<std::size_t>(end - x);
            if (length > 1 && random() % 4 == 0) {
                const std::size_t cut = 1 + random() % (length - 1);
                push(row[x], cut);
                push(row[x], length - cut);
            } else {
                push(row[x], length);
            }
            x = end;
        }
    }
    runs.rowStarts.push_back(static_cast<uint32_t>(runs.runs.size()));
    return runs;
}

std::vector<uint8_t> encodeRuns(const IndexRuns& runs, const ProgressCallback& progress = {})
{
    MemoryStream target;
    LzwEncodeRuns(target, runs, progress);
    return target.bytes();
}

TEST(LzwRuns, SameBytesAsTheRasterForEveryKindOfPicture)
{
    std::mt19937 random(11);
    const testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(1023, 369, 5);
    const std::vector<uint8_t> many = chartIndices(chart, 256);
    const std::vector<uint8_t> few = chartIndices(chart, 20);
    ASSERT_GT(distinctValues(many), 32u);
    ASSERT_LE(distinctValues(few), 32u);
    const struct {
        const char* name;
        int width, height;
        std::vector<uint8_t> pixels;
    } cases[] = {
        {"chart of many indices", 1023, 369, many},
        {"chart of few indices", 1023, 369, few},
        {"short runs through many clears", 999, 777, runPixels(8, 999 * 777, 256, 6, random)},
        {"one colour", 2999, 600, std::vector<uint8_t>(2999 * 600, 7)},
        {"one pixel", 1, 1, {200}},
        {"one column", 1, 300, runPixels(8, 300, 3, 9, random)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster raster = makeRaster(8, c.width, c.height, c.pixels, 5);
        EXPECT_EQ(encodeRuns(runsOf(c.pixels, c.width, c.height, random)), encode(raster));
    }
    // The proven walks stand in for the reference on the large cases; on a chart the
    // reference itself is fast enough.
    EXPECT_EQ(encodeRuns(runsOf(many, 1023, 369, random)), referenceEncode(makeRaster(8, 1023, 369, many, 6)));
}

// The quantiser's own hand-over: its runs code to the bytes of its index rows. A picture
// of too many runs for the record (a checkerboard over the ground) gets the index rows
// instead.
TEST(LzwRuns, QuantiserRunsCodeAsItsRows)
{
    for (const auto& [width, height, asRuns] :
         {std::tuple{1023, 369, true}, std::tuple{301, 97, true}, std::tuple{301, 97, false}}) {
        SCOPED_TRACE(std::to_string(width) + (asRuns ? " as runs" : " as rows"));
        // Labels as sparse as on the program's charts.
        testing::AntiAliasedChart chart = testing::drawAntiAliasedChart(width, height, 3, 6000);
        if (!asRuns)
            for (std::size_t i = 0; i < chart.pixels.size(); i += 6)
                chart.pixels[i] ^= 1;
        PixelRows24 rows;
        rows.first = chart.pixels.data() + 3 * static_cast<std::size_t>(width) * (height - 1);
        rows.step = -3 * static_cast<std::ptrdiff_t>(width);
        rows.width = width;
        rows.height = height;
        const std::size_t rowsSize = RowStride(width, 8) * static_cast<std::size_t>(height);
        std::vector<uint8_t> palette(1024), paletteOfRuns(1024);
        std::vector<uint8_t> rows8(rowsSize), rowsOfRuns(rowsSize);
        ReduceRowsByFrequency(rows, palette.data(), rows8.data(), 256, 0xFF, 0xFF, 0xFF);
        IndexRuns runs;
        int rowsAsked = 0;
        ASSERT_EQ(ReduceRowsToRuns(rows, paletteOfRuns.data(), 256, 0xFF, 0xFF, 0xFF, runs,
                                   [&] {
                                       ++rowsAsked;
                                       return rowsOfRuns.data();
                                   }),
                  asRuns);
        EXPECT_EQ(rowsAsked, asRuns ? 0 : 1);
        EXPECT_EQ(paletteOfRuns, palette);
        BitmapInfoHeader header;
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = 8;
        MemoryStream fromRows;
        LzwEncodeRaster(fromRows, header, false, rows8.data(), {});
        if (asRuns) {
            EXPECT_EQ(encodeRuns(runs), fromRows.bytes());
        } else {
            for (int y = 0; y < height; ++y) // the fill bytes carry no meaning
                ASSERT_TRUE(std::equal(rows8.begin() + RowStride(width, 8) * y, rows8.begin() + RowStride(width, 8) * y + width,
                                       rowsOfRuns.begin() + RowStride(width, 8) * y));
        }
    }
}

TEST(LzwRuns, RecordsThatDoNotFitTogetherAreRefused)
{
    std::mt19937 random(3);
    const std::vector<uint8_t> pixels = runPixels(8, 40 * 30, 4, 9, random);
    const IndexRuns good = runsOf(pixels, 40, 30, random);
    const struct {
        const char* name;
        void (*spoil)(IndexRuns&);
    } cases[] = {
        {"a row start missing", [](IndexRuns& r) { r.rowStarts.pop_back(); }},
        {"last start not the end", [](IndexRuns& r) { r.rowStarts.back() -= 1; }},
        {"a start beyond the runs", [](IndexRuns& r) { r.rowStarts[5] = static_cast<uint32_t>(r.runs.size() + 9); }},
        {"starts out of order", [](IndexRuns& r) { std::swap(r.rowStarts[20], r.rowStarts[21]); }},
        {"a row too short", [](IndexRuns& r) { r.runs[r.rowStarts[29]] -= 1u << IndexRuns::ValueBits; }},
        {"a value without an index", [](IndexRuns& r) { r.runs[3] |= IndexRuns::ValueMask; }},
        {"negative width", [](IndexRuns& r) { r.width = -40; }},
    };
    ASSERT_NO_THROW(encodeRuns(good));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexRuns spoilt = good;
        c.spoil(spoilt);
        MemoryStream target;
        EXPECT_THROW(LzwEncodeRuns(target, spoilt, {}), EInvalidGraphicOperation);
        EXPECT_EQ(target.size(), 0u);
    }
}

// One colour only: the k-th code after a clear stands for k pixels, until code 4094
// has been assigned; then the one-pixel code and a clear code follow, over and over,
// each fill happening in the middle of the run. The code sequence is known exactly,
// so it is checked code by code (the step-by-step reference is far too slow here:
// its rolling hash sends every string longer than about 600 pixels to slot 0).
TEST(LzwUniform, SingleColourPassesSeveralClears)
{
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const int width = 2999, height = 6000;
        const std::size_t count = static_cast<std::size_t>(width) * height;
        const uint8_t colour = static_cast<uint8_t>((1u << bits) - 1);
        const Raster raster = makeRaster(bits, width, height, std::vector<uint8_t>(count, colour), 4);

        const LzwCodeConstants constants = LzwCodeConstants::forBitCount(bits);
        std::vector<std::pair<uint32_t, int>> expected = {{constants.clearCode, constants.initialWidth}};
        std::size_t left = count;
        int clears = 0;
        while (left > 0) {
            int codeWidth = constants.initialWidth;
            uint32_t lastCode = constants.endCode;
            uint32_t threshold = 1u << constants.initialWidth;
            std::vector<uint32_t> runCodes = {colour}; // run of length k+1 -> code
            std::size_t k = 1;
            bool cleared = false;
            while (left > 0) {
                if (left <= k) { // the rest is one run already in the table
                    expected.emplace_back(runCodes[left - 1], codeWidth);
                    if (lastCode + 1 >= threshold && codeWidth < 12)
                        ++codeWidth;
                    left = 0;
                    break;
                }
                expected.emplace_back(runCodes[k - 1], codeWidth);
                left -= k;
                // The pixel that broke the match begins the next, one longer run.
                runCodes.push_back(++lastCode);
                ++k;
                if (lastCode >= threshold) {
                    threshold <<= 1;
                    ++codeWidth;
                } else if (lastCode >= 4094) {
                    expected.emplace_back(colour, 12);
                    expected.emplace_back(constants.clearCode, 12);
                    --left;
                    cleared = true;
                    ++clears;
                    break;
                }
            }
            if (!cleared) {
                expected.emplace_back(constants.endCode, codeWidth);
                break;
            }
            if (left == 0)
                expected.emplace_back(constants.endCode, constants.initialWidth);
        }
        ASSERT_GE(clears, 2);

        const auto bytes = encode(raster);
        const StrictDecode strict = strictDecode(bytes);
        ASSERT_TRUE(strict.ok) << strict.error;
        EXPECT_EQ(strict.codes, expected);
        EXPECT_EQ(strict.pixels, raster.pixels);
        const auto decoded = DecodeImageDataWithGiflib(bytes, width, height, bits);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.raster(), raster.pixels);
    }
}

TEST(LzwInterlaced, RowsFollowTheFourPassOrder)
{
    std::mt19937 random(77);
    for (int height : {1, 2, 3, 4, 5, 8, 9, 13, 29}) {
        SCOPED_TRACE(height);
        const int width = 11;
        const Raster raster = makeRaster(8, width, height,
                                         runPixels(8, static_cast<std::size_t>(width) * height, 4, 9, random), 1);
        const auto bytes = encode(raster, true);
        const auto decoded = DecodeImageDataWithGiflib(bytes, width, height, 8, true);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.raster(), raster.pixels);
    }
}

TEST(LzwErrors, RejectsBitCountsOtherThanOneFourEight)
{
    for (uint16_t bits : {0, 2, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        BitmapInfoHeader header;
        header.biWidth = 2;
        header.biHeight = 2;
        header.biBitCount = bits;
        std::vector<uint8_t> rows(64);
        MemoryStream target;
        EXPECT_THROW(LzwEncodeRaster(target, header, false, rows.data(), {}), EInvalidGraphicOperation);
        EXPECT_EQ(target.size(), 0u);
    }
}

// ---------------------------------------------------------------------------------
// Progress protocol.
struct ProgressCall {
    ProgressStage stage;
    int percent;
    std::string message;
    bool operator==(const ProgressCall&) const = default;
};

TEST(LzwProgress, StartsReportsEveryRowAndEnds)
{
    std::mt19937 random(1);
    const Raster raster = makeRaster(8, 5, 3, randomPixels(8, 15, random), 1);
    std::vector<ProgressCall> calls;
    encode(raster, false, [&](ProgressStage stage, int percent, const std::string& message) {
        calls.push_back({stage, percent, message});
    });
    const std::vector<ProgressCall> expected = {{ProgressStage::Starting, 0, ""},
                                                {ProgressStage::Running, 33, ""},
                                                {ProgressStage::Running, 66, ""},
                                                {ProgressStage::Running, 100, ""},
                                                {ProgressStage::Ending, 100, ""}};
    EXPECT_EQ(calls, expected);
}

TEST(LzwProgress, FailureEndsWithZeroAndTheMessageThenGoesOn)
{
    std::mt19937 random(2);
    const Raster raster = makeRaster(8, 300, 40, randomPixels(8, 12000, random), 1);
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"abort", [] { throw EAbort(); }, "Operation aborted"},
        {"other error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProgressCall> calls;
        MemoryStream target;
        auto progress = [&](ProgressStage stage, int percent, const std::string& message) {
            calls.push_back({stage, percent, message});
            if (stage == ProgressStage::Running && percent >= 50)
                c.fail();
        };
        if (std::string(c.name) == "abort") {
            EXPECT_THROW(LzwEncodeRaster(target, raster.header, false, raster.rows.data(), progress), EAbort);
        } else {
            EXPECT_THROW(LzwEncodeRaster(target, raster.header, false, raster.rows.data(), progress),
                         std::runtime_error);
        }
        ASSERT_EQ(calls.size(), 1u + 20u + 1u); // starting, rows 1..20, ending
        EXPECT_EQ(calls.front(), (ProgressCall{ProgressStage::Starting, 0, ""}));
        EXPECT_EQ(calls[20], (ProgressCall{ProgressStage::Running, 50, ""}));
        EXPECT_EQ(calls.back(), (ProgressCall{ProgressStage::Ending, 0, c.message}));
        // A half-coded frame must not look like coded data to a later save.
        EXPECT_EQ(target.size(), 0u);
    }
}

TEST(LzwProgress, AbortOnStartingStillEnds)
{
    const Raster raster = makeRaster(8, 2, 2, {1, 2, 3, 4}, 1);
    std::vector<ProgressCall> calls;
    MemoryStream target;
    EXPECT_THROW(LzwEncodeRaster(target, raster.header, false, raster.rows.data(),
                                 [&](ProgressStage stage, int percent, const std::string& message) {
                                     calls.push_back({stage, percent, message});
                                     if (stage == ProgressStage::Starting)
                                         throw EAbort();
                                 }),
                 EAbort);
    const std::vector<ProgressCall> expected = {{ProgressStage::Starting, 0, ""},
                                                {ProgressStage::Ending, 0, "Operation aborted"}};
    EXPECT_EQ(calls, expected);
}

} // namespace
} // namespace vizode::gif
