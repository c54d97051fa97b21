#pragma once
// The program's own pictures: the 32 x 32 picture of the About box (also the window
// icon) and the small glyphs of the menu items. Glyphs come from the icon theme when it
// has them and from the Qt style otherwise; a few are drawn here because neither
// source has them everywhere.

#include <QIcon>
#include <QPixmap>

namespace vizode::app {

// A small red-black table: the picture of the program.
QPixmap applicationPicture();
QIcon applicationIcon();

enum class Glyph {
    Open,
    Chart12,
    Chart3,
    Save,
    SaveAnalysis,
    SaveChart12,
    SaveChart3,
    About,
    UnDo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Font,
    AlignLeft,
    AlignCenter,
    AlignRight,
};

QIcon glyph(Glyph which);

} // namespace vizode::app
