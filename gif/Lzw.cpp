#include "Lzw.h"

#include "GifErrors.h"

#include <array>
#include <exception>
#include <memory>
#include <vector>

namespace vizode::gif {

LzwCodeConstants LzwCodeConstants::forBitCount(int bitCount)
{
    LzwCodeConstants constants;
    // One bit wider than the pixels, so that the clear and end codes fit above the
    // colour indices; a decoder rejects a minimum code size of 1, hence at least 3.
    constants.initialWidth = bitCount + 1 < 3 ? 3 : bitCount + 1;
    constants.minCodeSize = constants.initialWidth - 1;
    constants.clearCode = 1u << constants.minCodeSize;
    constants.endCode = constants.clearCode + 1;
    return constants;
}

void TLzwCodeWriter::writeFramed(MemoryStream& target, std::size_t count)
{
    // Each sub-block is its length byte followed by the bytes; the framed copy is
    // built first so that the target grows once per batch, not once per block.
    uint8_t framed[RawCapacity + RawCapacity / SubBlockBytes + 1];
    std::size_t framedBytes = 0;
    for (std::size_t offset = 0; offset < count; offset += SubBlockBytes) {
        const std::size_t length = count - offset < SubBlockBytes ? count - offset : SubBlockBytes;
        framed[framedBytes++] = static_cast<uint8_t>(length);
        std::memcpy(framed + framedBytes, m_raw + offset, length);
        framedBytes += length;
    }
    target.write(framed, framedBytes);
}

void TLzwCodeWriter::flushFullBlocks(MemoryStream& target)
{
    writeFramed(target, m_rawBytes);
    m_rawBytes = 0;
}

void TLzwCodeWriter::FinishCodes(MemoryStream& target)
{
    // The bits still in the accumulator, rounded up to whole bytes; the unused high
    // bits of the last byte are zero.
    while (m_accumulatorBits > 0) {
        if (m_rawBytes == RawCapacity)
            flushFullBlocks(target);
        m_raw[m_rawBytes++] = static_cast<uint8_t>(m_accumulator);
        m_accumulator >>= 8;
        m_accumulatorBits -= 8;
    }
    m_accumulator = 0;
    m_accumulatorBits = 0;
    if (m_rawBytes > 0)
        writeFramed(target, m_rawBytes);
    m_rawBytes = 0;
    target.writeByte(0); // block terminator
}

namespace {

// The string dictionary of one fill-and-clear cycle.
//
// Strings that are runs of one pixel value (p, pp, ppp, ...) are kept apart, as one
// list of codes per pixel value: a dictionary only ever holds such a run together
// with all its shorter runs, so "the longest run of p that is in the table" is the
// list's length and a run of any length is found by index. That is what lets the
// encoder cross a run of equal pixels with one step per code written instead of
// one per pixel.
//
// Every other string is found by (prefix code, appended pixel) in one of two ways.
// A raster with few distinct pixel values (every 1- and 4-bit raster, and charts)
// gets a direct child table: one row per code with a slot per distinct value, so a
// lookup is a single load; a code's row is emptied when the code is assigned, so a
// clear only has to empty the rows of the one-pixel codes. Other rasters use an
// open-addressing hash. Which structure holds a string never changes what is found:
// the output depends only on the dictionary's contents.
class LzwStringTable {
public:
    // Direct child table for rasters whose values map to at most 2^symbolBits
    // symbols through symbols; a hash when symbols is empty.
    LzwStringTable(const std::array<uint8_t, 256>& symbols, int symbolBits, uint32_t clearCode)
        : m_symbols(symbols), m_symbolBits(symbolBits), m_clearCode(clearCode)
    {
        m_children.assign(std::size_t{4096} << symbolBits, 0);
    }
    explicit LzwStringTable(uint32_t clearCode) : m_clearCode(clearCode)
    {
        m_slots.assign(SlotCount, EmptySlot);
    }

    // The code of prefix followed by pixel, or 0 when the table lacks it (no string
    // is ever given code 0).
    template <bool Direct>
    uint32_t find(uint32_t prefix, uint8_t pixel) const
    {
        if constexpr (Direct) {
            return m_children[(prefix << m_symbolBits) | m_symbols[pixel]];
        } else {
            const uint32_t key = (prefix << 8) | pixel;
            for (uint32_t slot = hashOf(key);; slot = (slot + 1) & SlotMask) {
                const uint32_t stored = m_slots[slot];
                if (stored == EmptySlot)
                    return 0;
                if ((stored >> CodeBits) == key)
                    return stored & CodeMask;
            }
        }
    }

    template <bool Direct>
    void insert(uint32_t prefix, uint8_t pixel, uint32_t code)
    {
        if constexpr (Direct) {
            m_children[(prefix << m_symbolBits) | m_symbols[pixel]] = static_cast<uint16_t>(code);
            emptyRow(code);
        } else {
            const uint32_t key = (prefix << 8) | pixel;
            uint32_t slot = hashOf(key);
            while (m_slots[slot] != EmptySlot)
                slot = (slot + 1) & SlotMask;
            m_slots[slot] = (key << CodeBits) | code;
        }
    }

    // Length of the longest run of pixel in the table (a single pixel is always there).
    uint32_t longestRun(uint8_t pixel) const
    {
        return 1 + static_cast<uint32_t>(m_runs[pixel].size());
    }
    // Code of the run of length 1 to longestRun(pixel).
    uint32_t runCode(uint8_t pixel, uint32_t length) const
    {
        return length == 1 ? pixel : m_runs[pixel][length - 2];
    }
    // Records that code stands for the run one longer than longestRun(pixel).
    void extendRun(uint8_t pixel, uint32_t code)
    {
        m_runs[pixel].push_back(static_cast<uint16_t>(code));
        if (!m_children.empty())
            emptyRow(code);
    }

    void clear()
    {
        if (!m_children.empty())
            std::fill(m_children.begin(), m_children.begin() + (std::size_t{m_clearCode} << m_symbolBits), 0);
        else
            std::fill(m_slots.begin(), m_slots.end(), EmptySlot);
        for (auto& run : m_runs)
            run.clear();
    }

private:
    // 8192 slots for at most 4094 - 6 entries: never more than half full, so a probe
    // ends quickly at an empty slot or the match. A slot holds key << 12 | code; no
    // stored value is 0, because no string is ever given code 0.
    static constexpr uint32_t SlotCount = 8192;
    static constexpr uint32_t SlotMask = SlotCount - 1;
    static constexpr uint32_t EmptySlot = 0;
    static constexpr int CodeBits = 12;
    static constexpr uint32_t CodeMask = (1u << CodeBits) - 1;

    static uint32_t hashOf(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    void emptyRow(uint32_t code)
    {
        std::fill_n(m_children.begin() + (std::size_t{code} << m_symbolBits), std::size_t{1} << m_symbolBits, 0);
    }

    std::array<uint8_t, 256> m_symbols{};
    int m_symbolBits = 0;
    uint32_t m_clearCode;
    std::vector<uint16_t> m_children;
    std::vector<uint32_t> m_slots;
    std::array<std::vector<uint16_t>, 256> m_runs;
};

// The direct child table pays off while its rows stay small.
constexpr int MaxDirectSymbols = 32;

// Numbers the distinct values of an 8-bit raster 0, 1, 2, ... into symbols; returns
// false as soon as there are more than MaxDirectSymbols of them.
bool numberDistinctValues(const uint8_t* rows, std::size_t width, std::size_t height, std::size_t stride,
                          std::array<uint8_t, 256>& symbols, int& count)
{
    std::array<bool, 256> seen{};
    count = 0;
    for (std::size_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + stride * y;
        uint64_t previousWord = 0;
        bool havePrevious = false;
        std::size_t x = 0;
        // Eight pixels equal to the eight before them hold no new value.
        for (; x + 8 <= width; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            if (havePrevious && word == previousWord)
                continue;
            previousWord = word;
            havePrevious = true;
            for (int i = 0; i < 8; ++i) {
                const uint8_t value = row[x + static_cast<std::size_t>(i)];
                if (!seen[value]) {
                    if (count == MaxDirectSymbols)
                        return false;
                    seen[value] = true;
                    symbols[value] = static_cast<uint8_t>(count++);
                }
            }
        }
        for (; x < width; ++x) {
            const uint8_t value = row[x];
            if (!seen[value]) {
                if (count == MaxDirectSymbols)
                    return false;
                seen[value] = true;
                symbols[value] = static_cast<uint8_t>(count++);
            }
        }
    }
    return true;
}

// Length of the run of value pixel in row[from..width).
std::size_t runLength(const uint8_t* row, std::size_t from, std::size_t width, uint8_t pixel)
{
    std::size_t end = from;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t pattern = 0x0101010101010101ull * pixel;
        while (end + 8 <= width) {
            uint64_t word;
            std::memcpy(&word, row + end, 8);
            const uint64_t differing = word ^ pattern;
            if (differing != 0)
                return end - from + static_cast<std::size_t>(std::countr_zero(differing) / 8);
            end += 8;
        }
    }
    while (end < width && row[end] == pixel)
        ++end;
    return end - from;
}

// The common interface of the two encoder variants below.
class RasterEncoder {
public:
    virtual ~RasterEncoder() = default;
    virtual void putClearCode() = 0;
    virtual void encodeRow(const uint8_t* row, std::size_t width) = 0;
    virtual void finish() = 0;
};

// The dictionary walk over the pixel sequence, fed one row at a time.
template <bool Direct>
class LzwRasterEncoder final : public RasterEncoder {
public:
    LzwRasterEncoder(MemoryStream& target, const LzwCodeConstants& constants, LzwStringTable table)
        : m_target(target), m_constants(constants), m_writer(constants.initialWidth), m_table(std::move(table))
    {
        startCycle();
    }

    void putClearCode() override { m_writer.PutCode(m_target, m_constants.clearCode); }

    void encodeRow(const uint8_t* row, std::size_t width) override
    {
        // The walk's state lives in locals for the loop, so that it stays in
        // registers; the string in progress is written back at the end of the row.
        std::size_t i = 0;
        if (!m_hasPending && width > 0)
            startString(row[i++]);
        uint32_t pendingCode = m_pendingCode;
        int runPixel = m_runPixel;
        while (i < width) {
            const uint8_t pixel = row[i];
            if (runPixel == pixel) {
                m_pendingCode = pendingCode;
                const std::size_t run = runLength(row, i, width, pixel);
                extendRunString(pixel, run);
                i += run;
                if (!m_hasPending) {
                    if (i == width)
                        return;
                    startString(row[i++]);
                }
                pendingCode = m_pendingCode;
                runPixel = m_runPixel;
                continue;
            }
            const uint32_t code = m_table.find<Direct>(pendingCode, pixel);
            ++i;
            if (code != 0) {
                pendingCode = code;
                runPixel = NoRun;
                continue;
            }
            m_writer.PutCode(m_target, pendingCode);
            m_table.insert<Direct>(pendingCode, pixel, ++m_lastCode);
            if (afterAssignment(pixel)) {
                if (i == width)
                    return;
                startString(row[i++]);
            } else {
                startString(pixel);
            }
            pendingCode = m_pendingCode;
            runPixel = m_runPixel;
        }
        m_pendingCode = pendingCode;
        m_runPixel = runPixel;
    }

    void finish() override
    {
        if (m_hasPending) {
            m_writer.PutCode(m_target, m_pendingCode);
            // A decoder adds a table entry for this last code as for every other
            // one; when that entry's code is the one that widens its reads, it
            // reads the end code one bit wider, so the end code is written so.
            if (m_lastCode + 1 >= m_growthThreshold && m_writer.codeWidth() < 12)
                m_writer.setCodeWidth(m_writer.codeWidth() + 1);
        }
        m_writer.PutCode(m_target, m_constants.endCode);
        m_writer.FinishCodes(m_target);
    }

private:
    static constexpr int NoRun = -1;

    void startCycle()
    {
        m_lastCode = m_constants.endCode;
        m_growthThreshold = 1u << m_constants.initialWidth;
        m_writer.setCodeWidth(m_constants.initialWidth);
        m_hasPending = false;
        m_runPixel = NoRun;
    }

    void startString(uint8_t pixel)
    {
        m_pendingCode = pixel;
        m_runPixel = pixel;
        m_runLength = 1;
        m_hasPending = true;
    }

    // Bookkeeping right after a code has been assigned for the string that ended in
    // pixel. Returns true when the table was full and has been cleared; pixel has
    // then been written as its own code, so no string is in progress.
    bool afterAssignment(uint8_t pixel)
    {
        if (m_lastCode >= m_growthThreshold) {
            // A decoder adds its entries one code later than we do, so it widens
            // its reads exactly when the code after this one arrives.
            m_growthThreshold <<= 1;
            m_writer.setCodeWidth(m_writer.codeWidth() + 1);
            return false;
        }
        if (m_lastCode >= LzwLastAssignableCode) {
            // Table full: finish the pixel just read as its own code, then the clear
            // code, both still 12 bits wide, and start a new cycle.
            m_writer.PutCode(m_target, pixel);
            m_writer.PutCode(m_target, m_constants.clearCode);
            m_table.clear();
            startCycle();
            return true;
        }
        return false;
    }

    // The string in progress is the run of pixel of length m_runLength and the next
    // `run` pixels are pixel as well. Greedy matching takes the longest run in the
    // table, writes it when the next pixel no longer fits, adds the run one longer,
    // and starts over from that pixel: one step per code, whatever the run length.
    void extendRunString(uint8_t pixel, std::size_t run)
    {
        uint32_t length = m_runLength;
        while (run > 0) {
            const uint32_t longest = m_table.longestRun(pixel);
            if (length + run <= longest) {
                length += static_cast<uint32_t>(run);
                break;
            }
            run -= longest - length;
            // The longest run is matched and one more pixel of the run follows.
            m_writer.PutCode(m_target, m_table.runCode(pixel, longest));
            m_table.extendRun(pixel, ++m_lastCode);
            --run; // that pixel starts the next string or is written on a clear
            if (afterAssignment(pixel)) {
                if (run == 0)
                    return; // nothing in progress
                --run;
            }
            length = 1;
        }
        m_pendingCode = m_table.runCode(pixel, length);
        m_runPixel = pixel;
        m_runLength = length;
        m_hasPending = true;
    }

    MemoryStream& m_target;
    const LzwCodeConstants m_constants;
    TLzwCodeWriter m_writer;
    LzwStringTable m_table;

    uint32_t m_lastCode = 0;
    uint32_t m_growthThreshold = 0;
    bool m_hasPending = false;
    uint32_t m_pendingCode = 0;
    // When the string in progress is a run of one pixel value: that value and the
    // run's length; NoRun otherwise.
    int m_runPixel = NoRun;
    uint32_t m_runLength = 0;
};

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

void LzwEncodeRaster(MemoryStream& target, const BitmapInfoHeader& header, bool interlaced,
                     const uint8_t* rows, const ProgressCallback& progress)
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

    // Unpacked 1- and 4-bit values are their own symbols; an 8-bit raster gets the
    // direct table only when it uses few distinct values.
    std::array<uint8_t, 256> symbols{};
    int symbolCount = 0;
    bool direct = true;
    if (bitCount == 8) {
        direct = numberDistinctValues(rows, width, height, stride, symbols, symbolCount);
    } else {
        symbolCount = 1 << bitCount;
        for (int value = 0; value < symbolCount; ++value)
            symbols[static_cast<std::size_t>(value)] = static_cast<uint8_t>(value);
    }
    std::unique_ptr<RasterEncoder> encoder;
    if (direct) {
        const int symbolBits = symbolCount <= 1 ? 0 : std::bit_width(static_cast<unsigned>(symbolCount - 1));
        encoder = std::make_unique<LzwRasterEncoder<true>>(
            target, constants, LzwStringTable(symbols, symbolBits, constants.clearCode));
    } else {
        encoder = std::make_unique<LzwRasterEncoder<false>>(target, constants,
                                                            LzwStringTable(constants.clearCode));
    }
    std::vector<uint8_t> unpacked(bitCount == 8 ? 0 : width);

    target.writeByte(static_cast<uint8_t>(constants.minCodeSize));
    encoder->putClearCode(); // every image data block begins with a clear code
    try {
        notify(progress, ProgressStage::Starting, 0, {});
        for (std::size_t n = 0; n < height; ++n) {
            const std::size_t storedRow = height - 1 - imageRowAt(n, height, interlaced);
            const uint8_t* stored = rows + storedRow * stride;
            if (bitCount == 8) {
                encoder->encodeRow(stored, width);
            } else {
                unpackRow(stored, bitCount, width, unpacked.data());
                encoder->encodeRow(unpacked.data(), width);
            }
            notify(progress, ProgressStage::Running,
                   static_cast<int>((n + 1) * 100 / height), {});
        }
        encoder->finish();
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

} // namespace vizode::gif
