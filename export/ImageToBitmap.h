#pragma once
// Turns a Qt picture into the GIF path's bitmap model.

#include "Bitmap.h"

#include <QImage>

namespace vizode::exporting {

// Indexed pictures (1 bit, most or least significant bit first, and 8 bits) keep their
// pixels and colour table; every other picture becomes a 24-bit bitmap with its alpha
// channel dropped (colours kept as they are), the rows the GIF encoder reads. A null
// picture gives an empty bitmap.
gif::TBitmap bitmapFromImage(const QImage& image);

} // namespace vizode::exporting
