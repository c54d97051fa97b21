// The main window on the running window system: it opens as the program opens it and
// stays up when the user maximizes it (on Wayland a window that does not take the
// maximized size ends the program's connection).

#include "ExportFixture.h"

#include <QWindow>

namespace vizode::exporting::testing {
namespace {

TEST_F(ExportWindowTest, MainWindowOpensAsTheProgramOpensItAndSurvivesMaximize)
{
    dialogs.openAnswers.push_back(samplePath("subject-1043.txt"));
    form->mmOpen->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    app::showMainWindow(*form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    settle();
    if (!app::maximizedKeepsSize(QGuiApplication::platformName())) {
        EXPECT_FALSE(form->isMaximized());
    }
    EXPECT_EQ(form->clientArea()->size(), QSize(1024, 730));

    // The maximize button of a title bar that Qt draws itself does just this. A window
    // manager may refuse it (a fixed-size window on X11); a Wayland compositor answers
    // with the maximized size, which the window must take.
    form->windowHandle()->setWindowStates(Qt::WindowMaximized);
    (void)QTest::qWaitFor([&] { return form->isMaximized(); }, 1000);
    settle();
    EXPECT_EQ(form->clientArea()->size(), QSize(1024, 730));

    // Still working: an export after it writes the charts.
    saveCharts12(path(QStringLiteral("maximized.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const gif::testing::DecodedGif decoded = decodeGifFile(path(QStringLiteral("maximized.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    expectShows(decoded, ownRendering(form->ChartSH2).copy(0, 0, px(511), px(368)), px(QPoint(511, 1)));

    form->windowHandle()->setWindowStates(Qt::WindowNoState);
    (void)QTest::qWaitFor([&] { return !form->isMaximized(); }, 1000);
    settle();
    // (Without a window manager an X server keeps whatever state it was told.)
    if (!app::maximizedKeepsSize(QGuiApplication::platformName())) {
        EXPECT_FALSE(form->isMaximized());
    }
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed in size again";
}

} // namespace
} // namespace vizode::exporting::testing
