// A screen read that does not deliver the window's pixels (an X server on a Wayland
// desktop answers with a black picture of the right size): the capture notices it and
// takes the window's own rendering. The screen is faked here, so that this runs the same
// on every platform; the real case runs where scripts/test starts XWayland.

#include "ExportFixture.h"

#include "ScreenCapture.h"

#include <QPainter>
#include <QScreen>

namespace vizode::exporting::testing {
namespace {

QImage filled(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// What the screen shows where a real read works: the window's own pixels, with a small
// window of another program over them at (300, 100).
QImage withCover(QImage picture, QSize cover)
{
    QPainter(&picture).fillRect(QRect(QPoint(300, 100), cover), QColor(12, 200, 34));
    return picture;
}

TEST_F(ExportWindowTest, ScreenReadsThatDoNotShowTheWindowGiveTheOwnRendering)
{
    loadAndShow();
    const QRect rect = charts12Rect();
    const QImage own = renderWindowRect(form.get(), rect);
    ASSERT_GT(distinctColours(own), 16) << "the charts";
    const QSize device = own.size();
    const QImage covered = withCover(own, px(QSize(60, 40)));

    struct Case {
        const char* name;
        QImage read;     // what the fake screen gives
        QImage expected; // what the capture must return
    };
    const Case cases[] = {
        {"black", filled(device, Qt::black), own},
        {"oneOtherColour", filled(device, QColor(80, 80, 80)), own},
        {"mostlyOther", withCover(own, QSize(device.width(), device.height() * 3 / 4)), own},
        {"theWindow", own, own},
        {"smallWindowOverIt", covered, covered},
        {"nothing", QImage(), own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        const QImage captured = captureScreenRect(rect, form.get(), [&](QScreen*, const QRect& asked) {
            ++reads;
            EXPECT_EQ(asked, rect);
            return c.read;
        });
        EXPECT_GE(reads, 1);
        ASSERT_EQ(captured.size(), device);
        EXPECT_EQ(captured.format(), QImage::Format_RGB32);
        EXPECT_TRUE(captured == c.expected);
    }
}

TEST_F(ExportWindowTest, BlackScreenReadGivesChartsInTheWrittenPicture)
{
    loadAndShow();
    const QRect rect = charts12Rect();
    const QImage captured = captureScreenRect(rect, form.get(), [](QScreen*, const QRect& asked) {
        return filled(asked.size() * 1, Qt::black);
    });
    writeGifFile(captured, path(QStringLiteral("charts.gif")));
    const gif::testing::DecodedGif decoded = decodeGifFile(path(QStringLiteral("charts.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    if (form->devicePixelRatioF() == 1.0) {
        expectShows(decoded, ownRendering(form->ChartSH1).copy(0, 0, 510, 368), QPoint(1, 1));
    }
    EXPECT_GT(distinctColours(decodedPicture(decoded)), 16);
}

TEST_F(ExportWindowTest, ScreenReadOutsideTheWindowIsKeptAsItIs)
{
    loadAndShow();
    // Right of the window: nothing of it to compare with, so a black read stays black.
    const QRect windowArea(form->mapToGlobal(QPoint(0, 0)), form->size());
    const QRect outside(QPoint(windowArea.right() + 10, windowArea.top() + 50), QSize(20, 20));
    const QImage captured = captureScreenRect(outside, form.get(), [this](QScreen*, const QRect& asked) {
        return filled(px(asked.size()), Qt::black);
    });
    ASSERT_EQ(captured.size(), px(QSize(20, 20)));
    EXPECT_EQ(distinctColours(captured), 1);
    EXPECT_EQ(captured.pixel(3, 3), qRgb(0, 0, 0));
}

// The test itself, on pictures made up for it.
TEST(ScreenReadShowsWindowTest, SingleColourOrMostPixelsOtherMeansNotDelivered)
{
    const QSize size(100, 50);
    QImage window = filled(size, QColor(240, 240, 240));
    QPainter(&window).fillRect(QRect(10, 10, 30, 20), Qt::red);
    const QImage plain = filled(size, QColor(240, 240, 240));

    struct Case {
        const char* name;
        QImage captured;
        QImage rendered;
        QRect part;
        bool shows;
    };
    QImage smallCover = window;
    QPainter(&smallCover).fillRect(QRect(60, 5, 20, 20), Qt::blue);
    QImage halfCover = window;
    QPainter(&halfCover).fillRect(QRect(0, 0, 60, 50), Qt::blue);
    QImage blackOutsidePart = window;
    QPainter(&blackOutsidePart).fillRect(QRect(50, 0, 50, 50), Qt::black);
    const Case cases[] = {
        {"same", window, window, QRect(QPoint(0, 0), size), true},
        {"black", filled(size, Qt::black), window, QRect(QPoint(0, 0), size), false},
        {"singleColourOfTheWindowBackground", plain, window, QRect(QPoint(0, 0), size), false},
        {"smallWindowOver", smallCover, window, QRect(QPoint(0, 0), size), true},
        {"moreThanHalfOther", halfCover, window, QRect(QPoint(0, 0), size), false},
        // A window that is one colour itself, read as that colour.
        {"plainWindowPlainRead", plain, plain, QRect(QPoint(0, 0), size), true},
        {"plainWindowBlackRead", filled(size, Qt::black), plain, QRect(QPoint(0, 0), size), false},
        // Only the window's part counts.
        {"blackOnlyOutsideThePart", blackOutsidePart, window, QRect(0, 0, 50, 50), true},
        {"noPart", filled(size, Qt::black), window, QRect(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenReadShowsWindow(c.captured, c.rendered, c.part), c.shows);
    }
}

} // namespace
} // namespace vizode::exporting::testing
