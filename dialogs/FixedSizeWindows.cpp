#include "FixedSizeWindows.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vizode::dialogs {

namespace {

constexpr Qt::WindowStates LargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// Layout constraints that set the window's minimum or maximum size themselves.
bool constraintLimitsSize(QLayout::SizeConstraint constraint)
{
    return constraint == QLayout::SetFixedSize || constraint == QLayout::SetMinimumSize
        || constraint == QLayout::SetMaximumSize || constraint == QLayout::SetMinAndMaxSize;
}

// Keeps one top-level widget at its size through maximize requests; a child of the
// widget, so that it ends with it.
class SizeKeeper : public QObject {
    Q_OBJECT
public:
    explicit SizeKeeper(QWidget* widget)
        : QObject(widget)
        , m_widget(widget)
    {
        m_retry.setInterval(RetryInterval);
        connect(&m_retry, &QTimer::timeout, this, [this] {
            if (!m_relaxed || ++m_tries > MaxTries)
                m_retry.stop();
            else
                askNormal();
        });
    }

    // Follows the widget's native window, which is new after the widget has been
    // destroyed and shown again. A window shown in the maximized state is asked back at
    // once, before the window system sees it.
    void watch(QWindow* window)
    {
        if (window != m_window) {
            if (m_window) {
                m_window->removeEventFilter(this);
                disconnect(m_window, nullptr, this, nullptr);
            }
            m_window = window;
            if (window) {
                window->installEventFilter(this);
                connect(window, &QWindow::windowStateChanged, this, &SizeKeeper::stateChanged);
            }
        }
        if (m_widget->windowState() & LargeStates)
            stateChanged(Qt::WindowMaximized);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the window system's own report (a spontaneous event) says that the window
        // has left the maximized state: until then it may still expect the maximized size.
        if (watched == m_window && event->type() == QEvent::WindowStateChange && event->spontaneous() && m_relaxed
            && !(m_window->windowStates() & LargeStates))
            restore();
        return false;
    }

private:
    // Emitted as soon as the state is asked for, before the window system answers with
    // the new size: the limits must be gone by then.
    void stateChanged(Qt::WindowState state)
    {
        if (!(state & LargeStates) || maximizedKeepsSize(QGuiApplication::platformName()))
            return;
        if (!m_relaxed) {
            if (m_widget->maximumWidth() == QWIDGETSIZE_MAX && m_widget->maximumHeight() == QWIDGETSIZE_MAX)
                return; // it can take any size: let it be maximized
            relax();
        }
        askNormal();
        m_tries = 0;
        m_retry.start();
    }

    void relax()
    {
        m_relaxed = true;
        m_minimum = m_widget->minimumSize();
        m_maximum = m_widget->maximumSize();
        m_size = m_widget->size();
        QLayout* layout = m_widget->layout();
        m_constraint = layout ? layout->sizeConstraint() : QLayout::SetDefaultConstraint;
        if (layout && constraintLimitsSize(m_constraint))
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        m_widget->setMinimumSize(0, 0);
        m_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    // Asked at once, which is enough where the window system takes the two requests
    // together, and then again until it reports the window normal: a Wayland compositor
    // passes over a request to leave the maximized state that comes before the window
    // has shown itself maximized.
    void askNormal()
    {
        const Qt::WindowStates widgetStates = m_widget->windowState();
        if (widgetStates & LargeStates)
            m_widget->setWindowState(widgetStates & ~LargeStates);
        if (m_window)
            m_window->setWindowStates(m_window->windowStates() & ~LargeStates);
    }

    void restore()
    {
        m_relaxed = false;
        m_retry.stop();
        if (QLayout* layout = m_widget->layout(); layout && constraintLimitsSize(m_constraint))
            layout->setSizeConstraint(m_constraint);
        m_widget->setMinimumSize(m_minimum);
        m_widget->setMaximumSize(m_maximum);
        m_widget->resize(m_size);
    }

    QWidget* m_widget;
    QPointer<QWindow> m_window;
    bool m_relaxed = false;
    QSize m_minimum;
    QSize m_maximum;
    QSize m_size;
    QLayout::SizeConstraint m_constraint = QLayout::SetDefaultConstraint;
    // Every 100 ms for at most 3 s: a compositor that keeps the window maximized
    // leaves it so, at the size it gave, rather than being asked for ever.
    static constexpr int RetryInterval = 100;
    static constexpr int MaxTries = 30;
    QTimer m_retry;
    int m_tries = 0;
};

// Gives every top-level window its keeper when it is shown. The main window takes the
// maximized size itself; popups and tool tips are never maximized.
class FixedSizeGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog) || qobject_cast<QMainWindow*>(widget))
            return false;
        auto* keeper = widget->findChild<SizeKeeper*>(QString(), Qt::FindDirectChildrenOnly);
        if (keeper == nullptr)
            keeper = new SizeKeeper(widget);
        keeper->watch(widget->windowHandle());
        return false;
    }
};

} // namespace

bool maximizedKeepsSize(QStringView platformName)
{
    return platformName == u"xcb";
}

void guardFixedSizeWindows(QApplication& application)
{
    if (application.findChild<FixedSizeGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new FixedSizeGuard(&application));
}

} // namespace vizode::dialogs

#include "FixedSizeWindows.moc"
