#pragma once
// Fixed-size windows and the maximize request. A Wayland compositor answers a maximize
// request with the size it chooses and ends the connection of a program whose window
// then does not take that size; Qt's own title bar on Wayland offers the maximize button
// whatever the window's flags, so a fixed-size dialog (the About box, message boxes,
// the colour dialog, ...) could end the program, and unsaved edits with it.
//
// guardFixedSizeWindows watches every top-level window of the application from one
// place: when a window whose size is limited is asked to be maximized (or full screen)
// on such a window system, its limits are lifted at once, so that whatever maximized
// size the compositor has already sent can be taken, and it is asked back to its normal
// state; once the window system reports it normal again, it gets its limits and its
// size back. A fixed-size window thus stays at its size, as a window manager keeps it on
// X11. The main window is left alone: it takes the maximized size itself, with its
// client area unchanged inside.

#include <QStringView>

class QApplication;

namespace vizode::dialogs {

// Whether the window system of the named platform (Qt's platform name) keeps a
// fixed-size window at its size when it is maximized (X11). Elsewhere (Wayland, the
// offscreen platform) maximizing gives a window the size the window system chooses.
bool maximizedKeepsSize(QStringView platformName);

// Installs the watch on every top-level window the application shows from now on.
// Installing it again changes nothing.
void guardFixedSizeWindows(QApplication& application);

} // namespace vizode::dialogs
