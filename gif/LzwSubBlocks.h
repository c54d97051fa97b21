#pragma once
// Sub-block buffering, the lowest layer of the LZW encoder.
//
// GIF image data carries its packed code bytes in data sub-blocks: a length byte of
// 1 to 255 and that many bytes. LzwSubBlockBuffer holds the bytes the code packer
// fills and hands them to the target framed as sub-blocks, every one but the last
// exactly 255 bytes long, and ends the data with the block terminator (a zero byte).
// It knows nothing about codes.

#include "Dib.h"

#include <cstddef>
#include <cstdint>

namespace vizode::gif {

class LzwSubBlockBuffer {
public:
    static constexpr std::size_t SubBlockBytes = 255;
    // Sixteen sub-blocks are filled before they go to the target together; a multiple
    // of 4 bytes, so that the packer's whole 32-bit words always fit.
    static constexpr std::size_t Capacity = SubBlockBytes * 16;

    explicit LzwSubBlockBuffer(MemoryStream& target) : m_target(target) {}

    uint8_t* begin() { return m_bytes; }
    uint8_t* end() { return m_bytes + Capacity; }

    // The buffer is full: all of it goes out as sixteen full sub-blocks.
    void writeFull() { writeFramed(Capacity); }

    // The first count bytes are the last of the data: they go out as sub-blocks (the
    // last one shorter; none at all when count is 0), then the block terminator.
    void writeLast(std::size_t count);

private:
    void writeFramed(std::size_t count);

    MemoryStream& m_target;
    uint8_t m_bytes[Capacity];
};

} // namespace vizode::gif
