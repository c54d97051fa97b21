#pragma once
// Pictures and small helpers shared by the image model and writer tests.

#include "Bitmap.h"
#include "Dib.h"
#include "GifImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vizode::gif::testing {

// A direct-colour bitmap whose pixel (x, y) is colourAt(x, y).
inline TBitmap makePicture(int width, int height, PixelFormat format,
                           const std::function<TColor(int, int)>& colourAt)
{
    TBitmap bitmap(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(x, y, colourAt(x, y));
    return bitmap;
}

// An indexed bitmap with the given colour table whose pixel (x, y) has index indexAt(x, y).
inline TBitmap makeIndexed(int width, int height, PixelFormat format,
                           std::vector<TColor> palette,
                           const std::function<uint8_t(int, int)>& indexAt)
{
    TBitmap bitmap(width, height, format);
    bitmap.setPalette(std::move(palette));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.setPixelIndex(x, y, indexAt(x, y));
    return bitmap;
}

// A few colours in bands, like a chart: white ground, black axes, coloured lines.
inline TColor chartLikeColour(int x, int y)
{
    static const TColor colours[] = {RGB(255, 255, 255), RGB(0, 0, 0),     RGB(255, 0, 0),
                                     RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 0),
                                     RGB(255, 255, 0),   RGB(192, 192, 192)};
    if (y % 17 == 0 || x % 23 == 0)
        return colours[1 + (x / 23 + y / 17) % 7];
    return colours[0];
}

// Far more than 256 colours: a smooth gradient with some noise.
inline TColor manyColours(int x, int y)
{
    const uint32_t noise = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u);
    return RGB(uint8_t(x * 7 + (noise & 3)), uint8_t(y * 5 + ((noise >> 3) & 7)),
               uint8_t((x + y) * 3));
}

inline void assign(TGIFImage& image, const TBitmap& bitmap)
{
    image.Assign(&bitmap);
}

inline GifColourTable colourTableOf(const std::vector<TColor>& colours)
{
    GifColourTable table;
    table.Used = int32_t(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        table.Entries[3 * i] = GetRValue(colours[i]);
        table.Entries[3 * i + 1] = GetGValue(colours[i]);
        table.Entries[3 * i + 2] = GetBValue(colours[i]);
    }
    return table;
}

inline TColor tableColour(const GifColourTable& table, int index)
{
    return RGB(table.Entries[3 * index], table.Entries[3 * index + 1], table.Entries[3 * index + 2]);
}

inline std::vector<uint8_t> savedBytes(TGIFImage& image)
{
    MemoryStream stream;
    image.SaveToStream(stream);
    return stream.bytes();
}

inline std::vector<uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(uint8_t(value));
    return bytes;
}

// Runs body and returns the message of the exception of type E it throws ("" if none).
template <typename E, typename Body>
std::string messageOf(Body&& body)
{
    try {
        body();
    } catch (const E& error) {
        return error.what();
    }
    return {};
}

} // namespace vizode::gif::testing
