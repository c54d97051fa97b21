/*
 * Paints and measures menu-bar entries that have both an icon and a text, and leaves every other
 * element to the base style. drawControl and sizeFromContents pick their entries through the same
 * helper and add up the same widths, so the room reserved for an entry fits what is painted in it.
 * The mnemonic flag steers both the caption drawn here and the underline hint; setting it repaints
 * nothing, so the caller has to update the widgets.
 */
#include "MenuBarStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QWidget>

namespace vizode::app {

namespace {

// Null means the base style handles the entry: the option is of another type, or its icon or text
// is missing. Otherwise the result is the caller's own option, not a copy.
const QStyleOptionMenuItem* glyphAndCaption(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->icon.isNull() || item->text.isEmpty())
        return nullptr;
    return item;
}

} // namespace

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = element == CE_MenuBarItem ? glyphAndCaption(option) : nullptr;
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    // The base style draws the entry's background and highlight; glyph and caption
    // are drawn here, centred together in the entry.
    QStyleOptionMenuItem background = *item;
    // Emptied only in the copy, or the base style would paint the icon itself; item keeps both for
    // the drawing below.
    background.icon = QIcon();
    background.text.clear();
    QProxyStyle::drawControl(element, &background, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const int glyphSize = pixelMetric(PM_SmallIconSize, option, widget);
    // The mnemonic mark takes no room on screen, so "&Data" is measured as "Data".
    const QString caption = QString(item->text).remove(u'&');
    const int captionWidth = item->fontMetrics.horizontalAdvance(caption);
    const int contentWidth = glyphSize + GlyphSpacing + captionWidth;
    const QRect area = item->rect;
    // In an entry 100 wide starting at 0, glyph 16, gap 4 and caption 40 make 60, so the glyph
    // starts at 20.
    const int left = area.left() + (area.width() - contentWidth) / 2;

    const QPixmap pixmap = item->icon.pixmap(QSize(glyphSize, glyphSize), painter->device()->devicePixelRatio(),
                                             enabled ? QIcon::Normal : QIcon::Disabled);
    drawItemPixmap(painter, QRect(left, area.top(), glyphSize, area.height()), Qt::AlignCenter, pixmap);
    // Either flag keeps the "&" itself from being drawn; they differ only in the underline.
    const int mnemonic = m_mnemonicsShown ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    drawItemText(painter, QRect(left + glyphSize + GlyphSpacing, area.top(), captionWidth, area.height()),
                 Qt::AlignLeft | Qt::AlignVCenter | mnemonic, item->palette, enabled, item->text,
                 QPalette::WindowText);
}

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = type == CT_MenuBarItem ? glyphAndCaption(option) : nullptr;
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const int glyphSize = pixelMetric(PM_SmallIconSize, option, widget);
    const QString caption = QString(item->text).remove(u'&');
    const QSize content(glyphSize + GlyphSpacing + item->fontMetrics.horizontalAdvance(caption),
                        qMax(glyphSize, item->fontMetrics.height()));
    // The size passed in is replaced by that of glyph plus caption, and the base style derives the
    // entry's final size from it.
    return QProxyStyle::sizeFromContents(type, option, content, widget);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_MenuBar_AltKeyNavigation:
        return 1;
    case SH_UnderlineShortcut:
        return m_mnemonicsShown ? 1 : 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

} // namespace vizode::app
