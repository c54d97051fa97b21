/*
 * Runs giflib over a byte buffer and copies its results into plain structures that outlive the
 * giflib handle. The callback and the buffer share a MemoryReader on the stack, so each path
 * closes the file before returning. The image data variant builds a complete GIF stream first and
 * then takes the same path.
 */
#include "GiflibDecode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vizode::gif::testing {

namespace {

// Borrows the caller's bytes; position never exceeds size, which keeps the subtraction in
// readFromMemory() from wrapping.
struct MemoryReader {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// giflib's input callback: hands out at most what is left, so a truncated stream
// shows up as a giflib read error rather than as reading past the buffer.
int readFromMemory(GifFileType* file, GifByteType* target, int count)
{
    // UserData is the first argument given to DGifOpen.
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    if (count <= 0)
        return 0;
    const std::size_t left = reader->size - reader->position;
    const std::size_t taken = std::min<std::size_t>(left, static_cast<std::size_t>(count));
    std::memcpy(target, reader->data + reader->position, taken);
    reader->position += taken;
    return static_cast<int>(taken);
}

std::vector<GifRgb> copyColourMap(const ColorMapObject* map)
{
    std::vector<GifRgb> table;
    if (!map)
        return table;
    for (int i = 0; i < map->ColorCount; ++i)
        table.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return table;
}

// giflib keeps an extension as one block carrying the label followed by
// CONTINUE_EXT_FUNC_CODE blocks for its further sub-blocks; fold them back together.
std::vector<DecodedExtension> copyExtensions(const ExtensionBlock* blocks, int count)
{
    std::vector<DecodedExtension> extensions;
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        // Any label but the continuation code starts a new extension. A 0xFF block followed by two
        // continuation blocks gives one extension with three sub-blocks; a continuation with
        // nothing before it opens its own entry, so back() is never called on an empty vector.
        if (block.Function != CONTINUE_EXT_FUNC_CODE || extensions.empty())
            extensions.push_back({block.Function, {}});
        extensions.back().subBlocks.emplace_back(block.Bytes, block.Bytes + block.ByteCount);
    }
    return extensions;
}

} // namespace

const std::vector<uint8_t>& DecodedGif::raster() const
{
    // Static, so that the returned reference stays valid when there is no image.
    static const std::vector<uint8_t> none;
    return images.empty() ? none : images.front().raster;
}

DecodedGif DecodeGifWithGiflib(const uint8_t* data, std::size_t size)
{
    DecodedGif result;
    // Taken straight from the input, so it is filled even if decoding fails later; shorter input
    // leaves it empty.
    if (size >= 6)
        result.signature.assign(reinterpret_cast<const char*>(data), 6);

    MemoryReader reader{data, size, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readFromMemory, &error);
    if (!file) {
        // With no file handle the code comes through the error argument; GifErrorString gives null
        // for codes it does not know.
        result.error = GifErrorString(error) ? GifErrorString(error) : "DGifOpen failed";
        return result;
    }
    if (DGifSlurp(file) != GIF_OK) {
        // The text is picked up before DGifCloseFile releases the handle that holds the error
        // code.
        const char* text = GifErrorString(file->Error);
        result.error = text ? text : "DGifSlurp failed";
        DGifCloseFile(file, &error);
        return result;
    }

    // Everything below is copied, since closing the file frees giflib's colour maps, rasters and
    // extension blocks.
    result.screenWidth = file->SWidth;
    result.screenHeight = file->SHeight;
    result.colourResolution = file->SColorResolution;
    result.backgroundIndex = file->SBackGroundColor;
    result.aspectByte = file->AspectByte;
    result.globalColourTable = copyColourMap(file->SColorMap);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& saved = file->SavedImages[i];
        DecodedImage image;
        image.left = saved.ImageDesc.Left;
        image.top = saved.ImageDesc.Top;
        image.width = saved.ImageDesc.Width;
        image.height = saved.ImageDesc.Height;
        image.interlaced = saved.ImageDesc.Interlace;
        image.localColourTable = copyColourMap(saved.ImageDesc.ColorMap);
        // The cast makes the product a std::size_t, so it is not computed in int.
        const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
        if (saved.RasterBits)
            image.raster.assign(saved.RasterBits, saved.RasterBits + pixels);
        image.extensions = copyExtensions(saved.ExtensionBlocks, saved.ExtensionBlockCount);
        result.images.push_back(std::move(image));
    }
    result.trailingExtensions = copyExtensions(file->ExtensionBlocks, file->ExtensionBlockCount);
    result.ok = true;
    DGifCloseFile(file, &error);
    return result;
}

DecodedGif DecodeGifWithGiflib(const std::vector<uint8_t>& bytes)
{
    return DecodeGifWithGiflib(bytes.data(), bytes.size());
}

DecodedGif DecodeImageDataWithGiflib(const std::vector<uint8_t>& imageData, int width,
                                     int height, int bitsPerPixel, bool interlaced)
{
    // The clamped value sets both the size field in the header and the length of the table, which
    // must agree for giflib to find the image after it.
    const int tableBits = std::clamp(bitsPerPixel, 1, 8);
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '7', 'a'};
    // GIF words are little-endian: 300 (0x012C) is stored as 0x2C, 0x01.
    auto putWord = [&file](int value) {
        file.push_back(static_cast<uint8_t>(value & 0xFF));
        file.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    };
    putWord(width);
    putWord(height);
    // The top bit announces a global table, followed by the colour resolution and table size, each
    // stored as bits minus one: 8 bits give 0xF7, 1 bit gives 0x80.
    file.push_back(static_cast<uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    file.push_back(0); // background index
    file.push_back(0); // pixel aspect
    // Three bytes for each of 2^tableBits colours: 6 bytes for 1 bit, 768 for 8.
    file.insert(file.end(), std::size_t{3} << tableBits, 0);
    file.push_back(0x2C);
    putWord(0);
    putWord(0);
    putWord(width);
    putWord(height);
    file.push_back(interlaced ? 0x40 : 0); // no local table
    file.insert(file.end(), imageData.begin(), imageData.end());
    file.push_back(0x3B);
    return DecodeGifWithGiflib(file);
}

} // namespace vizode::gif::testing
