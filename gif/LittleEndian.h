#pragma once
// Little-endian fields of BMP and GIF headers, written and read byte by byte so that the
// layouts do not depend on the host's byte order, and the BMP file image's headers.

#include "Dib.h"

#include <cstddef>
#include <cstdint>

namespace vizode::gif {

inline void writeLe16(MemoryStream& stream, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    stream.write(bytes, 2);
}

inline void writeLe32(MemoryStream& stream, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    stream.write(bytes, 4);
}

inline void putLe16(uint8_t* target, uint16_t value)
{
    target[0] = uint8_t(value);
    target[1] = uint8_t(value >> 8);
}

inline void putLe32(uint8_t* target, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        target[i] = uint8_t(value >> (8 * i));
}

inline uint16_t readLe16(const uint8_t* source)
{
    return uint16_t(source[0] | (source[1] << 8));
}

inline uint32_t readLe32(const uint8_t* source)
{
    return uint32_t(source[0]) | (uint32_t(source[1]) << 8) | (uint32_t(source[2]) << 16) |
           (uint32_t(source[3]) << 24);
}

// A BMP file image: the 14-byte file header, the 40-byte info header, the colour table
// (4 bytes per entry) and the rows.
constexpr std::size_t BmpFileHeaderSize = 14;
constexpr std::size_t BmpInfoHeaderSize = 40;
constexpr std::size_t BmpHeadersSize = BmpFileHeaderSize + BmpInfoHeaderSize;

// The file header: "BM", the file size, two reserved words (zero), the offset of the rows.
inline void putBmpFileHeader(uint8_t* target, std::size_t fileSize, std::size_t pixelOffset)
{
    target[0] = 'B';
    target[1] = 'M';
    putLe32(target + 2, uint32_t(fileSize));
    putLe32(target + 6, 0);
    putLe32(target + 10, uint32_t(pixelOffset));
}

// The info header of a BMP file image of width x height pixels of bits each.
inline BitmapInfoHeader bmpInfoHeader(int width, int height, int bits)
{
    BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = uint16_t(bits);
    header.biSizeImage = uint32_t(RowStride(width, bits) * std::size_t(height));
    return header;
}

// The 40-byte info header in its stored form.
inline void putInfoHeader(uint8_t* target, const BitmapInfoHeader& header)
{
    putLe32(target + 0, header.biSize);
    putLe32(target + 4, uint32_t(header.biWidth));
    putLe32(target + 8, uint32_t(header.biHeight));
    putLe16(target + 12, header.biPlanes);
    putLe16(target + 14, header.biBitCount);
    putLe32(target + 16, header.biCompression);
    putLe32(target + 20, header.biSizeImage);
    putLe32(target + 24, uint32_t(header.biXPelsPerMeter));
    putLe32(target + 28, uint32_t(header.biYPelsPerMeter));
    putLe32(target + 32, header.biClrUsed);
    putLe32(target + 36, header.biClrImportant);
}

inline BitmapInfoHeader readInfoHeader(const uint8_t* source)
{
    BitmapInfoHeader header;
    header.biSize = readLe32(source + 0);
    header.biWidth = int32_t(readLe32(source + 4));
    header.biHeight = int32_t(readLe32(source + 8));
    header.biPlanes = readLe16(source + 12);
    header.biBitCount = readLe16(source + 14);
    header.biCompression = readLe32(source + 16);
    header.biSizeImage = readLe32(source + 20);
    header.biXPelsPerMeter = int32_t(readLe32(source + 24));
    header.biYPelsPerMeter = int32_t(readLe32(source + 28));
    header.biClrUsed = readLe32(source + 32);
    header.biClrImportant = readLe32(source + 36);
    return header;
}

} // namespace vizode::gif
