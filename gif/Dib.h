#pragma once
// Device-independent bitmap pieces shared by the GIF path: the info header, the row
// stride rule and the memory stream that carries BMP images and coded GIF data.
// Standard library only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "WorkArea.h"

namespace vizode::gif {

// The 40-byte BITMAPINFOHEADER, field for field. A positive height means the rows
// are stored bottom-up, which is the only orientation this program produces.
struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Bytes of one stored row: width x bits rounded up to a multiple of 32 bits, so every
// row starts on a 4-byte boundary and ends in fill bytes that carry no meaning.
constexpr std::size_t RowStride(std::int64_t width, int bits)
{
    return static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
}

// A growable byte buffer with a position, standing in for the platform's memory
// stream. Writes append at the position; a failure to grow throws std::bad_alloc.
// The index rows and coded data of an encode live in memory streams, so a stream
// takes its memory from the encode's work area when it is given one.
class MemoryStream {
public:
    explicit MemoryStream(WorkArea* area = nullptr) : m_bytes(WorkAllocator<uint8_t>(area)) {}

    void write(const void* data, std::size_t count)
    {
        if (count == 0)
            return;
        if (m_position + count > m_bytes.size())
            m_bytes.resize(m_position + count);
        std::memcpy(m_bytes.data() + m_position, data, count);
        m_position += count;
    }
    void writeByte(uint8_t value) { write(&value, 1); }
    // Makes room for count bytes at the position, zeroed, moves the position past them
    // and returns where they start, for whoever fills them in place.
    uint8_t* extend(std::size_t count)
    {
        const std::size_t kept = m_bytes.size() > m_position ? std::min(count, m_bytes.size() - m_position) : 0;
        if (m_position + count > m_bytes.size())
            m_bytes.resize(m_position + count); // new bytes come zeroed
        uint8_t* start = m_bytes.data() + m_position;
        std::memset(start, 0, kept);
        m_position += count;
        return start;
    }

    void truncate() { m_bytes.clear(); m_position = 0; }
    void setPosition(std::size_t position) { m_position = position; }
    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_bytes.size(); }
    void reserve(std::size_t count) { m_bytes.reserve(count); }

    const uint8_t* data() const { return m_bytes.data(); }
    uint8_t* data() { return m_bytes.data(); }
    // A copy of the contents.
    std::vector<uint8_t> bytes() const { return {m_bytes.begin(), m_bytes.end()}; }

private:
    WorkVector<uint8_t> m_bytes;
    std::size_t m_position = 0;
};

} // namespace vizode::gif
