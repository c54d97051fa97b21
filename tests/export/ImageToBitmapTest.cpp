// The conversion of Qt pictures into the GIF path's bitmap model.

#include "ImageToBitmap.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vizode::exporting {
namespace {

gif::TColor colourOf(QRgb rgb)
{
    return gif::RGB(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb)));
}

QImage directPicture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 13 % 256, y * 29 % 256, (x + y) * 7 % 256,
                                       format == QImage::Format_RGB32 ? 255 : 40 + x % 200));
    return image.convertToFormat(format);
}

TEST(ImageToBitmapTest, NullPictureGivesAnEmptyBitmap)
{
    EXPECT_TRUE(bitmapFromImage(QImage()).Empty());
}

// Direct-colour pictures of any layout become 24-bit bitmaps with the straight colours;
// the alpha channel is dropped.
TEST(ImageToBitmapTest, DirectColourPicturesKeepTheirColours)
{
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
          QImage::Format_BGR888, QImage::Format_RGB16, QImage::Format_Grayscale8})
        for (const int width : {1, 2, 19}) { // a row's last pixel is copied on its own
            SCOPED_TRACE(std::to_string(int(format)) + ", width " + std::to_string(width));
            const QImage picture = directPicture(width, 7, format);
            // The colours the picture holds in its own layout, alpha left out.
            const QImage reference = picture.convertToFormat(QImage::Format_ARGB32);
            const gif::TBitmap bitmap = bitmapFromImage(picture);
            ASSERT_EQ(bitmap.Width(), width);
            ASSERT_EQ(bitmap.Height(), 7);
            EXPECT_EQ(bitmap.pixelFormat(), gif::PixelFormat::Rgb24);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(bitmap.pixel(x, y), colourOf(reference.pixel(x, y))) << x << "," << y;
        }
}

TEST(ImageToBitmapTest, PremultipliedPicturesGiveStraightColours)
{
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(200, 100, 50, 128));
    const gif::TBitmap bitmap =
        bitmapFromImage(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const gif::TColor colour = bitmap.pixel(0, 0);
    // Premultiplying and back loses a little precision, never half the value.
    EXPECT_NEAR(gif::GetRValue(colour), 200, 2);
    EXPECT_NEAR(gif::GetGValue(colour), 100, 2);
    EXPECT_NEAR(gif::GetBValue(colour), 50, 2);
}

// Indexed pictures keep their indices and their colour table, whichever bit order
// their one-bit rows use.
TEST(ImageToBitmapTest, IndexedPicturesKeepIndicesAndColourTable)
{
    struct Case {
        QImage::Format format;
        gif::PixelFormat expected;
        int colours;
    };
    for (const Case c : {Case{QImage::Format_Mono, gif::PixelFormat::Indexed1, 2},
                         Case{QImage::Format_MonoLSB, gif::PixelFormat::Indexed1, 2},
                         Case{QImage::Format_Indexed8, gif::PixelFormat::Indexed8, 5}}) {
        for (int width : {1, 7, 8, 9, 33}) {
            SCOPED_TRACE(std::to_string(int(c.format)) + ", width " + std::to_string(width));
            QImage picture(width, 3, c.format);
            QList<QRgb> table;
            for (int i = 0; i < c.colours; ++i)
                table.push_back(qRgb(30 * i + 5, 250 - 40 * i, 17 * i));
            picture.setColorTable(table);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    picture.setPixel(x, y, uint((x * 3 + y) % c.colours));

            const gif::TBitmap bitmap = bitmapFromImage(picture);
            ASSERT_EQ(bitmap.pixelFormat(), c.expected);
            ASSERT_EQ(bitmap.palette().size(), std::size_t(c.colours));
            for (int i = 0; i < c.colours; ++i)
                EXPECT_EQ(bitmap.palette()[i], colourOf(table[i]));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(bitmap.pixelIndex(x, y), picture.pixelIndex(x, y)) << x << "," << y;
        }
    }
}

} // namespace
} // namespace vizode::exporting
