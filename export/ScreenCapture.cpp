#include "ScreenCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cmath>

namespace vizode::exporting {

namespace {

// How long the display server gets to show what the windows repainted once a dialog
// has closed. Without it an X server may still hold the dialog's pixels.
constexpr int SettleMilliseconds = 30;

QSize devicePixels(const QSize& size, qreal ratio)
{
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

QImage blackPicture(const QSize& size, qreal ratio)
{
    QImage picture(devicePixels(size, ratio), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::black);
    return picture;
}

// The screen the rectangle starts on, else the one its centre lies on, else the
// fallback window's, else the primary one.
QScreen* screenFor(const QRect& rect, const QWidget* fallbackWindow)
{
    if (QScreen* screen = QGuiApplication::screenAt(rect.topLeft()))
        return screen;
    if (QScreen* screen = QGuiApplication::screenAt(rect.center()))
        return screen;
    if (fallbackWindow != nullptr && fallbackWindow->screen() != nullptr)
        return fallbackWindow->screen();
    return QGuiApplication::primaryScreen();
}

// More than this share of differing pixels means the screen read shows something else
// than the window: a small window or tooltip lying over the charts stays far below it.
constexpr double MostPixels = 0.5;

// One grab of a global rectangle from the screen; null when the platform gives nothing.
// The whole desktop (window 0) takes coordinates relative to the screen's own origin.
QImage grabScreen(QScreen* screen, const QRect& rect)
{
    const QPoint origin = screen->geometry().topLeft();
    const QPixmap grabbed =
        screen->grabWindow(0, rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height());
    if (grabbed.isNull() || grabbed.width() <= 0 || grabbed.height() <= 0)
        return QImage();
    QImage picture = grabbed.toImage();
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

// The part of rect (global) that window's top-level window covers, in device pixels of
// a picture of rect at ratio.
QRect windowPart(QWidget* window, const QRect& rect, qreal ratio)
{
    QWidget* topLevel = window->window();
    const QRect covered = QRect(topLevel->mapToGlobal(QPoint(0, 0)), topLevel->size()).intersected(rect);
    if (covered.isEmpty())
        return QRect();
    const QPoint from = covered.topLeft() - rect.topLeft();
    return QRect(QPoint(int(std::lround(from.x() * ratio)), int(std::lround(from.y() * ratio))),
                 devicePixels(covered.size(), ratio));
}

// The screen's picture unless it did not deliver the window's pixels; then the window's
// own rendering of the rectangle.
QImage checkedAgainstWindow(QImage picture, const QRect& rect, QWidget* window, qreal ratio)
{
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    if (window == nullptr)
        return picture;
    const QRect part = windowPart(window, rect, ratio);
    if (part.isEmpty())
        return picture;
    QImage rendered = renderWindowRect(window, rect);
    if (rendered.size() != picture.size())
        return picture;
    return screenReadShowsWindow(picture, rendered, part) ? picture : rendered;
}

} // namespace

bool screenReadShowsWindow(const QImage& captured, const QImage& rendered, const QRect& part)
{
    const QRect area = part.intersected(captured.rect()).intersected(rendered.rect());
    if (area.isEmpty() || captured.size() != rendered.size())
        return true;
    const QImage screen = captured.convertToFormat(QImage::Format_RGB32);
    const QImage own = rendered.convertToFormat(QImage::Format_RGB32);
    const QRgb firstScreen = screen.pixel(area.topLeft()) | 0xFF000000u;
    const QRgb firstOwn = own.pixel(area.topLeft()) | 0xFF000000u;
    bool screenSingleColour = true;
    bool ownSingleColour = true;
    qint64 differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* screenLine = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const auto* ownLine = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = screenLine[x] | 0xFF000000u;
            const QRgb b = ownLine[x] | 0xFF000000u;
            screenSingleColour = screenSingleColour && a == firstScreen;
            ownSingleColour = ownSingleColour && b == firstOwn;
            differing += a != b ? 1 : 0;
        }
    }
    if (screenSingleColour && !ownSingleColour)
        return false;
    return double(differing) <= MostPixels * double(qint64(area.width()) * area.height());
}

QImage renderWindowRect(QWidget* window, const QRect& rect)
{
    const qreal ratio = window != nullptr ? window->devicePixelRatioF() : 1.0;
    QImage picture = blackPicture(rect.size(), ratio);
    if (window == nullptr)
        return picture;
    QWidget* topLevel = window->window();
    // Only the part the window covers: render() would fill the rest with the window's
    // background, which is no more on the screen there than anything else.
    const QRect source(topLevel->mapFromGlobal(rect.topLeft()), rect.size());
    const QRect covered = source.intersected(topLevel->rect());
    if (covered.isEmpty())
        return picture;
    QPainter painter(&picture);
    topLevel->render(&painter, covered.topLeft() - source.topLeft(), QRegion(covered),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

QImage CaptureScreenRect(int left, int top, int right, int bottom, QWidget* fallbackWindow)
{
    return captureScreenRect(QRect(QPoint(left, top), QSize(right - left, bottom - top)), fallbackWindow, grabScreen);
}

QImage captureScreenRect(const QRect& rect, QWidget* fallbackWindow, const ScreenReader& readScreen)
{
    if (rect.isEmpty())
        return QImage();

    QScreen* screen = screenFor(rect, fallbackWindow);
    if (screen == nullptr)
        return renderWindowRect(fallbackWindow, rect);
    const qreal ratio = screen->devicePixelRatio();
    const QSize wanted = devicePixels(rect.size(), ratio);

    // 1. The whole rectangle at once: the usual case, the picture as the screen holds it.
    QImage picture = readScreen(screen, rect);
    if (!picture.isNull() && picture.size() == wanted)
        return checkedAgainstWindow(picture, rect, fallbackWindow, ratio);

    // 2. Some platforms refuse a rectangle reaching past the screen's edge, or give less
    //    than asked for: take the part on the screen; the rest stays black.
    QPoint offset(0, 0);
    const QRect onScreen = rect.intersected(screen->geometry());
    if (picture.isNull() && !onScreen.isEmpty()) {
        picture = readScreen(screen, onScreen);
        offset = onScreen.topLeft() - rect.topLeft();
    }
    if (!picture.isNull()) {
        QImage whole = blackPicture(rect.size(), ratio);
        picture.setDevicePixelRatio(ratio);
        {
            QPainter painter(&whole);
            painter.drawImage(offset, picture);
        }
        return checkedAgainstWindow(whole, rect, fallbackWindow, ratio);
    }

    // 3. The screen cannot be read at all (Wayland): our own window draws the rectangle.
    return renderWindowRect(fallbackWindow, rect);
}

void settleScreen()
{
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    const QDeadlineTimer deadline(SettleMilliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

} // namespace vizode::exporting
