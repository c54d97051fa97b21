// The main window and the About box against the window system: no maximize button, how
// the window opens and takes a maximized state, a screen too small for the window (scale
// 2), and the About box belonging to the main window.

#include "WindowFixture.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <string>

namespace vizode::app {
namespace {

using testing::WindowTest;

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

TEST_F(WindowTest, MainWindowOffersNoMaximizeButton)
{
    const Qt::WindowFlags flags = form->windowFlags();
    // Without CustomizeWindowHint the window system shows all its buttons.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
}

TEST(OpeningTest, MaximizedOnlyWhereThatKeepsTheSize)
{
    struct Case {
        const char* platform;
        bool maximized;
    };
    for (const Case& c : {Case{"xcb", true}, Case{"wayland", false}, Case{"wayland-egl", false},
                          Case{"offscreen", false}, Case{"eglfs", false}}) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(maximizedKeepsSize(QString::fromLatin1(c.platform)), c.maximized);
    }
}

TEST_F(WindowTest, ShownAtItsSizeWhereMaximizingResizes)
{
    ASSERT_FALSE(maximizedKeepsSize(QGuiApplication::platformName()));
    showMainWindow(*form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(form->isMaximized());
    EXPECT_FALSE(form->windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(form->clientArea()->size(), QSize(1024, 730));
    EXPECT_EQ(form->clientScrollArea()->size(), QSize(1024, 730));
}

TEST_F(WindowTest, MaximizedByTheUserTheWindowTakesTheSizeAndKeepsItsClientArea)
{
    showMainWindow(*form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QSize normal = form->size();
    // What the maximize button of a title bar drawn by Qt does.
    form->windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized(); }));
    const QRect available = form->screen()->availableGeometry();
    ASSERT_TRUE(available.width() > normal.width() && available.height() > normal.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->width() > normal.width() && form->height() > normal.height(); }))
        << form->width() << " x " << form->height();
    EXPECT_EQ(form->clientArea()->size(), QSize(1024, 730)) << "the layout keeps its pixel values";
    EXPECT_EQ(form->clientArea()->geometry(), QRect(form->clientArea()->pos(), QSize(1024, 730)));
    EXPECT_FALSE(form->clientScrollArea()->verticalScrollBar()->isVisible());

    form->windowHandle()->setWindowStates(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isMaximized(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->size() == normal; }))
        << form->width() << " x " << form->height();
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed again";
    EXPECT_EQ(form->clientScrollArea()->size(), QSize(1024, 730));
}

struct VisibleCase {
    const char* name;
    QSize room;
    QSize expected;
};

TEST(VisibleClientSizeTest, WholeClientWhereItFitsElseWhatFitsWithRoomForTheBars)
{
    const QSize client(1024, 730);
    for (const VisibleCase& c : {
             VisibleCase{"roomy", QSize(1280, 1000), client},
             VisibleCase{"exactly", client, client},
             // Scale 2 on 2560 x 1440: 1280 x 720 less a title bar and the menu bar.
             VisibleCase{"tooLow", QSize(1280, 660), QSize(1024 + 15, 660)},
             VisibleCase{"tooNarrow", QSize(900, 1000), QSize(900, 730 + 15)},
             VisibleCase{"both", QSize(900, 600), QSize(900, 600)},
             // A vertical bar that leaves no room for itself calls for the other one.
             VisibleCase{"tooLowNoRoomBeside", QSize(1030, 700), QSize(1030, 700)},
             VisibleCase{"nothing", QSize(0, -5), QSize(1, 1)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleClientSize(client, c.room, 15), c.expected);
    }
}

TEST_F(WindowTest, ScaledScreenTooSmallForTheWindowKeepsEveryControlReachable)
{
    QScreen* scaled = screenNamed(QStringLiteral("scaled"));
    ASSERT_NE(scaled, nullptr) << "the tests' offscreen screens";
    ASSERT_EQ(scaled->devicePixelRatio(), 2.0);
    const QRect available = scaled->availableGeometry();
    ASSERT_LT(available.height(), 730) << available.width() << " x " << available.height();

    load(writeFile(QStringLiteral("a.txt"),
                   testsupport::resultsBytes("S", "1", {testsupport::Task{"T", {testsupport::attempt(5, 1000)}}})));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    form->setScreen(scaled);
    form->move(available.topLeft());
    showMainWindow(*form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(form->screen(), scaled);
    // The deferred fit after the window system has framed the window.
    QTest::qWait(50);

    // The window fits the screen...
    EXPECT_TRUE(available.contains(form->frameGeometry()))
        << form->frameGeometry().width() << " x " << form->frameGeometry().height();
    // ...with the layout's pixel values unchanged inside...
    EXPECT_EQ(form->clientArea()->size(), QSize(1024, 730));
    EXPECT_EQ(form->meAnalysis->geometry(), QRect(1, 369, 1023, 360));
    EXPECT_EQ(form->ChartSH2->geometry(), QRect(511, 1, 511, 369));
    // ...and every control can be scrolled into view.
    QScrollArea* scroll = form->clientScrollArea();
    const QRect viewport = scroll->viewport()->rect();
    QList<QWidget*> controls{form->ChartSH1, form->ChartSH2, form->meAnalysis};
    for (QToolButton* button : form->paWork->findChildren<QToolButton*>())
        if (button->isVisibleTo(form.get()))
            controls << button;
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // (ensureWidgetVisible would show a text area's cursor, not the area.)
        const QRect inClient(control->mapTo(form->clientArea(), QPoint(0, 0)), control->size());
        scroll->ensureVisible(inClient.center().x(), inClient.center().y(), control->width() / 2 + 1,
                              control->height() / 2 + 1);
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(viewport.contains(shown.bottomRight()))
            << shown.bottom() << " below " << viewport.bottom() << " max " << scroll->verticalScrollBar()->maximum()
            << " value " << scroll->verticalScrollBar()->value() << " area " << scroll->height() << " client "
            << form->clientArea()->height() << " at " << form->clientArea()->y();
        EXPECT_TRUE(viewport.contains(shown.topLeft()));
    }

    // A chart picture brings the charts into view first (the dialog is cancelled here).
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    form->mmSaveChart12->trigger();
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    // Back on a screen with room: the whole client area again, without scroll bars.
    QScreen* main = screenNamed(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);
    form->windowHandle()->setScreen(main);
    form->move(40, 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->clientScrollArea()->size() == QSize(1024, 730); }));
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << scroll->viewport()->height();
    EXPECT_EQ(scroll->viewport()->size(), QSize(1024, 730));
}

TEST_F(WindowTest, AboutBoxBelongsToTheMainWindowAndComesToTheFrontEachTime)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    chooseAbout();
    ASSERT_TRUE(about->isVisible());
    ASSERT_NE(about->windowHandle(), nullptr);
    EXPECT_EQ(about->windowHandle()->transientParent(), form->windowHandle());
    EXPECT_FALSE(about->isModal());
    EXPECT_TRUE(QTest::qWaitForWindowActive(about.get()));

    // The user works in the main window, then asks for the box again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    chooseAbout();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(about.get()));
    EXPECT_EQ(about->windowHandle()->transientParent(), form->windowHandle());

    // Hidden and shown again it still belongs to the main window.
    pressAboutOk();
    chooseAbout();
    EXPECT_EQ(about->windowHandle()->transientParent(), form->windowHandle());
    EXPECT_TRUE(form->mmOpen->isEnabled());
}

} // namespace
} // namespace vizode::app
