/*
 * Maps each Glyph value to an icon and paints the program's 32 x 32 picture. glyph() is the single
 * entry for menu pictures: it asks the icon theme by name and supplies a fallback, or goes
 * straight to a drawn chart. The drawing helpers share one pattern, painting with integer or
 * fractional coordinates on a transparent square from blankGlyph. Nothing is kept between calls,
 * and a QApplication must exist, since pixmaps and the style depend on it.
 */
#include "Glyphs.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace vizode::app {

namespace {

constexpr int GlyphSize = 16;

QPixmap blankGlyph()
{
    QPixmap pixmap(GlyphSize, GlyphSize);
    // A new QPixmap has undefined contents, so it has to be cleared before anything is drawn on
    // it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Two charts side by side (or one wide chart): a frame with a polyline in each.
QIcon chartGlyph(bool wide)
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    if (wide) {
        // With a 1-pixel pen the outline reaches one pixel past the given width and height: x runs
        // from 0 to 15 and y from 2 to 13, which just fits the 16 pixels.
        painter.drawRect(0, 2, 15, 11);
        painter.setPen(QPen(QColor(255, 0, 255), 1));
        painter.drawPolyline(QPolygon({QPoint(2, 10), QPoint(5, 5), QPoint(8, 8), QPoint(11, 4), QPoint(13, 6)}));
    } else {
        // The frames cover x 0 to 7 and 8 to 15, so they touch without overlapping.
        painter.drawRect(0, 2, 7, 11);
        painter.drawRect(8, 2, 7, 11);
        painter.setPen(QPen(QColor(0, 0, 255), 1));
        painter.drawPolyline(QPolygon({QPoint(1, 10), QPoint(3, 6), QPoint(6, 8)}));
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.drawPolyline(QPolygon({QPoint(9, 9), QPoint(11, 5), QPoint(14, 7)}));
    }
    return QIcon(pixmap);
}

// A few text lines with the given alignment.
QIcon alignmentGlyph(Qt::Alignment alignment)
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    // Unequal lengths make the alignment visible. For the second line, length 9, the start is 1
    // when left-aligned, 1 + 5 / 2 = 3 when centred and 15 - 9 = 6 when right-aligned, where it
    // ends at pixel 14.
    const int lengths[] = {14, 9, 12, 7};
    for (int row = 0; row < 4; ++row) {
        const int length = lengths[row];
        int left = 1;
        if (alignment & Qt::AlignHCenter)
            left = 1 + (14 - length) / 2;
        else if (alignment & Qt::AlignRight)
            left = 15 - length;
        painter.drawLine(left, 3 + row * 3, left + length - 1, 3 + row * 3);
    }
    return QIcon(pixmap);
}

// Scissors: two rings and two crossing blades.
QIcon cutGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    // The slanted blades and small rings use half-pixel coordinates, which need antialiasing to
    // look smooth.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(QPointF(4, 1), QPointF(10.5, 10));
    painter.drawLine(QPointF(12, 1), QPointF(5.5, 10));
    painter.drawEllipse(QPointF(4, 12.5), 2.5, 2.5);
    painter.drawEllipse(QPointF(12, 12.5), 2.5, 2.5);
    return QIcon(pixmap);
}

// Two overlapping sheets.
QIcon copyGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 8, 10);
    // Drawn second with a white brush, so the front sheet hides the corner of the one behind it.
    painter.drawRect(6, 4, 8, 10);
    return QIcon(pixmap);
}

// A dashed frame round a filled block.
QIcon selectAllGlyph()
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(1, 1, 13, 13);
    // Fills pixels 4 to 11, leaving two clear pixels between the block and the frame at 1 and 14.
    painter.fillRect(4, 4, 8, 8, QColor(0, 0, 128));
    return QIcon(pixmap);
}

QIcon letterGlyph(const QString& letters)
{
    QPixmap pixmap = blankGlyph();
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Times New Roman"));
    // A size in pixels, not points, keeps the letter inside the fixed 16-pixel square at any
    // screen resolution.
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, GlyphSize, GlyphSize), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

QIcon themed(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// Takes a finished icon as fallback, so a drawn picture can stand in as well as a style icon. The
// fallback is built even when the theme has the name.
QIcon themedOr(const char* name, const QIcon& fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

} // namespace

QPixmap applicationPicture()
{
    // A 4 x 4 table of red and black cells with white borders, like the test's forms.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const bool red = (row + column) % 2 == 0;
            painter.setBrush(red ? QColor(220, 0, 0) : QColor(0, 0, 0));
            // Cells repeat every 8 pixels and are 6 wide with no outline, which leaves a border of
            // 1 pixel at the edge and 2 between cells: the last one covers 25 to 30.
            painter.drawRect(1 + column * 8, 1 + row * 8, 6, 6);
        }
    }
    return pixmap;
}

QIcon applicationIcon()
{
    return QIcon(applicationPicture());
}

QIcon glyph(Glyph which)
{
    // A view command and its save command share one picture. The switch has no default, so
    // compilers can warn when a new Glyph value has no case; a value outside the enumeration gets
    // the null icon below.
    switch (which) {
    case Glyph::Open:
        return themed("document-open", QStyle::SP_DialogOpenButton);
    case Glyph::Chart12:
    case Glyph::SaveChart12:
        return chartGlyph(false);
    case Glyph::Chart3:
    case Glyph::SaveChart3:
        return chartGlyph(true);
    case Glyph::Save:
        return themed("document-save", QStyle::SP_DialogSaveButton);
    case Glyph::SaveAnalysis:
        return themed("text-x-generic", QStyle::SP_FileIcon);
    case Glyph::About:
        return themed("help-about", QStyle::SP_MessageBoxInformation);
    case Glyph::UnDo:
        return themed("edit-undo", QStyle::SP_ArrowBack);
    case Glyph::Cut:
        return themedOr("edit-cut", cutGlyph());
    case Glyph::Copy:
        return themedOr("edit-copy", copyGlyph());
    case Glyph::Paste:
        return themedOr("edit-paste", QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    case Glyph::SelectAll:
        return themedOr("edit-select-all", selectAllGlyph());
    case Glyph::Font:
        return themedOr("preferences-desktop-font", letterGlyph(QStringLiteral("A")));
    case Glyph::AlignLeft:
        return themedOr("format-justify-left", alignmentGlyph(Qt::AlignLeft));
    case Glyph::AlignCenter:
        return themedOr("format-justify-center", alignmentGlyph(Qt::AlignHCenter));
    case Glyph::AlignRight:
        return themedOr("format-justify-right", alignmentGlyph(Qt::AlignRight));
    }
    return QIcon();
}

} // namespace vizode::app
