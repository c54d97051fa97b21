#pragma once
// Copies a rectangle of the screen into a new picture: what the user sees there at this
// moment, other windows lying over it included.
//
// Coordinates are Qt's global (logical) coordinates, as widgets' mapToGlobal gives them.
// The picture holds the screen's own pixels, so on a screen with a device pixel ratio of
// 2 a 100 x 50 rectangle gives 200 x 100 pixels (devicePixelRatio() of the picture says
// so). It deliberately does not draw anything anew, except where the platform does not
// give the screen's pixels: Wayland gives a program none, and an X server running on a
// Wayland desktop (XWayland) gives a picture of the right size that is all black. There
// the given window renders the same rectangle of itself, so the user still gets the
// charts instead of a black picture.

#include <QImage>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;

namespace vizode::exporting {

// The rectangle from (left, top) to (right, bottom), right and bottom excluded. The
// picture is always (right - left) x (bottom - top) logical pixels, Format_RGB32; an
// empty rectangle gives a null picture. Parts the screen cannot give (outside every
// screen) are black. fallbackWindow (may be null) is the window drawn when the screen
// cannot be read.
QImage CaptureScreenRect(int left, int top, int right, int bottom, QWidget* fallbackWindow = nullptr);

// One read of a global rectangle from a screen: the screen's own pixels, or a null
// picture when the platform gives nothing.
using ScreenReader = std::function<QImage(QScreen* screen, const QRect& rect)>;

// CaptureScreenRect with the screen read through readScreen. A read counts as not
// delivered (and fallbackWindow's own rendering is used) where the part of the rectangle
// that the window covers is a single colour while the window's rendering of it is not,
// or differs from that rendering in most of its pixels.
QImage captureScreenRect(const QRect& rect, QWidget* fallbackWindow, const ScreenReader& readScreen);

// The test above on two pictures of the same size: whether captured shows what rendered
// shows within part (device pixels of both).
bool screenReadShowsWindow(const QImage& captured, const QImage& rendered, const QRect& part);

// The rectangle (global coordinates) of window's top-level window drawn anew into a
// picture of the rectangle's size at the window's device pixel ratio; black where the
// window does not reach, and all black without a window. The capture's last resort.
QImage renderWindowRect(QWidget* window, const QRect& rect);

// Lets the windows repaint what a closed dialog covered before the screen is read:
// handles every queued event, syncs with the window system and waits a few
// milliseconds for the display server to take the new pixels.
void settleScreen();

} // namespace vizode::exporting
