#pragma once
// Reads a GIF file with giflib, the reference decoder, for comparing pixels.

#include <gif_lib.h>

#include <QFile>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vizode::exporting::testing {

struct GifFile {
    bool ok = false;
    std::string error;
    std::string signature;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    std::vector<QRgb> colours;   // the global colour table
    std::vector<uint8_t> raster; // first image, one index per pixel, top row first

    // The colour of pixel (x, y) through the global table.
    QRgb pixel(int x, int y) const { return colours.at(raster.at(std::size_t(y) * width + x)); }
};

inline GifFile readGifFile(const QString& path)
{
    GifFile result;
    int error = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        result.signature = file.read(6).toStdString();
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (gif == nullptr) {
        result.error = GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SColorMap == nullptr) {
        result.error = gif->Error ? GifErrorString(gif->Error) : "no image or no global table";
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SavedImages[0].ImageDesc.Width;
    result.height = gif->SavedImages[0].ImageDesc.Height;
    result.imageCount = gif->ImageCount;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        result.colours.push_back(qRgb(c.Red, c.Green, c.Blue));
    }
    const GifByteType* bits = gif->SavedImages[0].RasterBits;
    result.raster.assign(bits, bits + std::size_t(result.width) * result.height);
    result.ok = true;
    DGifCloseFile(gif, &error);
    return result;
}

} // namespace vizode::exporting::testing
