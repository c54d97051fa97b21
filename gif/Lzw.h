#pragma once
// The LZW encoder of GIF image data.
//
// LzwEncodeRaster turns the palette indices of one frame (a bottom-up DIB of 1, 4 or
// 8 bits per pixel) into the frame's complete table-based image data: the LZW
// minimum code size byte, the codes in 255-byte data sub-blocks, and the block
// terminator. The bytes are exactly those of the classic dictionary walk (greedy
// longest match, a clear code first, the table cleared when code 4094 has been
// assigned); faster data structures are used only where every byte stays the same.
// It does not write the image descriptor or the colour table; the stream writer does.

#include "Dib.h"
#include "Progress.h"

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

// The code packer: appends codes least significant bit first and hands the packed
// bytes to the target as 255-byte data sub-blocks. A full sub-block is never held
// back past the next few, and no empty sub-block is ever written.
class TLzwCodeWriter {
public:
    explicit TLzwCodeWriter(int codeWidth) : m_codeWidth(codeWidth) {}

    int codeWidth() const { return m_codeWidth; }
    void setCodeWidth(int width) { m_codeWidth = width; }

    // Appends one code of codeWidth() bits.
    void PutCode(MemoryStream& target, uint32_t code)
    {
        m_accumulator |= static_cast<uint64_t>(code) << m_accumulatorBits;
        m_accumulatorBits += m_codeWidth;
        if (m_accumulatorBits >= 32) {
            storeWord(static_cast<uint32_t>(m_accumulator));
            m_accumulator >>= 32;
            m_accumulatorBits -= 32;
            if (m_rawBytes == RawCapacity)
                flushFullBlocks(target);
        }
    }

    // Writes what is still pending as a last, shorter sub-block (if any bits are
    // pending at all) and then the block terminator.
    void FinishCodes(MemoryStream& target);

    // Appends count codes of codeWidth() bits, exactly as count PutCode calls would,
    // with a store per code instead of a branch on whether a word is complete.
    void PutCodes(MemoryStream& target, const uint16_t* codes, std::size_t count);

private:
    static constexpr std::size_t SubBlockBytes = 255;
    // Sixteen sub-blocks are packed before they go to the target together; a
    // multiple of 4 bytes, so whole 32-bit words always fit.
    static constexpr std::size_t RawCapacity = SubBlockBytes * 16;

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

    void storeWord(uint32_t word)
    {
        storeWordAt(m_raw + m_rawBytes, word);
        m_rawBytes += 4;
    }
    void flushFullBlocks(MemoryStream& target);
    void writeFramed(MemoryStream& target, std::size_t count);

    int m_codeWidth;
    uint64_t m_accumulator = 0;
    int m_accumulatorBits = 0;
    std::size_t m_rawBytes = 0;
    uint8_t m_raw[RawCapacity];
};

// Writes the complete image data of the raster to target. header gives biWidth,
// biHeight (positive: rows stored bottom-up) and biBitCount (1, 4 or 8; anything
// else raises EInvalidGraphicOperation). rows points to the first stored row, rows
// are RowStride(biWidth, biBitCount) bytes apart and their fill bytes are never read.
// With interlaced set the rows are fed in the four-pass GIF interlace order.
// Progress: Starting, Running after every row, Ending 100 on success; on failure
// Ending 0 with the error's message, then the error goes on to the caller and the
// target is emptied again if it was empty before, so a half-coded frame never looks
// like coded data.
void LzwEncodeRaster(MemoryStream& target, const BitmapInfoHeader& header, bool interlaced,
                     const uint8_t* rows, const ProgressCallback& progress);

} // namespace vizode::gif
