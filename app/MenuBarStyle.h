#pragma once
// Menu-bar entries with a glyph and their caption side by side. Qt's styles draw a
// menu-bar entry that has an icon as the icon alone, which would hide the captions
// ("Data", "Chart [1-2]", ...); this proxy sizes and draws both. It also lets Alt enter
// the menu bar, and underlines the mnemonics of the menu bar and of the drop-down menus
// that use it only while they are asked for (see KeyboardMenus), so that the captions
// otherwise read exactly as written.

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
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    void setMnemonicsShown(bool shown) { m_mnemonicsShown = shown; }
    bool mnemonicsShown() const { return m_mnemonicsShown; }

    // Pixels between the glyph and the caption.
    static constexpr int GlyphSpacing = 4;

private:
    bool m_mnemonicsShown = false;
};

} // namespace vizode::app
