// Every top-level window of the program asked to maximize as the maximize button of a
// title bar that Qt draws itself (Wayland) asks it. A Wayland compositor ends the
// connection of a program whose window does not then take the size it sends, so the
// program must stay up; a window of fixed size keeps its size and its limits, and one
// that can take any size may be maximized.

#include "About.h"
#include "Dialogs.h"
#include "ErrorDisplay.h"
#include "FixedSizeWindows.h"
#include "FontColourDialog.h"
#include "KLan.h"
#include "ScreenTests.h"
#include "TestName.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vizode::dialogs {
namespace {

using testsupport::missingDisplayReason;

enum class Request { WindowStates, ShowMaximized };

// Opens one window of the program: runs it modally (returning when it has been closed)
// or shows it and leaves it in keep.
using Opener = std::function<void(std::unique_ptr<QWidget>& keep, const QString& folder)>;

struct WindowCase {
    std::string name;
    const char* className; // the window the request goes to
    bool fixedSize;        // whether that window is of fixed size
    Opener open;
    // For a window reached through another: what to do with each window shown on the way.
    std::function<void(QWidget*)> onTheWay;
    Request request = Request::WindowStates;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

FileDialogSettings saveSettings(const QString& folder)
{
    FileDialogSettings settings;
    settings.title = QStringLiteral("Запись");
    settings.filter = QStringLiteral("GIF Files (*.gif)|*.GIF");
    settings.initialDir = folder;
    settings.fileName = folder + QStringLiteral("/1043 Vizode12.gif");
    settings.overwritePrompt = true;
    settings.enableSizing = true;
    return settings;
}

std::vector<WindowCase> windowCases()
{
    const std::vector<WindowCase> windows = {
        {"About box", "vizode::app::TAboutBox", true,
         [](std::unique_ptr<QWidget>& keep, const QString&) {
             keep = std::make_unique<app::TAboutBox>();
             keep->show();
         },
         {}},
        {"error box", "QMessageBox", true,
         [](std::unique_ptr<QWidget>&, const QString&) {
             app::ErrorDisplay(nullptr).show(QStringLiteral("File not found"));
         },
         {}},
        {"replace question", "QMessageBox", true,
         [](std::unique_ptr<QWidget>&, const QString& folder) {
             (void)QtDialogs().confirmReplace(nullptr, folder + QStringLiteral("/1043 Vizode12.gif"));
         },
         {}},
        {"replace question of the save dialog", "QMessageBox", true,
         [](std::unique_ptr<QWidget>&, const QString& folder) {
             (void)QtDialogs().saveFile(nullptr, saveSettings(folder));
         },
         // The proposed name exists: accepting it asks before replacing.
         [](QWidget* window) {
             if (auto* dialog = qobject_cast<QDialog*>(window))
                 QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
         }},
        {"open dialog", "QFileDialog", false,
         [](std::unique_ptr<QWidget>&, const QString& folder) {
             FileDialogSettings settings;
             settings.title = QStringLiteral("Данные");
             settings.filter = QStringLiteral("Data Files (*.txt)|*.TXT");
             settings.initialDir = folder;
             (void)QtDialogs().openFile(nullptr, settings);
         },
         {}},
        {"save dialog", "QFileDialog", false,
         [](std::unique_ptr<QWidget>&, const QString& folder) { (void)QtDialogs().saveFile(nullptr, saveSettings(folder)); },
         {}},
        {"font dialog", "vizode::dialogs::FontColourDialog", false,
         [](std::unique_ptr<QWidget>&, const QString&) { (void)QtDialogs().chooseFont(nullptr, FontChoice{}); }, {}},
        {"colour dialog", "QColorDialog", true,
         [](std::unique_ptr<QWidget>&, const QString&) { (void)QtDialogs().chooseFont(nullptr, FontChoice{}); },
         [](QWidget* window) {
             if (auto* button = window->findChild<QPushButton*>(QStringLiteral("colourButton")))
                 QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
         }},
    };
    std::vector<WindowCase> cases;
    for (const Request request : {Request::WindowStates, Request::ShowMaximized}) {
        for (WindowCase c : windows) {
            c.request = request;
            c.name += request == Request::WindowStates ? ", window state" : ", showMaximized";
            cases.push_back(c);
        }
    }
    return cases;
}

// What the window was like before the request and once the window system has answered.
struct Observed {
    bool found = false;
    bool fixedSize = false;
    QSize before;
    QSize after;
    bool maximized = false;
    bool fixedAfter = false;
    bool visible = false;
};

bool isFixed(const QWidget* window) { return window->minimumSize() == window->maximumSize(); }

void maximize(QWidget* window, Request request, Observed& seen)
{
    seen.found = true;
    (void)QTest::qWaitForWindowExposed(window, 5000);
    QTest::qWait(200);
    seen.before = window->size();
    seen.fixedSize = isFixed(window);
    if (request == Request::ShowMaximized)
        window->showMaximized();
    else
        window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    // The window system answers in its own time.
    QTest::qWait(500);
    // (Without a window manager an X server keeps whatever state it was told.)
    const bool stateKept = maximizedKeepsSize(QGuiApplication::platformName());
    if (seen.fixedSize)
        (void)QTest::qWaitFor(
            [&] {
                return (stateKept || !window->isMaximized()) && window->size() == seen.before && isFixed(window);
            },
            3000);
    seen.after = window->size();
    seen.maximized = window->isMaximized() || window->windowHandle()->windowStates().testFlag(Qt::WindowMaximized);
    seen.fixedAfter = isFixed(window);
    seen.visible = window->isVisible();
}

// The watch installed as the program installs it at start-up.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = missingDisplayReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        guardFixedSizeWindows(*qApp);
        ASSERT_TRUE(folder.isValid());
        QFile existing(folder.filePath(QStringLiteral("1043 Vizode12.gif")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
};

class WindowsMaximizeTest : public WindowsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowsMaximizeTest, ProgramStaysUpAndAFixedWindowKeepsItsSize)
{
    const WindowCase& c = GetParam();
    const QWidgetList before = QApplication::topLevelWidgets();
    QSet<QWidget*> passed(before.begin(), before.end());
    Observed seen;

    // The windows come up inside the program's own calls (most of them modal): a timer
    // finds each new one, drives the request on the window of the case and then closes
    // every window it opened on the way.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (passed.contains(window) || !window->isVisible())
                continue;
            passed.insert(window);
            if (!window->inherits(c.className)) {
                if (c.onTheWay)
                    c.onTheWay(window);
                continue;
            }
            poll.stop();
            maximize(window, c.request, seen);
            for (QWidget* opened : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(opened); dialog && dialog->isVisible() && !before.contains(opened))
                    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
            return;
        }
    });
    poll.start();

    std::unique_ptr<QWidget> kept;
    c.open(kept, folder.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.found; }, 10000)) << "no " << c.className << " came up";
    poll.stop();
    kept.reset();

    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.visible);
    ASSERT_EQ(seen.fixedSize, c.fixedSize);
    if (seen.fixedSize) {
        EXPECT_EQ(seen.after, seen.before);
        EXPECT_TRUE(seen.fixedAfter) << "fixed in size again";
        if (!maximizedKeepsSize(QGuiApplication::platformName())) {
            EXPECT_FALSE(seen.maximized);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsMaximizeTest, testing::ValuesIn(windowCases()), testsupport::CaseName());

// A fixed-size window shown maximized from the start opens at its size.
TEST_F(WindowsTest, AFixedWindowOpenedMaximizedOpensAtItsSize)
{
    app::TAboutBox about;
    const QSize fixed = about.size();
    about.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::qWait(300);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return about.size() == fixed && isFixed(&about)
                && (maximizedKeepsSize(QGuiApplication::platformName()) || !about.isMaximized());
        },
        3000))
        << about.width() << " x " << about.height();
}

// The main window takes the maximized size itself, its client area unchanged inside:
// the watch leaves it alone.
TEST_F(WindowsTest, TheMainWindowIsMaximizedAsItHandlesThatItself)
{
    if (maximizedKeepsSize(QGuiApplication::platformName()))
        GTEST_SKIP() << "maximizing keeps a fixed size here";
    app::TForm1 form;
    app::showMainWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QSize normal = form.size();
    form.windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTest::qWait(500);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form.isMaximized() && form.width() > normal.width() && form.height() > normal.height(); }, 3000))
        << form.width() << " x " << form.height();
    EXPECT_EQ(form.clientArea()->size(), QSize(1024, 730));
}

} // namespace
} // namespace vizode::dialogs
