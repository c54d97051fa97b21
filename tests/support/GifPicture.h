#pragma once
// GIF files written by the program, decoded with giflib (GiflibDecode.h) and seen as Qt
// colours, for tests that compare a written picture with the pixels it came from.

#include "GiflibDecode.h"

#include <QImage>
#include <QRgb>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace vizode::testsupport {

// The file at path decoded with giflib; a file that cannot be read gives ok == false.
gif::testing::DecodedGif decodeGifFile(const QString& path);

// Decoded, with at least one image and a global colour table: what a picture saved by
// the program always has.
::testing::AssertionResult holdsPicture(const gif::testing::DecodedGif& decoded);

// The global colour table as colours.
std::vector<QRgb> globalColours(const gif::testing::DecodedGif& decoded);

// Pixel (x, y) of the first image through the global colour table.
QRgb decodedPixel(const gif::testing::DecodedGif& decoded, int x, int y);

// The first image as colours through the global colour table (opaque, Format_RGB32).
QImage decodedPicture(const gif::testing::DecodedGif& decoded);

} // namespace vizode::testsupport
