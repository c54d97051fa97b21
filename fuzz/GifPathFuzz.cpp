// The GIF path on any small picture, with giflib as the judge of every byte written.
//
// The first input byte picks the route:
//   even: a raster of 1, 4 or 8 bits per pixel straight through LzwEncodeRaster; giflib
//         must decode the image data to exactly the raster's indices;
//   odd:  a 24- or 32-bit bitmap through TGIFImage and SaveToStream; giflib must decode
//         a GIF whose pixels, through its colour table, have the colours that
//         ReduceByFrequency gives the same picture, and the picture's own colours when it
//         has no more than 256 of them.
// The rest of the input gives the size and the pixels (repeated when the input is
// shorter than the picture, so that small inputs still make long LZW strings).

#include "Bitmap.h"
#include "GifImage.h"
#include "GiflibDecode.h"
#include "Lzw.h"
#include "Quantiser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace vizode::gif;
using vizode::gif::testing::DecodeGifWithGiflib;
using vizode::gif::testing::DecodeImageDataWithGiflib;
using vizode::gif::testing::DecodedGif;

namespace {

[[noreturn]] void violated(const std::string& what)
{
    std::fprintf(stderr, "GIF path invariant broken: %s\n", what.c_str());
    std::abort();
}

void require(bool condition, const std::string& what)
{
    if (!condition)
        violated(what);
}

// Reads the input front to back; past its end every byte reads as 0.
class InputBytes {
public:
    InputBytes(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    uint8_t next() { return m_position < m_size ? m_data[m_position++] : 0; }
    // The bytes not yet taken, repeated as far as needed; zeros when none are left.
    uint8_t cycled(std::size_t index) const
    {
        const std::size_t left = m_size - m_position;
        return left == 0 ? 0 : m_data[m_position + index % left];
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// LZW progress: Starting first, Running with percentages that never go down, Ending 100
// last and only once.
class ProgressOrder {
public:
    ProgressCallback callback()
    {
        return [this](ProgressStage stage, int percent, const std::string&) {
            require(!m_ended, "progress after its end");
            require(percent >= 0 && percent <= 100, "progress beyond 0..100");
            if (stage == ProgressStage::Starting) {
                require(!m_started, "progress started twice");
                m_started = true;
            } else {
                require(m_started, "progress before its start");
                require(percent >= m_lastPercent, "progress went backwards");
                m_ended = stage == ProgressStage::Ending;
            }
            m_lastPercent = percent;
        };
    }
    void checkFinished() const { require(m_started && m_ended && m_lastPercent == 100, "progress did not end at 100"); }

private:
    bool m_started = false;
    bool m_ended = false;
    int m_lastPercent = 0;
};

void fuzzRaster(InputBytes& input)
{
    static constexpr int BitCounts[] = {1, 4, 8};
    const uint8_t shape = input.next();
    const int bits = BitCounts[shape % 3];
    const bool interlaced = (shape & 0x10) != 0;
    const int width = 1 + (input.next() | (input.next() & 1) << 8);  // 1 .. 512
    const int height = 1 + input.next() % 128;                       // 1 .. 128
    const uint8_t fillByte = input.next();
    const int mask = (1 << bits) - 1;

    // Top-down indices, and the bottom-up DIB the encoder takes, its fill bits and bytes
    // set to garbage that must never reach the output.
    std::vector<uint8_t> indices(std::size_t(width) * height);
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = input.cycled(k) & mask;
    const std::size_t stride = RowStride(width, bits);
    std::vector<uint8_t> dib(stride * height, fillByte);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.data() + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = indices[std::size_t(y) * width + x];
            const int bitOffset = x * bits;
            const int shift = 8 - bits - bitOffset % 8;
            uint8_t& byte = row[bitOffset / 8];
            byte = uint8_t((byte & ~(mask << shift)) | index << shift);
        }
    }

    BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = uint16_t(bits);
    MemoryStream coded;
    ProgressOrder progress;
    LzwEncodeRaster(coded, header, interlaced, dib.data(), progress.callback());
    progress.checkFinished();

    const DecodedGif decoded = DecodeImageDataWithGiflib(coded.bytes(), width, height, bits, interlaced);
    require(decoded.ok, "giflib refused the image data: " + decoded.error);
    require(decoded.width() == width && decoded.height() == height, "decoded size differs");
    require(decoded.raster() == indices, "decoded raster differs");
}

void fuzzPicture(InputBytes& input)
{
    const uint8_t shape = input.next();
    const PixelFormat format = (shape & 1) ? PixelFormat::Rgb32 : PixelFormat::Rgb24;
    // Either a few colours drawn from a small table (the usual chart picture), or one
    // colour per pixel straight from the input (thousands of colours: the quantiser
    // has to drop bits).
    const bool fromTable = (shape & 2) != 0;
    const int width = 1 + input.next() % 96;
    const int height = 1 + input.next() % 96;
    const int tableSize = 1 + input.next() % 64;
    std::vector<TColor> table(tableSize);
    for (TColor& colour : table)
        colour = RGB(input.next(), input.next(), input.next());

    TBitmap bitmap(width, height, format);
    std::set<TColor> distinct;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t k = std::size_t(y) * width + x;
            const TColor colour = fromTable
                ? table[input.cycled(k) % tableSize]
                : RGB(input.cycled(3 * k), input.cycled(3 * k + 1), input.cycled(3 * k + 2));
            bitmap.setPixel(x, y, colour);
            distinct.insert(colour);
        }
    }

    // What the quantiser makes of the same picture.
    std::vector<uint8_t> rows24(RowStride(width, 24) * height);
    bitmap.readRows24(rows24.data());
    BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    std::vector<uint8_t> palette(4 * 256);
    std::vector<uint8_t> rows8(RowStride(width, 8) * height);
    ReduceByFrequency(header, palette.data(), rows24.data(), rows8.data(), 256, 0xFF, 0xFF, 0xFF);

    TGIFImage image;
    image.Assign(&bitmap);
    MemoryStream stream;
    image.SaveToStream(stream);

    const DecodedGif decoded = DecodeGifWithGiflib(stream.bytes());
    require(decoded.ok, "giflib refused the GIF: " + decoded.error);
    require(decoded.images.size() == 1, "not exactly one image");
    require(decoded.width() == width && decoded.height() == height, "decoded size differs");
    require(decoded.screenWidth == width && decoded.screenHeight == height, "logical screen differs");
    const auto& colours = decoded.images.front().localColourTable.empty()
        ? decoded.globalColourTable
        : decoded.images.front().localColourTable;
    require(colours.size() == 256, "the colour table has not 256 entries");

    const std::vector<uint8_t>& raster = decoded.raster();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& written = colours[raster[std::size_t(y) * width + x]];
            const uint8_t index = rows8[RowStride(width, 8) * (height - 1 - y) + x];
            const uint8_t* quad = &palette[4 * index];
            const std::string where = " at " + std::to_string(x) + "," + std::to_string(y);
            require(written.blue == quad[0] && written.green == quad[1] && written.red == quad[2],
                    "pixel colour differs from the quantiser's" + where);
            if (distinct.size() <= 256) {
                const TColor original = bitmap.pixel(x, y);
                require(written.red == GetRValue(original) && written.green == GetGValue(original)
                            && written.blue == GetBValue(original),
                        "a picture of few colours lost a colour" + where);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    InputBytes input(data, size);
    if (input.next() % 2 == 0)
        fuzzRaster(input);
    else
        fuzzPicture(input);
    return 0;
}
