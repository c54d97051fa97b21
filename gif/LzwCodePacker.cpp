#include "LzwCodePacker.h"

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

LzwCodePacker::LzwCodePacker(MemoryStream& target, const LzwCodeConstants& constants)
    : m_constants(constants), m_blocks(target), m_next(m_blocks.begin())
{
    startCycle();
}

void LzwCodePacker::startCycle()
{
    m_lastCode = m_constants.endCode;
    m_codeWidth = m_constants.initialWidth;
    m_growthThreshold = 1u << m_constants.initialWidth;
}

bool LzwCodePacker::reachedLimit(uint32_t lastCode, uint32_t startPixel)
{
    m_lastCode = lastCode;
    if (m_lastCode >= m_growthThreshold) {
        // A decoder adds its entries one code later than we do, so it widens its
        // reads exactly when the code after this one arrives.
        m_growthThreshold <<= 1;
        ++m_codeWidth;
        return false;
    }
    if (m_lastCode >= LzwLastAssignableCode) {
        PutCode(startPixel);
        PutCode(m_constants.clearCode);
        startCycle();
        return true;
    }
    return false;
}

void LzwCodePacker::endData(bool hasPending, uint32_t pendingCode)
{
    if (hasPending) {
        PutCode(pendingCode);
        // A decoder adds a table entry for this last code as for every other one;
        // when that entry's code is the one that widens its reads, it reads the end
        // code one bit wider, so the end code is written so.
        if (m_lastCode + 1 >= m_growthThreshold && m_codeWidth < 12)
            ++m_codeWidth;
    }
    PutCode(m_constants.endCode);
    FinishCodes();
}

void LzwCodePacker::PutCodes(const uint16_t* codes, std::size_t count)
{
    // The low 32 bits of the accumulator are stored after every code, but the store
    // position moves on only once they are complete; the buffer is a whole number
    // of words, so a store never passes its end.
    uint64_t accumulator = m_accumulator;
    uint32_t bits = static_cast<uint32_t>(m_accumulatorBits);
    const uint32_t width = static_cast<uint32_t>(m_codeWidth);
    uint8_t* next = m_next;
    uint8_t* const end = m_blocks.end();
    for (std::size_t i = 0; i < count; ++i) {
        accumulator |= static_cast<uint64_t>(codes[i]) << bits;
        bits += width;
        storeWordAt(next, static_cast<uint32_t>(accumulator));
        const uint32_t complete = bits & 32;
        next += complete >> 3;
        accumulator >>= complete;
        bits -= complete;
        if (next == end) {
            m_blocks.writeFull();
            next = m_blocks.begin();
        }
    }
    m_accumulator = accumulator;
    m_accumulatorBits = static_cast<int>(bits);
    m_next = next;
}

void LzwCodePacker::FinishCodes()
{
    // The bits still in the accumulator, rounded up to whole bytes; the unused high
    // bits of the last byte are zero.
    while (m_accumulatorBits > 0) {
        if (m_next == m_blocks.end()) {
            m_blocks.writeFull();
            m_next = m_blocks.begin();
        }
        *m_next++ = static_cast<uint8_t>(m_accumulator);
        m_accumulator >>= 8;
        m_accumulatorBits -= 8;
    }
    m_accumulator = 0;
    m_accumulatorBits = 0;
    m_blocks.writeLast(static_cast<std::size_t>(m_next - m_blocks.begin()));
    m_next = m_blocks.begin();
}

} // namespace vizode::gif
