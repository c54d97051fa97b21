#pragma once
// The code packer of the LZW encoder: the one place that knows how wide a code is.
//
// It owns the code counter (the last code assigned) and the code width, and applies
// the width rules of GIF's variable-length codes: codes start one bit wider than the
// minimum code size, grow by one bit right after the code that reaches the next power
// of two has been assigned, and stop at 12 bits, where the table is cleared once
// code 4094 has been assigned. The dictionary walks only say which codes they write
// and how far they have assigned; they never change a width themselves.
//
// Codes are packed least significant bit first, the first code in the lowest bits of
// the first byte, into the sub-block buffer beneath.

#include "Dib.h"
#include "LzwSubBlocks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vizode::gif {

// Code constants of one raster, fixed by its bit count. A GIF decoder cannot work
// with a minimum code size of 1, so 1-bit rasters are coded as if they had 2 bits.
struct LzwCodeConstants {
    int minCodeSize = 0;  // the first byte of the image data
    int initialWidth = 0; // bits of the first codes after every clear code
    uint32_t clearCode = 0;
    uint32_t endCode = 0;

    static LzwCodeConstants forBitCount(int bitCount);
};

// The highest code ever assigned; 4095 stays free, so codes never exceed 12 bits.
constexpr uint32_t LzwLastAssignableCode = 4094;

class LzwCodePacker {
public:
    LzwCodePacker(MemoryStream& target, const LzwCodeConstants& constants);

    int codeWidth() const { return m_codeWidth; }
    // The last code assigned so far in this fill-and-clear cycle (the end code at its start).
    uint32_t lastCode() const { return m_lastCode; }
    // How far a walk may assign codes before it must call assignedUpTo: the code
    // after which the width grows or the table is full.
    uint32_t assignLimit() const { return std::min(m_growthThreshold, LzwLastAssignableCode); }

    // Appends one code of codeWidth() bits.
    void PutCode(uint32_t code)
    {
        m_accumulator |= static_cast<uint64_t>(code) << m_accumulatorBits;
        m_accumulatorBits += m_codeWidth;
        if (m_accumulatorBits >= 32) {
            storeWordAt(m_next, static_cast<uint32_t>(m_accumulator));
            m_next += 4;
            m_accumulator >>= 32;
            m_accumulatorBits -= 32;
            if (m_next == m_blocks.end()) {
                m_blocks.writeFull();
                m_next = m_blocks.begin();
            }
        }
    }

    // Appends count codes of codeWidth() bits, exactly as count PutCode calls would,
    // with a store per code instead of a branch on whether a word is complete.
    void PutCodes(const uint16_t* codes, std::size_t count);

    // The walk has assigned every code up to lastCode, which is at most assignLimit().
    // Reaching the growth threshold widens the codes that follow. Reaching the last
    // assignable code fills the table: startPixel (the pixel that starts the next
    // string) is written as its own code, then the clear code, both still 12 bits
    // wide, and a new cycle begins at the initial width. Returns true in that case:
    // the walk must then empty its dictionary and have no string in progress.
    bool assignedUpTo(uint32_t lastCode, uint32_t startPixel)
    {
        if (lastCode < assignLimit()) {
            m_lastCode = lastCode;
            return false;
        }
        return reachedLimit(lastCode, startPixel);
    }

    // Ends the data: the code of the string in progress (if any), the end code, and
    // the remaining bytes through FinishCodes.
    void endData(bool hasPending, uint32_t pendingCode);

    // Writes what is still pending as a last, shorter sub-block (if any bits are
    // pending at all) and then the block terminator.
    void FinishCodes();

private:
    // The low 32 bits of the accumulator as the next four bytes, least significant
    // byte first.
    static void storeWordAt(uint8_t* at, uint32_t word)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &word, 4);
        } else {
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<uint8_t>(word >> (8 * i));
        }
    }

    void startCycle();
    bool reachedLimit(uint32_t lastCode, uint32_t startPixel);

    const LzwCodeConstants m_constants;
    int m_codeWidth = 0;
    uint32_t m_lastCode = 0;
    uint32_t m_growthThreshold = 0;

    uint64_t m_accumulator = 0;
    int m_accumulatorBits = 0;
    LzwSubBlockBuffer m_blocks;
    uint8_t* m_next; // the next free byte of m_blocks
};

} // namespace vizode::gif
