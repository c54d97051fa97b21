#include "ImageToBitmap.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vizode::exporting {

namespace {

gif::TColor colourOf(QRgb rgb)
{
    return gif::RGB(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb)));
}

gif::TBitmap indexedBitmap(const QImage& image, gif::PixelFormat format)
{
    gif::TBitmap bitmap(image.width(), image.height(), format);
    std::vector<gif::TColor> palette;
    palette.reserve(std::size_t(image.colorCount()));
    for (QRgb rgb : image.colorTable())
        palette.push_back(colourOf(rgb));
    bitmap.setPalette(std::move(palette));
    // Format_Mono packs pixels like a BMP row (most significant bit first) and
    // Format_Indexed8 is one byte per pixel, so whole rows copy across.
    const std::size_t rowBytes = gif::RowStride(image.width(), bitmap.bitsPerPixel());
    const std::size_t copied = std::min<std::size_t>(rowBytes, std::size_t(image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* source = image.constScanLine(y);
        std::copy(source, source + copied, bitmap.scanLine(y));
    }
    return bitmap;
}

} // namespace

gif::TBitmap bitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return gif::TBitmap();

    switch (image.format()) {
    case QImage::Format_Mono:
        return indexedBitmap(image, gif::PixelFormat::Indexed1);
    case QImage::Format_MonoLSB:
        return indexedBitmap(image.convertToFormat(QImage::Format_Mono), gif::PixelFormat::Indexed1);
    case QImage::Format_Indexed8:
        return indexedBitmap(image, gif::PixelFormat::Indexed8);
    default:
        break;
    }

    // Straight (not premultiplied) colours, so that a half-transparent pixel keeps its
    // colour when the alpha channel is dropped.
    const bool direct =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage rgb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    // 24 bits per pixel: the GIF encoder reduces such a bitmap straight from its own
    // rows, with no 24-bit copy of the picture.
    gif::TBitmap bitmap(rgb.width(), rgb.height(), gif::PixelFormat::Rgb24);
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* target = bitmap.scanLine(y);
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // A QRgb (0xAARRGGBB) lies in memory as blue, green, red, alpha: the
            // bitmap's byte order, so each pixel but the row's last is one four-byte
            // copy whose fourth byte the next pixel overwrites.
            for (; x + 1 < width; ++x)
                std::memcpy(target + 3 * std::size_t(x), source + x, 4);
        }
        for (; x < width; ++x) {
            target[3 * x] = uint8_t(qBlue(source[x]));
            target[3 * x + 1] = uint8_t(qGreen(source[x]));
            target[3 * x + 2] = uint8_t(qRed(source[x]));
        }
    }
    return bitmap;
}

} // namespace vizode::exporting
