#pragma once
// Menu-bar entries with a glyph and their caption side by side. Qt's styles draw a
// menu-bar entry that has an icon as the icon alone, which would hide the captions
// ("Data", "Chart [1-2]", ...); this proxy sizes and draws both.

#include <QProxyStyle>

namespace vizode::app {

class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // Pixels between the glyph and the caption.
    static constexpr int GlyphSpacing = 4;
};

} // namespace vizode::app
