#pragma once
// Test oracle: decodes GIF bytes held in memory with giflib, the reference decoder
// every GIF we write must satisfy.
//
// DecodeGifWithGiflib() hands the whole stream to giflib (DGifOpen over a memory
// reader, then DGifSlurp) and copies out what a test compares: the logical screen,
// the global colour table, every image with its raster (one palette index per pixel,
// top row first, already de-interlaced by giflib), its local colour table and the
// extension blocks that precede it, and the extension blocks after the last image.
//
// DecodeImageDataWithGiflib() is for the LZW encoder alone: it wraps bare image data
// (code size byte, sub-blocks, terminator) into the smallest GIF87a around it and
// decodes that.
//
// Failures never throw: the result has ok == false and giflib's error text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vizode::gif::testing {

struct GifRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const GifRgb&) const = default;
};

// One extension as the stream carries it: the label (0xF9 graphic control, 0xFE
// comment, 0xFF application, 0x01 plain text) and the payload of each data sub-block.
struct DecodedExtension {
    int label = 0;
    std::vector<std::vector<uint8_t>> subBlocks;
};

struct DecodedImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<GifRgb> localColourTable; // empty when the image has none
    std::vector<uint8_t> raster;          // width x height indices, top row first
    std::vector<DecodedExtension> extensions; // the extensions written before it
};

struct DecodedGif {
    bool ok = false;
    std::string error; // giflib's text when ok is false

    std::string signature; // "GIF87a" or "GIF89a"
    int screenWidth = 0;
    int screenHeight = 0;
    int colourResolution = 0; // giflib's SColorResolution (bits)
    int backgroundIndex = 0;
    int aspectByte = 0;
    std::vector<GifRgb> globalColourTable; // empty when the stream has none

    std::vector<DecodedImage> images;
    std::vector<DecodedExtension> trailingExtensions; // after the last image

    // The first image, the one our files hold; empty values when there is none.
    int width() const { return images.empty() ? 0 : images.front().width; }
    int height() const { return images.empty() ? 0 : images.front().height; }
    const std::vector<uint8_t>& raster() const;
};

DecodedGif DecodeGifWithGiflib(const uint8_t* data, std::size_t size);
DecodedGif DecodeGifWithGiflib(const std::vector<uint8_t>& bytes);

// Decodes bare LZW image data of a width x height raster whose indices have
// bitsPerPixel bits (1 to 8); the colour table built around it is all black. With
// interlaced set the image descriptor says so and giflib de-interlaces the rows.
DecodedGif DecodeImageDataWithGiflib(const std::vector<uint8_t>& imageData, int width,
                                     int height, int bitsPerPixel, bool interlaced = false);

} // namespace vizode::gif::testing
