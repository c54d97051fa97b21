// The run walk: the dictionary walk for rasters that are mostly runs of equal pixels.

#include "LzwDictionaryWalk.h"
#include "WorkArea.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vizode::gif {

namespace {

// The strings S q with q not the last pixel of S, found by (prefix code, pixel), in an
// open-addressing hash. A slot holds
// the code of its string (0 when empty: no string is ever given code 0), and each
// code's key (prefix code, pixel) is kept apart, by code, to check a slot against.
// A string's first slot is its prefix code mixed with a random spread of its pixel,
// with no multiply on the way: the walk waits on this lookup at every run. Slots of
// 2 bytes keep the table as small as the old one of half as many slots with the key
// inside.
class HashedChildren {
public:
    explicit HashedChildren(WorkArea* area)
        : m_slots(SlotCount, 0, WorkAllocator<uint16_t>(area)), m_keyOf(CodeCount, 0, WorkAllocator<uint32_t>(area))
    {
        // A fixed pseudo-random sequence: the spreads only place entries.
        uint32_t state = 0x9E3779B9u;
        for (uint32_t& spread : m_spread) {
            state = state * 1664525u + 1013904223u;
            spread = (state >> 8) & SlotMask;
        }
    }

    uint32_t find(uint32_t prefix, uint8_t pixel) const
    {
        const uint32_t key = (prefix << 8) | pixel;
        for (uint32_t slot = prefix ^ m_spread[pixel];; slot = (slot + 1) & SlotMask) {
            const uint32_t code = m_slots[slot];
            if (code == 0 || m_keyOf[code] == key)
                return code;
        }
    }
    void add(uint32_t prefix, uint8_t pixel, uint32_t code)
    {
        uint32_t slot = prefix ^ m_spread[pixel];
        while (m_slots[slot] != 0)
            slot = (slot + 1) & SlotMask;
        m_slots[slot] = static_cast<uint16_t>(code);
        m_keyOf[code] = (prefix << 8) | pixel;
    }
    void clear() { std::fill(m_slots.begin(), m_slots.end(), 0); }

private:
    // 32768 slots for at most 4094 - 257 strings: at most an eighth full, so that a
    // probe past the first slot (a mispredicted branch) stays rare.
    static constexpr uint32_t SlotCount = 32768;
    static constexpr uint32_t SlotMask = SlotCount - 1;
    static constexpr uint32_t CodeCount = 4096;

    WorkVector<uint16_t> m_slots;
    WorkVector<uint32_t> m_keyOf;
    std::array<uint32_t, 256> m_spread{};
};

// The string dictionary of one fill-and-clear cycle.
//
// The encoder reads the raster as runs of equal pixels, and the dictionary is laid
// out for that. A string extended by the pixel it already ends with (S p -> S p p)
// belongs to the same "run chain" as its prefix: a chain is S p, S pp, S ppp, ...
// for one S (for the one-pixel codes, S is empty). A dictionary only ever holds a
// chain together with all its shorter members, so a chain is a list of codes that
// grows at its end, and crossing k more pixels of the run is one index step: the
// string in progress at position i becomes the member at position i + k, or the
// chain's last member is written when the run is longer. The other strings (S q
// with q not the last pixel of S) are kept by HashedChildren.
//
// Where a string is kept never changes what is found: the output depends only on
// the dictionary's contents.
class LzwStringTable {
public:
    LzwStringTable(uint32_t clearCode, WorkArea* area)
        : m_children(area), m_clearCode(clearCode), m_pool(WorkAllocator<uint16_t>(area)),
          m_chainStart(WorkAllocator<uint32_t>(area)), m_chainLength(WorkAllocator<uint32_t>(area)),
          m_chainRoom(WorkAllocator<uint32_t>(area)), m_chainOf(WorkAllocator<uint16_t>(area)),
          m_positionOf(WorkAllocator<uint16_t>(area))
    {
        clearChains();
    }

    // The code of prefix followed by pixel, where pixel is not the last pixel of
    // prefix's string, or 0 when the table lacks it (no string is ever given code 0).
    uint32_t find(uint32_t prefix, uint8_t pixel) const { return m_children.find(prefix, pixel); }

    // Assigns code to prefix followed by pixel. extendsRun: pixel is the last pixel of
    // prefix's string, and prefix is then the last member of its chain.
    void add(uint32_t prefix, uint8_t pixel, uint32_t code, bool extendsRun)
    {
        if (extendsRun) {
            if (m_chainOf[prefix] == NoChain)
                startChain(prefix);
            appendToChain(m_chainOf[prefix], code);
        } else {
            m_children.add(prefix, pixel, code);
            m_chainOf[code] = NoChain;
        }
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
        m_children.clear();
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

    HashedChildren m_children;
    uint32_t m_clearCode;

    WorkVector<uint16_t> m_pool;
    uint32_t m_poolUsed = 0;
    uint32_t m_chainCount = 0;
    WorkVector<uint32_t> m_chainStart;
    WorkVector<uint32_t> m_chainLength;
    WorkVector<uint32_t> m_chainRoom;
    WorkVector<uint16_t> m_chainOf;
    WorkVector<uint16_t> m_positionOf;
};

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

// Greedy longest match over the pixel sequence, taken one run of equal pixels at a
// step.
class LzwRunWalk final : public LzwRunRecordWalk {
public:
    LzwRunWalk(LzwCodePacker& packer, LzwStringTable table)
        : m_packer(packer), m_table(std::move(table)), m_lastCode(packer.lastCode()), m_limit(packer.assignLimit())
    {
    }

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

    std::size_t encodeRuns(const uint32_t* runs, std::size_t count, const uint8_t* indexOf,
                           std::size_t indexCount) override
    {
        // Neighbouring runs of different values may have the same palette index: they
        // are taken as one run.
        std::size_t pixels = 0;
        std::size_t i = 0;
        while (i < count) {
            const uint8_t pixel = indexOfRun(runs[i], indexOf, indexCount);
            std::size_t length = IndexRuns::lengthOf(runs[i]);
            for (++i; i < count && indexOfRun(runs[i], indexOf, indexCount) == pixel; ++i)
                length += IndexRuns::lengthOf(runs[i]);
            takeRun(pixel, length);
            pixels += length;
        }
        return pixels;
    }

    void finish() override
    {
        settle();
        m_packer.endData(m_hasPending, m_pendingCode);
    }

private:
    // length pixels of value pixel, as encodeRow takes them; inlined into the loop over
    // a run record.
    [[gnu::always_inline]] void takeRun(uint8_t pixel, std::size_t length)
    {
        if (length == 0)
            return;
        if (!m_hasPending || pixel != m_previousPixel) {
            // The run's first pixel, as encodeRow takes a pixel that differs from
            // the one before it.
            m_previousPixel = pixel;
            --length;
            if (!m_hasPending) {
                m_pendingCode = pixel;
                m_hasPending = true;
            } else if (const uint32_t code = m_table.find(m_pendingCode, pixel)) {
                m_pendingCode = code;
            } else {
                writeAndAssign(pixel, false);
            }
        }
        continueRun(pixel, length);
    }

    // The string in progress followed by pixel is not in the table: write the
    // string's code, give the longer string the next code, and start a new string
    // with pixel. When that assignment fills the table, the packer finishes pixel as
    // its own code, and no string is left in progress.
    void writeAndAssign(uint8_t pixel, bool extendsRun)
    {
        m_codes[m_codeCount++] = static_cast<uint16_t>(m_pendingCode);
        m_table.add(m_pendingCode, pixel, ++m_lastCode, extendsRun);
        m_pendingCode = pixel;
        m_hasPending = true;
        if (m_lastCode >= m_limit || m_codeCount == CodeBufferSize) [[unlikely]]
            settle(pixel);
    }

    // The codes collected go to the packer, all at the width they were written with
    // (codes are collected only up to an assignment that may change it), and the
    // packer learns how far codes are assigned. When that fills the table, the packer
    // finishes startPixel as its own code, and no string is left in progress.
    void settle(uint8_t startPixel = 0)
    {
        m_packer.PutCodes(m_codes.data(), m_codeCount);
        m_codeCount = 0;
        if (m_packer.assignedUpTo(m_lastCode, startPixel)) {
            m_table.clear();
            m_hasPending = false;
        }
        m_lastCode = m_packer.lastCode();
        m_limit = m_packer.assignLimit();
    }

    // `run` more pixels of value pixel follow; the string in progress, if any, ends
    // with pixel. Greedy matching moves along the string's run chain, writes the
    // chain's last member when the run is longer, adds the member one longer and
    // starts over from that pixel: one step per code written, not per pixel.
    void continueRun(uint8_t pixel, std::size_t run)
    {
        while (run > 0) {
            if (!m_hasPending) {
                m_pendingCode = pixel;
                m_hasPending = true;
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

    LzwCodePacker& m_packer;
    LzwStringTable m_table;

    bool m_hasPending = false;
    uint32_t m_pendingCode = 0;
    uint8_t m_previousPixel = 0; // the last pixel fed, which ends the string in progress

    // Codes written but not yet packed, and how far codes are assigned; the packer
    // is told at the next assignment that may change the code width (m_limit).
    static constexpr std::size_t CodeBufferSize = 1024;
    std::array<uint16_t, CodeBufferSize> m_codes{};
    std::size_t m_codeCount = 0;
    uint32_t m_lastCode;
    uint32_t m_limit;
};

} // namespace

std::unique_ptr<LzwRunRecordWalk> makeLzwRunWalk(LzwCodePacker& packer, const LzwCodeConstants& constants,
                                                  WorkArea* area)
{
    return std::make_unique<LzwRunWalk>(packer, LzwStringTable(constants.clearCode, area));
}

} // namespace vizode::gif
