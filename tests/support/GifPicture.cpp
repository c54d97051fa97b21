/*
 * Reads a GIF file into memory, has giflib decode it and turns palette indices into Qt colours.
 * The colour helpers look only at the first image and the global table, so a test runs
 * holdsPicture() on the decoded result before using them.
 */
#include "GifPicture.h"

#include <QFile>

namespace vizode::testsupport {

using gif::testing::DecodedGif;
using gif::testing::GifRgb;

DecodedGif decodeGifFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DecodedGif unread;
        unread.error = "cannot read " + path.toStdString();
        return unread;
    }
    const QByteArray bytes = file.readAll();
    return gif::testing::DecodeGifWithGiflib(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                             static_cast<std::size_t>(bytes.size()));
}

::testing::AssertionResult holdsPicture(const DecodedGif& decoded)
{
    // The decoder's error is tested first: a failed decode also has no images, and would otherwise
    // be reported without its cause.
    if (!decoded.ok)
        return ::testing::AssertionFailure() << "giflib: " << decoded.error;
    if (decoded.images.empty())
        return ::testing::AssertionFailure() << "no image";
    if (decoded.globalColourTable.empty())
        return ::testing::AssertionFailure() << "no global colour table";
    return ::testing::AssertionSuccess();
}

std::vector<QRgb> globalColours(const DecodedGif& decoded)
{
    std::vector<QRgb> colours;
    for (const GifRgb& c : decoded.globalColourTable)
        colours.push_back(qRgb(c.red, c.green, c.blue));
    return colours;
}

QRgb decodedPixel(const DecodedGif& decoded, int x, int y)
{
    // The raster is row by row: at width 10, pixel (3, 2) is index 23. at() throws for an index
    // outside the raster or table, but x itself must stay below the width.
    const GifRgb& c = decoded.globalColourTable.at(
        decoded.raster().at(static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width()) + x));
    return qRgb(c.red, c.green, c.blue);
}

QImage decodedPicture(const DecodedGif& decoded)
{
    QImage picture(decoded.width(), decoded.height(), QImage::Format_RGB32);
    const std::vector<QRgb> colours = globalColours(decoded);
    const std::vector<uint8_t>& raster = decoded.raster();
    for (int y = 0; y < picture.height(); ++y) {
        // Each row is fetched through scanLine() because QImage, not the raster, decides where a
        // line starts.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = colours.at(raster.at(static_cast<std::size_t>(y) * picture.width() + x));
    }
    return picture;
}

} // namespace vizode::testsupport
