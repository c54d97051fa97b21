#include "Lzw.h"

#include "GifErrors.h"

#include <algorithm>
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

void TLzwCodeWriter::PutCodes(MemoryStream& target, const uint16_t* codes, std::size_t count)
{
    // The low 32 bits of the accumulator are stored after every code, but the store
    // position moves on only once they are complete; the buffer is a whole number
    // of words, so a store never passes its end.
    uint64_t accumulator = m_accumulator;
    uint32_t bits = static_cast<uint32_t>(m_accumulatorBits);
    const uint32_t width = static_cast<uint32_t>(m_codeWidth);
    uint8_t* next = m_raw + m_rawBytes;
    uint8_t* const end = m_raw + RawCapacity;
    for (std::size_t i = 0; i < count; ++i) {
        accumulator |= static_cast<uint64_t>(codes[i]) << bits;
        bits += width;
        storeWordAt(next, static_cast<uint32_t>(accumulator));
        const uint32_t complete = bits & 32;
        next += complete >> 3;
        accumulator >>= complete;
        bits -= complete;
        if (next == end) {
            m_rawBytes = RawCapacity;
            flushFullBlocks(target);
            next = m_raw;
        }
    }
    m_accumulator = accumulator;
    m_accumulatorBits = static_cast<int>(bits);
    m_rawBytes = static_cast<std::size_t>(next - m_raw);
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

// The string dictionary of one fill-and-clear cycle, for rasters of few distinct
// values (every 1- and 4-bit raster, and charts).
//
// The encoder reads the raster as runs of equal pixels, and the dictionary is laid
// out for that. A string extended by the pixel it already ends with (S p -> S p p)
// belongs to the same "run chain" as its prefix: a chain is S p, S pp, S ppp, ...
// for one S (for the one-pixel codes, S is empty). A dictionary only ever holds a
// chain together with all its shorter members, so a chain is a list of codes that
// grows at its end, and crossing k more pixels of the run is one index step: the
// string in progress at position i becomes the member at position i + k, or the
// chain's last member is written when the run is longer. The other strings (S q
// with q not the last pixel of S) are found by (prefix code, pixel) in a direct
// child table: one row per code with a slot per distinct value, so a lookup is a
// single load; a code's row is emptied when the code is assigned, so a clear only
// has to empty the rows of the one-pixel codes.
//
// Where a string is kept never changes what is found: the output depends only on
// the dictionary's contents.
class LzwStringTable {
public:
    // Rasters whose values map to at most 2^symbolBits symbols through symbols.
    LzwStringTable(const std::array<uint8_t, 256>& symbols, int symbolBits, uint32_t clearCode)
        : m_symbols(symbols), m_symbolBits(symbolBits), m_clearCode(clearCode)
    {
        m_children.assign(std::size_t{CodeCount} << symbolBits, 0);
        clearChains();
    }

    // The code of prefix followed by pixel, where pixel is not the last pixel of
    // prefix's string, or 0 when the table lacks it (no string is ever given code 0).
    uint32_t find(uint32_t prefix, uint8_t pixel) const
    {
        return m_children[(prefix << m_symbolBits) | m_symbols[pixel]];
    }

    // Assigns code to prefix followed by pixel. extendsRun: pixel is the last pixel of
    // prefix's string, and prefix is then the last member of its chain.
    void add(uint32_t prefix, uint8_t pixel, uint32_t code, bool extendsRun)
    {
        if (extendsRun) {
            if (m_chainOf[prefix] == NoChain)
                startChain(prefix);
            appendToChain(m_chainOf[prefix], code);
        } else {
            m_children[(prefix << m_symbolBits) | m_symbols[pixel]] = static_cast<uint16_t>(code);
            m_chainOf[code] = NoChain;
        }
        std::fill_n(m_children.begin() + (std::size_t{code} << m_symbolBits), std::size_t{1} << m_symbolBits, 0);
    }

    // Position (1 = first) of code in its chain, the chain's length, and the member
    // at a position of code's chain.
    // A code whose string has never been extended by its own last pixel has no
    // chain record yet: it is then the only member of its chain.
    uint32_t positionOf(uint32_t code) const
    {
        return m_chainOf[code] == NoChain ? 1 : m_positionOf[code];
    }
    uint32_t chainLength(uint32_t code) const
    {
        return m_chainOf[code] == NoChain ? 1 : m_chainLength[m_chainOf[code]];
    }
    uint32_t chainMember(uint32_t code, uint32_t position) const
    {
        return m_chainOf[code] == NoChain ? code : m_pool[m_chainStart[m_chainOf[code]] + position - 1];
    }

    void clear()
    {
        std::fill(m_children.begin(), m_children.begin() + (std::size_t{m_clearCode} << m_symbolBits), 0);
        clearChains();
    }

private:
    static constexpr uint32_t CodeCount = 4096;
    // Chains double their room when full, so each takes less than 4 slots per member
    // and the members of one cycle (every code at most once) fit in 4 x 4096 slots.
    static constexpr std::size_t PoolSize = 4 * CodeCount;
    static constexpr uint16_t NoChain = 0xFFFF;

    void clearChains()
    {
        m_pool.resize(PoolSize);
        m_chainStart.resize(CodeCount);
        m_chainLength.resize(CodeCount);
        m_chainRoom.resize(CodeCount);
        m_chainOf.resize(CodeCount);
        m_positionOf.resize(CodeCount);
        m_poolUsed = 0;
        m_chainCount = 0;
        std::fill_n(m_chainOf.begin(), m_clearCode, NoChain); // the one-pixel strings
    }

    uint32_t reserve(uint32_t room)
    {
        const uint32_t start = m_poolUsed;
        m_poolUsed += room;
        if (m_poolUsed > m_pool.size())
            m_pool.resize(m_poolUsed);
        return start;
    }

    void startChain(uint32_t code)
    {
        const uint32_t chain = m_chainCount++;
        m_chainStart[chain] = reserve(1);
        m_chainRoom[chain] = 1;
        m_chainLength[chain] = 1;
        m_pool[m_chainStart[chain]] = static_cast<uint16_t>(code);
        m_chainOf[code] = static_cast<uint16_t>(chain);
        m_positionOf[code] = 1;
    }

    void appendToChain(uint32_t chain, uint32_t code)
    {
        const uint32_t length = m_chainLength[chain];
        if (length == m_chainRoom[chain]) {
            const uint32_t start = reserve(2 * length);
            std::copy_n(m_pool.begin() + m_chainStart[chain], length, m_pool.begin() + start);
            m_chainStart[chain] = start;
            m_chainRoom[chain] = 2 * length;
        }
        m_pool[m_chainStart[chain] + length] = static_cast<uint16_t>(code);
        m_chainLength[chain] = length + 1;
        m_chainOf[code] = static_cast<uint16_t>(chain);
        m_positionOf[code] = static_cast<uint16_t>(length + 1);
    }

    std::array<uint8_t, 256> m_symbols{};
    int m_symbolBits = 0;
    uint32_t m_clearCode;
    std::vector<uint16_t> m_children;

    std::vector<uint16_t> m_pool;
    uint32_t m_poolUsed = 0;
    uint32_t m_chainCount = 0;
    std::vector<uint32_t> m_chainStart;
    std::vector<uint32_t> m_chainLength;
    std::vector<uint32_t> m_chainRoom;
    std::vector<uint16_t> m_chainOf;
    std::vector<uint16_t> m_positionOf;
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
    auto note = [&](uint8_t value) {
        if (seen[value])
            return true;
        if (count == MaxDirectSymbols)
            return false;
        seen[value] = true;
        symbols[value] = static_cast<uint8_t>(count++);
        return true;
    };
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
            for (std::size_t i = 0; i < 8; ++i)
                if (!note(row[x + i]))
                    return false;
        }
        for (; x < width; ++x)
            if (!note(row[x]))
                return false;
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

// The dictionary walk (greedy longest match) over the pixel sequence, fed one row
// at a time and taken one run of equal pixels at a step.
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
        // The walk's state is kept in locals inside the loop so that it stays in
        // registers, and written back around the less frequent steps.
        uint32_t pendingCode = m_pendingCode;
        bool hasPending = m_hasPending;
        uint8_t previous = m_previousPixel;
        std::size_t i = 0;
        while (i < width) {
            const uint8_t pixel = row[i];
            if (hasPending && pixel == previous) {
                // The pixel repeats the last one: the string in progress goes on
                // along its run chain for the whole run, whatever its length.
                const std::size_t run = runLength(row, i, width, pixel);
                m_pendingCode = pendingCode;
                m_hasPending = true;
                continueRun(pixel, run);
                pendingCode = m_pendingCode;
                hasPending = m_hasPending;
                i += run;
                continue;
            }
            ++i;
            previous = pixel;
            if (!hasPending) {
                pendingCode = pixel;
                hasPending = true;
            } else if (const uint32_t code = m_table.find(pendingCode, pixel)) {
                pendingCode = code;
            } else {
                m_pendingCode = pendingCode;
                writeAndAssign(pixel, false);
                pendingCode = m_pendingCode;
                hasPending = m_hasPending;
            }
        }
        m_pendingCode = pendingCode;
        m_hasPending = hasPending;
        m_previousPixel = previous;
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
    void startCycle()
    {
        m_lastCode = m_constants.endCode;
        m_growthThreshold = 1u << m_constants.initialWidth;
        m_writer.setCodeWidth(m_constants.initialWidth);
        m_hasPending = false;
    }

    void startString(uint8_t pixel)
    {
        m_pendingCode = pixel;
        m_hasPending = true;
    }

    // The string in progress followed by pixel is not in the table: write the
    // string's code, give the longer string the next code, and start a new string
    // with pixel. When that assignment fills the table, pixel is written as its own
    // code with the clear code after it, and no string is left in progress.
    void writeAndAssign(uint8_t pixel, bool extendsRun)
    {
        m_writer.PutCode(m_target, m_pendingCode);
        m_table.add(m_pendingCode, pixel, ++m_lastCode, extendsRun);
        if (m_lastCode >= m_growthThreshold) {
            // A decoder adds its entries one code later than we do, so it widens
            // its reads exactly when the code after this one arrives.
            m_growthThreshold <<= 1;
            m_writer.setCodeWidth(m_writer.codeWidth() + 1);
        } else if (m_lastCode >= LzwLastAssignableCode) {
            // Table full: finish the pixel just read as its own code, then the clear
            // code, both still 12 bits wide, and start a new cycle.
            m_writer.PutCode(m_target, pixel);
            m_writer.PutCode(m_target, m_constants.clearCode);
            m_table.clear();
            startCycle();
            return;
        }
        startString(pixel);
    }

    // `run` more pixels of value pixel follow; the string in progress, if any, ends
    // with pixel. Greedy matching moves along the string's run chain, writes the
    // chain's last member when the run is longer, adds the member one longer and
    // starts over from that pixel: one step per code written, not per pixel.
    void continueRun(uint8_t pixel, std::size_t run)
    {
        while (run > 0) {
            if (!m_hasPending) {
                startString(pixel);
                --run;
                continue;
            }
            const uint32_t position = m_table.positionOf(m_pendingCode);
            const uint32_t length = m_table.chainLength(m_pendingCode);
            if (position + run <= length) {
                m_pendingCode = m_table.chainMember(m_pendingCode, position + static_cast<uint32_t>(run));
                return;
            }
            run -= length - position;
            m_pendingCode = m_table.chainMember(m_pendingCode, length);
            --run; // the pixel that breaks the match starts the next string
            writeAndAssign(pixel, true);
        }
    }

    MemoryStream& m_target;
    const LzwCodeConstants m_constants;
    TLzwCodeWriter m_writer;
    LzwStringTable m_table;

    uint32_t m_lastCode = 0;
    uint32_t m_growthThreshold = 0;
    bool m_hasPending = false;
    uint32_t m_pendingCode = 0;
    uint8_t m_previousPixel = 0; // the last pixel fed, which ends the string in progress
};

// The dictionary walk for 8-bit rasters of many distinct values (photographs, noisy
// pictures), where runs are short and the run chains above do not pay. Every pixel is
// one lookup in a small open-addressing hash, and the step is written without a
// branch on whether the lookup found the string: such a branch goes either way at
// random in a noisy picture, and its mispredictions would cost more than the
// lookups themselves.
//
// The walk carries the string in progress as a tag: 0 for a one-pixel string (its
// pixel is the previous pixel), otherwise its code scrambled by a bijection of the
// 12-bit codes that never gives 0 to an assignable code. A slot holds the string
// key (scrambled prefix code, pixel) over the scrambled code of the string, so the
// tag of the longer string is the low 12 bits of the slot, and an empty slot (0)
// leaves exactly the tag 0 of the one-pixel string that a miss starts: the next
// lookup address follows from the loaded slot by one AND and an XOR with values
// known in advance. The slot of a
// key mixes the tag with random spreads of the pixel and of the string's last pixel
// (fixed by the string, so the same key always starts its probe at the same slot).
//
// Only the dictionary's contents decide what is written, never where an entry sits,
// so the codes are exactly those of the plain walk.
class LzwHashEncoder final : public RasterEncoder {
public:
    LzwHashEncoder(MemoryStream& target, const LzwCodeConstants& constants)
        : m_target(target), m_constants(constants), m_writer(constants.initialWidth), m_slots(SlotCount, 0)
    {
        // A fixed pseudo-random sequence: the spreads only place entries.
        uint32_t state = 0x2545F491u;
        auto nextSpread = [&state] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) & SlotMask;
        };
        for (uint32_t value = 0; value < 256; ++value) {
            m_pixelSpread[value] = nextSpread();
            m_lastPixelSpread[value] = nextSpread();
            m_scrambledPixel[value] = scramble(value);
        }
        startCycle();
    }

    void putClearCode() override { m_writer.PutCode(m_target, m_constants.clearCode); }

    void encodeRow(const uint8_t* row, std::size_t width) override
    {
        const uint8_t* pixel = row;
        const uint8_t* const rowEnd = row + width;
        if (!m_hasPending) {
            if (pixel == rowEnd)
                return;
            startString(*pixel++);
        }
        while (pixel != rowEnd) {
            const std::size_t left = static_cast<std::size_t>(rowEnd - pixel);
            pixel = walk(pixel, left > ChunkPixels ? pixel + ChunkPixels : rowEnd);
            m_writer.PutCodes(m_target, m_codes.data(), m_codeCount);
            m_codeCount = 0;
            if (m_lastCode >= m_limit && assigned()) {
                // Table full: no string is in progress any more, the next pixel
                // starts one.
                if (pixel == rowEnd) {
                    m_hasPending = false;
                    return;
                }
                startString(*pixel++);
            }
        }
    }

    void finish() override
    {
        if (m_hasPending) {
            const uint32_t identity = m_tag != 0 ? m_tag : m_scrambledPixel[m_previous];
            m_writer.PutCode(m_target, unscramble(identity));
            // As in the run walk: the end code is as wide as a decoder reads it after
            // adding its entry for this last code.
            if (m_lastCode + 1 >= m_growthThreshold && m_writer.codeWidth() < 12)
                m_writer.setCodeWidth(m_writer.codeWidth() + 1);
        }
        m_writer.PutCode(m_target, m_constants.endCode);
        m_writer.FinishCodes(m_target);
    }

private:
    // The walk over pixel..stop, one lookup per pixel, collecting the codes written in
    // m_codes. Stops early right after an assignment that reaches the growth threshold
    // or fills the table, so that the codes so far are packed at the width they were
    // written with. Returns the first pixel not walked.
    const uint8_t* walk(const uint8_t* pixel, const uint8_t* stop)
    {
        uint32_t* const slots = m_slots.data();
        uint16_t* written = m_codes.data();
        uint32_t tag = m_tag;
        uint32_t previous = m_previous;
        uint32_t lastCode = m_lastCode;
        const uint32_t limit = m_limit;
        while (pixel != stop) {
            const uint32_t value = *pixel++;
            // The string's identity: its scrambled code, which for a one-pixel
            // string is that of its pixel.
            const uint32_t identity = tag | (m_scrambledPixel[previous] & (0u - static_cast<uint32_t>(tag == 0)));
            const uint32_t key = (identity << 8) | value;
            uint32_t slot = tag ^ m_pixelSpread[value] ^ m_lastPixelSpread[previous];
            uint32_t stored = slots[slot];
            // Another key in the slot: go on probing (rare, the table stays at most
            // a quarter full). The probe ends on the key's entry or an empty slot.
            if (((stored >> CodeBits) ^ key) & (0u - static_cast<uint32_t>(stored != 0))) [[unlikely]] {
                do {
                    slot = (slot + 1) & SlotMask;
                    stored = slots[slot];
                } while (stored != 0 && (stored >> CodeBits) != key);
            }
            // All ones when the string followed by this pixel is new: then the
            // string's code is written, the longer string gets the next code, and the
            // pixel starts the next string (tag 0). When it is known, the slot is
            // stored back unchanged and the code stored is not counted.
            const uint32_t missMask = 0u - static_cast<uint32_t>(stored == 0);
            slots[slot] = stored | (((key << CodeBits) | scramble(lastCode + 1)) & missMask);
            lastCode -= missMask;
            *written = static_cast<uint16_t>(unscramble(identity));
            written += missMask & 1;
            tag = stored & CodeMask;
            previous = value;
            if (lastCode >= limit) [[unlikely]]
                break;
        }
        m_tag = tag;
        m_previous = previous;
        m_lastCode = lastCode;
        m_codeCount = static_cast<std::size_t>(written - m_codes.data());
        return pixel;
    }

    void startString(uint8_t pixel)
    {
        m_tag = 0;
        m_previous = pixel;
        m_hasPending = true;
    }

    // 16384 slots of 4 bytes for at most 4094 - 257 entries: at most a quarter full,
    // and small enough to stay in the first two cache levels.
    static constexpr uint32_t SlotCount = 16384;
    static constexpr uint32_t SlotMask = SlotCount - 1;
    static constexpr int CodeBits = 12;
    static constexpr uint32_t CodeMask = (1u << CodeBits) - 1;
    // code -> (code + 1) * Multiplier mod 4096 is a bijection (the multiplier is odd);
    // only code 4095, never assigned, goes to 0.
    static constexpr uint32_t Multiplier = 0x9E5;
    static constexpr uint32_t InverseMultiplier = [] {
        uint32_t inverse = 1;
        for (int i = 0; i < 11; ++i) // Newton steps: each doubles the correct low bits
            inverse *= 2 - Multiplier * inverse;
        return inverse & CodeMask;
    }();
    static_assert(((Multiplier * InverseMultiplier) & CodeMask) == 1);

    // Pixels walked before the codes collected are packed: each writes at most one.
    static constexpr std::size_t ChunkPixels = 4096;

    static uint32_t scramble(uint32_t code) { return ((code + 1) * Multiplier) & CodeMask; }
    static uint32_t unscramble(uint32_t tag) { return (tag * InverseMultiplier - 1) & CodeMask; }

    void startCycle()
    {
        m_lastCode = m_constants.endCode;
        m_growthThreshold = 1u << m_constants.initialWidth;
        m_limit = m_growthThreshold;
        m_writer.setCodeWidth(m_constants.initialWidth);
    }

    // The code just assigned has reached the growth threshold or the last
    // assignable code. Returns true when the table was full and is cleared.
    bool assigned()
    {
        if (m_lastCode >= m_growthThreshold) {
            // A decoder adds its entries one code later than we do, so it widens
            // its reads exactly when the code after this one arrives.
            m_growthThreshold <<= 1;
            m_limit = std::min(m_growthThreshold, LzwLastAssignableCode);
            m_writer.setCodeWidth(m_writer.codeWidth() + 1);
            return false;
        }
        // Table full: finish the pixel just read as its own code, then the clear
        // code, both still 12 bits wide, and start a new cycle.
        m_writer.PutCode(m_target, m_previous);
        m_writer.PutCode(m_target, m_constants.clearCode);
        std::fill(m_slots.begin(), m_slots.end(), 0);
        startCycle();
        return true;
    }

    MemoryStream& m_target;
    const LzwCodeConstants m_constants;
    TLzwCodeWriter m_writer;
    std::vector<uint32_t> m_slots;
    std::vector<uint16_t> m_codes = std::vector<uint16_t>(ChunkPixels);
    std::size_t m_codeCount = 0;
    std::array<uint32_t, 256> m_pixelSpread{};
    std::array<uint32_t, 256> m_lastPixelSpread{};
    std::array<uint32_t, 256> m_scrambledPixel{};

    uint32_t m_lastCode = 0;
    uint32_t m_growthThreshold = 0;
    uint32_t m_limit = 0; // the smaller of the growth threshold and the last assignable code
    bool m_hasPending = false;
    uint32_t m_tag = 0;
    uint32_t m_previous = 0;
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
    // direct table and run walk only when it uses few distinct values, the hash walk
    // otherwise.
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
        encoder = std::make_unique<LzwRasterEncoder>(target, constants,
                                                     LzwStringTable(symbols, symbolBits, constants.clearCode));
    } else {
        encoder = std::make_unique<LzwHashEncoder>(target, constants);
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
