// Dialogs on small screens and message-box captions: the file dialog opens within the
// screen with its name field and buttons on it, and a message box with a short text is
// still wide enough for the title bar to show the caption.

#include "Dialogs.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace vizode::dialogs::test {
namespace {

// Checks dialog geometry in two ways: rows of sizes go through fittingDialogSize as plain
// arithmetic, and real dialogs are shown on the primary screen and measured. The rows of both
// parameterised suites carry a name, which becomes the test name and the text printed on failure.
// The tests that show a window wait until it is exposed before they measure it, because a frame
// and final position exist only once the window system has placed it.
struct FitCase {
    const char* name;
    QSize wanted;
    QSize minimum;
    QSize room;
    QSize expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FitCase;
// without it a failure would print the row as raw bytes.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FittingDialogSize : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingDialogSize, KeepsTheFrameWithinTheRoom)
{
    const FitCase& c = GetParam();
    // Each axis is cut on its own to the room less the frame allowance: 800 x 600 leaves 800 - 16
    // = 784 by 600 - 48 = 552. The minimum wins over the room, so with a minimum width of 820 the
    // result stays 820 although only 784 is free.
    EXPECT_EQ(fittingDialogSize(c.wanted, c.minimum, c.room), c.expected);
}

// The frame allowance is 16 x 48.
INSTANTIATE_TEST_SUITE_P(
    Rooms, FittingDialogSize,
    ::testing::Values(FitCase{"Fits", QSize(960, 560), QSize(0, 0), QSize(1280, 1024), QSize(960, 560)},
                      FitCase{"ExactlyFits", QSize(960, 560), QSize(0, 0), QSize(976, 608), QSize(960, 560)},
                      FitCase{"SmallScreen", QSize(960, 560), QSize(0, 0), QSize(800, 600), QSize(784, 552)},
                      FitCase{"OnlyTooTall", QSize(960, 560), QSize(0, 0), QSize(1920, 480), QSize(960, 432)},
                      FitCase{"NeverUnderTheMinimum", QSize(960, 560), QSize(820, 300), QSize(800, 600),
                              QSize(820, 552)}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

QRect onScreen(const QWidget* widget)
{
    // A child's own geometry is relative to its parent, so the origin is mapped to global
    // coordinates to be comparable with the screen rectangle.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

TEST(DialogsOnTheScreen, FileDialogsOpenWithinTheScreenNameFieldAndButtonsIncluded)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize framed = DefaultFileDialogSize + DialogFrameAllowance;
    // Both axes must have room for a skip; a screen short in just one of them still makes the
    // dialog shrink and is tested.
    if (screen.width() >= framed.width() && screen.height() >= framed.height())
        GTEST_SKIP() << "the screen has room for the dialog at its own size (the offscreen screen has not)";
    // Wayland places windows itself and tells a program nothing of where: there only the
    // size can be checked.
    const bool placesKnown = !QGuiApplication::platformName().startsWith(u"wayland");
    QWidget window;
    window.resize(640, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const bool forSaving : {false, true}) {
        SCOPED_TRACE(forSaving ? "save" : "open");
        FileDialogSettings settings;
        settings.title = QStringLiteral("Запись");
        settings.filter = QStringLiteral("GIF Files (*.gif)|*.GIF");
        // The dialog has a parent and an owning pointer. It is destroyed at the end of each pass,
        // before the window, and a destroyed child leaves its parent's list, so it is not deleted
        // twice.
        const std::unique_ptr<QFileDialog> dialog = QtDialogs::createFileDialog(&window, settings, forSaving);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The frame geometry takes in the title bar and borders, which size() would leave out.
        const QRect frame = dialog->frameGeometry();
        EXPECT_LE(frame.width(), screen.width());
        EXPECT_LE(frame.height(), screen.height());
        // These are object names inside Qt's own widget-based file dialog, so the lookup depends
        // on that dialog being used and on Qt keeping the names.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        EXPECT_TRUE(name->isVisible());
        EXPECT_TRUE(buttons->isVisible());
        if (placesKnown) {
            EXPECT_TRUE(screen.contains(frame));
            // contains() wants the whole rectangle inside, so a field or button row cut by the
            // screen edge fails too.
            EXPECT_TRUE(screen.contains(onScreen(name)));
            EXPECT_TRUE(screen.contains(onScreen(buttons)));
        }
        dialog->hide();
    }
}

struct BoxCase {
    const char* name;
    QString caption;
    QString text;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxWidth : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxWidth, ShowsTheWholeCaptionWithinTheScreen)
{
    const BoxCase& c = GetParam();
    const std::unique_ptr<QMessageBox> box =
        createMessageBox(nullptr, QMessageBox::Critical, c.caption, c.text, QMessageBox::Ok, QMessageBox::Ok);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int needed = captionRoomWidth(c.caption, QApplication::font("QMdiSubWindowTitleBar"));
    // The caption may need more than the screen has, so the lower bound is capped: on a screen 800
    // wide the box must be at least 784 and at most 800 wide, however long the caption.
    EXPECT_GE(box->width(), qMin(needed, screen.width() - DialogFrameAllowance.width()));
    EXPECT_LE(box->width(), screen.width());
    // Caption and text must come back unchanged, so the width may not be gained by padding either
    // of them.
    EXPECT_EQ(box->windowTitle(), c.caption);
    EXPECT_EQ(box->text(), c.text);
    box->hide();
}

// The 200 wide letters exceed an ordinary screen and so exercise the capped bound; the two short
// texts exercise the caption's own width.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxWidth,
    ::testing::Values(BoxCase{"ShortText", QStringLiteral("ZUNT.Vizode.An"), QStringLiteral("x.")},
                      BoxCase{"FileError", QStringLiteral("ZUNT.Vizode.An"), QStringLiteral("Cannot open file.")},
                      BoxCase{"CaptionWiderThanTheScreen", QString(200, u'Ш'), QStringLiteral("x.")}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vizode::dialogs::test
