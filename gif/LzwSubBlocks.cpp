#include "LzwSubBlocks.h"

#include <cstring>

namespace vizode::gif {

void LzwSubBlockBuffer::writeFramed(std::size_t count)
{
    // Each sub-block is its length byte followed by the bytes; the framed copy is
    // built first so that the target grows once per batch, not once per block.
    uint8_t framed[Capacity + Capacity / SubBlockBytes + 1];
    std::size_t framedBytes = 0;
    for (std::size_t offset = 0; offset < count; offset += SubBlockBytes) {
        const std::size_t length = count - offset < SubBlockBytes ? count - offset : SubBlockBytes;
        framed[framedBytes++] = static_cast<uint8_t>(length);
        std::memcpy(framed + framedBytes, m_bytes + offset, length);
        framedBytes += length;
    }
    m_target.write(framed, framedBytes);
}

void LzwSubBlockBuffer::writeLast(std::size_t count)
{
    if (count > 0)
        writeFramed(count);
    m_target.writeByte(0); // block terminator
}

} // namespace vizode::gif
