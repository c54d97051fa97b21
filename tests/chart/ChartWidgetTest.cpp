// The chart widget: series operations, bottom-axis labels, repaint on change, and the
// pixels it renders at the sizes of the program's charts.
#include "ChartLayout.h"
#include "ChartWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace vizode::chart;

namespace {

const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Fuchsia(255, 0, 255);
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor LightYellow(255, 255, 128);
const QColor Yellow(255, 255, 0);
const QColor Connector(64, 0, 64);

// The widget need not be shown: QWidget::render() paints it into the image at its current size.
// RGB32 holds no alpha, so its pixels compare directly with the opaque colours above.
QImage renderChart(ChartWidget& chart)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::green); // anything left unpainted would show
    chart.render(&image);
    return image;
}

QColor pixel(const QImage& image, QPoint p)
{
    return image.pixelColor(p);
}

std::string describe(const QColor& c)
{
    return QString::asprintf("rgb(%d,%d,%d)", c.red(), c.green(), c.blue()).toStdString();
}

// As a macro it makes a failure name the line of the calling test, and comparing through
// describe() prints values such as rgb(0,0,255). The point can be evaluated more than once, so its
// expression must have no side effects.
#define EXPECT_PIXEL(image, point, colour)                                                                   \
    EXPECT_EQ(describe(pixel(image, point)), describe(colour)) << "at " << (point).x() << "," << (point).y()

// Anti-aliased blue text blends into white: red and green fall together, blue stays full.
bool bluish(const QColor& c)
{
    // A pixel half covered by a blue stroke is about (128,128,255) and passes, as full Blue does;
    // white fails on red < 255. Text smoothed with coloured subpixels would have unequal red and
    // green and would not pass.
    return c.blue() == 255 && c.red() == c.green() && c.red() < 255;
}

// Pixels of a colour class in rows [top, bottom] of the image.
template <typename Predicate>
int countInRows(const QImage& image, int top, int bottom, Predicate isColour)
{
    // Rows outside the image are clipped away, and a range whose bottom lies above its top counts
    // as 0.
    int count = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isColour(pixel(image, QPoint(x, y))) ? 1 : 0;
    return count;
}

// The plot frame as the picture shows it: the first and last rows holding a black run
// of at least a third of the width (nothing else in a chart draws one), and the ends of
// the run on the first of them. Null when there is none.
QRect plotFrameIn(const QImage& image)
{
    // Stays null until a long run is found. The first one sets the top, left and right; later ones
    // move the bottom alone.
    QRect frame;
    for (int y = 0; y < image.height(); ++y) {
        int runStart = 0;
        // Goes one step past the last column, so that a run touching the right edge is closed like
        // the others. The test on x < image.width() keeps pixel() from being called there.
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && pixel(image, QPoint(x, y)) == Black)
                continue;
            // The run covers runStart to x - 1. In an image 511 wide the threshold is 170: a run
            // from column 60 to 457 is closed at x = 458 with length 398 and counts, while the
            // edge of a marker is 7 pixels long and does not.
            if (x - runStart >= image.width() / 3) {
                if (frame.isNull())
                    frame = QRect(QPoint(runStart, y), QPoint(x - 1, y));
                else
                    frame.setBottom(y);
            }
            runStart = x + 1;
        }
    }
    return frame;
}

// Columns of the bottom-axis ticks: black pixels just under the frame, within its width.
std::vector<int> tickColumns(const QImage& image, const QRect& frame)
{
    // Each black column counts as a tick of its own, so the result matches the ticks as long as
    // they are one pixel wide and reach at least two pixels below the frame line.
    std::vector<int> columns;
    for (int x = frame.left(); x <= frame.right(); ++x)
        if (pixel(image, QPoint(x, frame.bottom() + 2)) == Black)
            columns.push_back(x);
    return columns;
}

// The six series of a task chart as the program sets them up.
struct TaskChart {
    // The pointers below come from this chart and are used after further addSeries() calls, so a
    // Series has to stay at its address when others are added.
    ChartWidget chart;
    Series* line[3];
    Series* points[3];

    explicit TaskChart(QSize size)
    {
        chart.resize(size);
        const QColor colours[3] = {Blue, Red, Fuchsia};
        // The three lines are added before the markers. The bottom axis takes its text from the
        // first series with a point at a position, so where a line has one, its label names the
        // position, and relabelling the marker there changes the mark alone.
        for (int a = 0; a < 3; ++a)
            line[a] = chart.addSeries(SeriesKind::Line, QStringLiteral("Попытка %1").arg(a + 1), colours[a]);
        for (int a = 0; a < 3; ++a)
            points[a] = chart.addSeries(SeriesKind::Point, QStringLiteral("Попытка%1т").arg(a + 1), colours[a]);
        chart.setTitle({QStringLiteral("Задание 1: Т1=47 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.958 SD= 0.887 V= 45")});
        chart.setFoot({QStringLiteral("Иванов И.И. 12.03.2004")});
        chart.setBottomAxisIncrement(1);
    }
};

class ChartPaintTest : public testing::TestWithParam<QSize> {};

} // namespace

// ---- series and labels -------------------------------------------------------------

TEST(ChartWidgetTest, SeriesAppendAtTheNextPositionAndRelabel)
{
    ChartWidget chart;
    Series* series = chart.addSeries(SeriesKind::Point, QStringLiteral("P"), Blue);
    EXPECT_EQ(chart.seriesCount(), 1);
    EXPECT_EQ(chart.series(0), series);
    EXPECT_EQ(chart.series(1), nullptr);
    EXPECT_EQ(chart.series(-1), nullptr);

    // add() returns the index of the new point, which is also its x: the two calls give 0 and 1. A
    // colour left out stays unset in the point, which is how a line segment ending there falls
    // back to the series colour.
    EXPECT_EQ(series->add(1200, QStringLiteral("-25"), Red), 0);
    EXPECT_EQ(series->add(900, QStringLiteral("-24")), 1);
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->points()[1].x, 1);
    EXPECT_EQ(series->points()[1].y, 900);
    EXPECT_EQ(series->points()[0].colour, Red);
    EXPECT_FALSE(series->points()[1].colour.has_value());

    series->setLabel(1, QStringLiteral("-7"));
    series->setLabel(2, QStringLiteral("x"));  // no such point: nothing changes
    series->setLabel(-1, QStringLiteral("x"));
    EXPECT_EQ(series->points()[0].label, QStringLiteral("-25"));
    EXPECT_EQ(series->points()[1].label, QStringLiteral("-7"));

    series->clear();
    EXPECT_EQ(series->count(), 0);
    EXPECT_EQ(series->add(5, QStringLiteral("1")), 0); // x starts from 0 again
    EXPECT_EQ(series->points()[0].x, 0);
}

TEST(ChartWidgetTest, BottomLabelComesFromTheFirstSeriesWithAPointThere)
{
    ChartWidget chart;
    Series* empty = chart.addSeries(SeriesKind::Line, QStringLiteral("empty"), Blue);
    Series* shortLine = chart.addSeries(SeriesKind::Line, QStringLiteral("short"), Red);
    Series* longLine = chart.addSeries(SeriesKind::Line, QStringLiteral("long"), Fuchsia);
    Series* points = chart.addSeries(SeriesKind::Point, QStringLiteral("points"), White);
    // Ten, twenty and thirty points, behind an empty series. At x 9 three series have a point and
    // the one added first wins with s9; at x 10 the short line has ended and the long one supplies
    // l10; from x 20 the markers are left. Past the last point and below 0 the text is empty.
    for (int i = 0; i < 10; ++i)
        shortLine->add(100, QStringLiteral("s%1").arg(i));
    for (int i = 0; i < 20; ++i)
        longLine->add(100, QStringLiteral("l%1").arg(i));
    for (int i = 0; i < 30; ++i)
        points->add(100, QStringLiteral("p%1").arg(i), White);
    Q_UNUSED(empty);

    const std::pair<int, QString> cases[] = {
        {0, "s0"}, {9, "s9"}, {10, "l10"}, {19, "l19"}, {20, "p20"}, {29, "p29"}, {30, ""}, {-1, ""},
    };
    for (const auto& [x, label] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(chart.bottomLabelAt(x), label);
    }

    // The axis shows the same texts, as far as the longest series runs.
    chart.resize(1023, 369);
    // Switches thinning off, so that all 30 labels are kept and an index into bottomLabels()
    // equals the position.
    chart.setLabelSeparation(0);
    const ChartLayout layout = chart.chartLayout();
    ASSERT_EQ(layout.bottomLabels().size(), 30u);
    EXPECT_EQ(layout.bottomLabels()[5].text, QStringLiteral("s5"));
    EXPECT_EQ(layout.bottomLabels()[15].text, QStringLiteral("l15"));
    EXPECT_EQ(layout.bottomLabels()[25].text, QStringLiteral("p25"));
}

TEST(ChartWidgetTest, ChangesRepaintTheChart)
{
    struct PaintCounter : QObject {
        int paints = 0;
        // Returning false passes the event on, so the chart still paints while its paints are
        // counted.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;

    TaskChart task(QSize(511, 369));
    task.chart.installEventFilter(&counter);
    task.chart.show();
    // Delivers the paints caused by showing the widget; otherwise they could be counted as the
    // effect of the first change.
    QApplication::processEvents();

    // Run in this order on one chart: setLabel(0, ...) needs the point added by the second entry,
    // and clear() has a point to remove because of the first.
    const std::function<void()> changes[] = {
        [&] { task.line[0]->add(1000, QStringLiteral("1")); },
        [&] { task.points[0]->add(1000, QStringLiteral("1"), White); },
        [&] { task.points[0]->setLabel(0, QStringLiteral("17")); },
        [&] { task.points[0]->setMarksVisible(true); },
        [&] { task.line[0]->clear(); },
        [&] { task.chart.setTitle({QStringLiteral("t")}); },
        [&] { task.chart.setFoot({QStringLiteral("f")}); },
        [&] { task.chart.setMarkBoxColour(Yellow); },
        [&] { task.chart.setTitleColour(Red); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        const int before = counter.paints;
        changes[i]();
        QApplication::processEvents();
        EXPECT_GT(counter.paints, before);
    }
}

// Every change of what a chart shows reaches the picture: after a paint (which computed
// the layout for the old content), each change gives a picture unlike the one before and
// the same as a chart freshly painted from the new content, on the widget and through one
// painter that drew the old content just before.
TEST(ChartWidgetTest, EveryChangeOfTheContentChangesThePicture)
{
    struct Change {
        const char* name;
        std::function<void(TaskChart&)> apply;
    };
    // Each entry is applied to a newly built chart, so none depends on the one before it. The base
    // data spans 1000 to 1480 over 25 positions, hence 9000 lies above the range and 30 points run
    // past the last position.
    const Change changes[] = {
        {"a point above the range", [](TaskChart& t) { t.line[2]->add(9000, QStringLiteral("1")); }},
        {"a point past the last position",
         [](TaskChart& t) {
             for (int i = 0; i < 30; ++i)
                 t.line[2]->add(1500, QString::number(i + 1));
         }},
        {"a line vertex relabelled", [](TaskChart& t) { t.line[0]->setLabel(0, QStringLiteral("77")); }},
        {"a shown mark relabelled", [](TaskChart& t) { t.points[1]->setLabel(3, QStringLiteral("-7")); }},
        {"a hidden mark shown", [](TaskChart& t) { t.points[0]->setMarksVisible(true); }},
        {"a shown mark hidden", [](TaskChart& t) { t.points[1]->setMarksVisible(false); }},
        {"an attempt emptied", [](TaskChart& t) { t.line[0]->clear(); }},
        {"a marker row emptied", [](TaskChart& t) { t.points[0]->clear(); }},
        {"a title of two lines",
         [](TaskChart& t) { t.chart.setTitle({QStringLiteral("Задание 2"), QStringLiteral("вторая строка")}); }},
        {"no foot", [](TaskChart& t) { t.chart.setFoot({}); }},
        {"another foot", [](TaskChart& t) { t.chart.setFoot({QStringLiteral("Петров П.П.")}); }},
        {"left axis title", [](TaskChart& t) { t.chart.setLeftAxisTitle(QStringLiteral("мс")); }},
        {"bottom axis title", [](TaskChart& t) { t.chart.setBottomAxisTitle(QStringLiteral("Номер")); }},
        {"bottom increment", [](TaskChart& t) { t.chart.setBottomAxisIncrement(5); }},
        {"label separation", [](TaskChart& t) { t.chart.setLabelSeparation(200); }},
        {"margins", [](TaskChart& t) { t.chart.setMargins({2, 5, 4, 4}); }},
        {"mark box colour", [](TaskChart& t) { t.chart.setMarkBoxColour(Yellow); }},
        {"title colour", [](TaskChart& t) { t.chart.setTitleColour(Red); }},
        {"size", [](TaskChart& t) { t.chart.resize(600, 369); }},
    };
    // Lives through the whole loop, so each of its paints after the first follows a paint of other
    // content or of the same content before the change. A layout wrongly kept from that paint
    // would give a picture unlike the fresh one.
    const ChartPainter sharedPainter;
    const auto paintOnce = [](const ChartPainter& chartPainter, const ChartContent& content, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::green);
        QPainter painter(&image);
        chartPainter.paint(painter, content, size);
        // Painting has to end before the image is returned, while the painter still refers to it.
        painter.end();
        return image;
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TaskChart task(QSize(511, 369));
        for (int i = 0; i < 25; ++i) {
            // Steps of 7 modulo 11 spread the points over eleven levels: 1000, 1280, 1120, 1400
            // and so on up to the 25th.
            const double y = 1000 + 40 * ((i * 7) % 11);
            task.line[0]->add(y, QString::number(i + 1));
            task.points[0]->add(y, QString::number(i + 1), i % 6 == 0 ? Blue : White);
        }
        for (int i = 0; i < 20; ++i) {
            const double y = 1300 + 30 * ((i * 5) % 7);
            task.line[1]->add(y, QString::number(i + 1));
            task.points[1]->add(y, QString::number(i + 1), White);
            task.points[1]->setLabel(i, QString::number(40 - i));
        }
        task.points[1]->setMarksVisible(true);
        const QImage before = renderChart(task.chart);
        // Widget and bare painter must agree before the change, or the comparisons after it would
        // prove nothing. The call also makes the old content the last thing sharedPainter drew.
        EXPECT_EQ(paintOnce(sharedPainter, task.chart.content(), task.chart.size()), before);

        change.apply(task);
        const QImage after = renderChart(task.chart);
        const QImage fresh = paintOnce(ChartPainter(), task.chart.content(), task.chart.size());
        EXPECT_TRUE(after != before);
        EXPECT_TRUE(after == fresh);
        EXPECT_TRUE(paintOnce(sharedPainter, task.chart.content(), task.chart.size()) == fresh);
    }
}

// ---- painting ----------------------------------------------------------------------

TEST_P(ChartPaintTest, LineSeriesIsATwoPixelLineWithoutMarkers)
{
    TaskChart task(GetParam());
    // A level stretch from x 0 to 1, then a rise to x 2.
    task.line[0]->add(1000, QStringLiteral("1"));
    task.line[0]->add(1000, QStringLiteral("2"));
    task.line[0]->add(2000, QStringLiteral("3"));
    const QImage image = renderChart(task.chart);
    const ChartLayout layout = task.chart.chartLayout();

    const QPoint p0 = layout.mapToPixel(0, 1000);
    const QPoint p1 = layout.mapToPixel(1, 1000);
    const int column = (p0.x() + p1.x()) / 2;
    int blueRows = 0;
    for (int y = p0.y() - 6; y <= p0.y() + 6; ++y) {
        const QColor c = pixel(image, QPoint(column, y));
        // Pure blue alone counts. A smoothed line would spread into blended rows and not give
        // exactly two; as two rows cannot lie evenly around one, a distance of 1 is accepted.
        if (c == Blue) {
            ++blueRows;
            EXPECT_LE(std::abs(y - p0.y()), 1) << "row " << y;
        }
    }
    EXPECT_EQ(blueRows, 2);

    // The rising segment is drawn too, and no vertex has a black marker outline.
    const QPointF mid = (QPointF(layout.mapToPixel(1, 1000)) + QPointF(layout.mapToPixel(2, 2000))) / 2;
    bool blueNearMid = false;
    // The line is slanted and its midpoint rounded to a pixel, so two columns to each side are
    // searched as well.
    for (int dx = -2; dx <= 2; ++dx)
        blueNearMid = blueNearMid || pixel(image, mid.toPoint() + QPoint(dx, 0)) == Blue;
    EXPECT_TRUE(blueNearMid);
    // A marker would put its black corners 3 pixels from the vertex in both directions.
    for (const QPoint vertex : {p0, p1})
        for (const QPoint corner : {QPoint(-3, -3), QPoint(3, 3), QPoint(-3, 3), QPoint(3, -3)})
            EXPECT_NE(pixel(image, vertex + corner), Black);
}

TEST_P(ChartPaintTest, SegmentTakesTheColourOfThePointItEndsAt)
{
    TaskChart task(GetParam());
    // Four points make three segments. The first ends at the blue point, the second at one without
    // a colour of its own, and the third rises to 2000, which keeps the range from being flat.
    task.line[1]->add(1000, QStringLiteral("1"));
    task.line[1]->add(1000, QStringLiteral("2"), Blue);
    task.line[1]->add(1000, QStringLiteral("3"));
    task.line[1]->add(2000, QStringLiteral("4"));
    const QImage image = renderChart(task.chart);
    const ChartLayout layout = task.chart.chartLayout();
    const auto midColumn = [&](int x) {
        const QPoint a = layout.mapToPixel(x, 1000);
        const QPoint b = layout.mapToPixel(x + 1, 1000);
        return QPoint((a.x() + b.x()) / 2, a.y());
    };
    EXPECT_PIXEL(image, midColumn(0), Blue); // ends at the point with its own colour
    EXPECT_PIXEL(image, midColumn(1), Red);  // back to the series colour
}

TEST_P(ChartPaintTest, MarkersAreSevenPixelSquaresWithABlackOutline)
{
    TaskChart task(GetParam());
    const QColor fills[] = {White, Red, Fuchsia, Blue};
    // count() is read before the point is added, so the values are 1000, 1300, 1600 and 1900. The
    // loop below recomputes them as 1000 + 300 * i.
    for (const QColor& fill : fills)
        task.points[1]->add(1000 + 300 * task.points[1]->count(), QStringLiteral("5"), fill);
    const QImage image = renderChart(task.chart);
    const ChartLayout layout = task.chart.chartLayout();

    for (int i = 0; i < task.points[1]->count(); ++i) {
        SCOPED_TRACE(describe(fills[i]));
        const QPoint centre = layout.mapToPixel(i, 1000 + 300 * i);
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                // The larger of the two distances numbers the square rings around the centre: 0 to
                // 2 form the 5 by 5 fill, 3 is the outline and 4 lies just outside. An offset of
                // dx 3, dy -1 gives 3, on the outline.
                const int ring = std::max(std::abs(dx), std::abs(dy));
                const QPoint at = centre + QPoint(dx, dy);
                if (ring <= 2) {
                    EXPECT_PIXEL(image, at, fills[i]);
                } else if (ring == 3) {
                    EXPECT_PIXEL(image, at, Black);
                } else if (layout.plotRect().adjusted(1, 1, -1, -1).contains(at)) { // not the frame line
                    EXPECT_NE(pixel(image, at), Black) << "outside the marker at " << dx << "," << dy;
                }
            }
        }
    }
}

struct MarksCase {
    const char* name;
    std::optional<QColor> set; // unset: the chart's own colour
    QColor box;
};

TEST_P(ChartPaintTest, MarksShowBoxAndConnectorOnlyWhenVisible)
{
    // The first case leaves the setter uncalled and so checks the colour the chart starts with;
    // the second sets that same colour explicitly.
    for (const MarksCase& c : {MarksCase{"default", std::nullopt, LightYellow},
                               MarksCase{"LightYellow", LightYellow, LightYellow}, MarksCase{"Yellow", Yellow, Yellow}}) {
        SCOPED_TRACE(c.name);
        TaskChart task(GetParam());
        if (c.set)
            task.chart.setMarkBoxColour(*c.set);
        for (int i = 0; i < 5; ++i) {
            const int index = task.points[2]->add(1000 + 100 * (i % 2), QStringLiteral("%1").arg(i + 1), White);
            task.points[2]->setLabel(index, QStringLiteral("%1").arg(40 + i));
        }
        // Taken before the marks are shown and used for both pictures, so showing the marks must
        // not move any point.
        const ChartLayout layout = task.chart.chartLayout();
        const QPoint point = layout.mapToPixel(2, 1000);

        const QImage hidden = renderChart(task.chart);
        task.points[2]->setMarksVisible(true);
        const QImage shown = renderChart(task.chart);

        // The marker reaches 3 rows above the point, so the connector's 10 pixels are rows -4 to
        // -13. The box's bottom outline follows at -14 and its fill at -15.
        for (int y = point.y() - 4; y >= point.y() - 13; --y) {
            EXPECT_PIXEL(shown, QPoint(point.x(), y), Connector);
            EXPECT_NE(pixel(hidden, QPoint(point.x(), y)), Connector);
        }
        // Just above the connector: the box's bottom outline, then its fill (the
        // lowest row inside the box is below the digits of the text).
        const QPoint boxBottom(point.x(), point.y() - 14);
        EXPECT_PIXEL(shown, boxBottom, Black);
        EXPECT_NE(pixel(hidden, boxBottom), Black);
        for (const int dx : {-5, 5}) {
            const QPoint fill(point.x() + dx, point.y() - 15);
            EXPECT_PIXEL(shown, fill, c.box);
            EXPECT_NE(pixel(hidden, fill), c.box);
        }

        // The mark holds the point's label text: dark text pixels inside the box,
        // clear of its outline.
        int dark = 0;
        // Searches a window of 11 by 11 pixels. Lightness is the mean of the largest and smallest
        // component, 191 for LightYellow and 127 for Yellow, so the box colour stays above the
        // limit of 100 and is not taken for text.
        for (int y = point.y() - 26; y <= point.y() - 16; ++y)
            for (int x = point.x() - 5; x <= point.x() + 5; ++x)
                dark += pixel(shown, QPoint(x, y)).lightness() < 100 ? 1 : 0;
        EXPECT_GT(dark, 10);
    }
}

TEST_P(ChartPaintTest, TitleAndFootAreBlueTextCentred)
{
    TaskChart task(GetParam());
    task.line[0]->add(1000, QStringLiteral("1"));
    const ChartLayout layout = task.chart.chartLayout();
    // Counts the pixels of the wanted colour and those that are neither that colour nor white, and
    // finds the leftmost and rightmost match. Both ends start at the opposite side of the
    // rectangle, so without a match left would not be below right; callers check the count as
    // well.
    const auto textPixels = [](const QImage& image, const QRect& rect, auto isColour) {
        int matching = 0, other = 0;
        int left = rect.right(), right = rect.left();
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = pixel(image, QPoint(x, y));
                if (c == White)
                    continue;
                if (isColour(c)) {
                    ++matching;
                    left = std::min(left, x);
                    right = std::max(right, x);
                } else {
                    ++other;
                }
            }
        }
        return std::tuple{matching, other, left, right};
    };
    // Red text blends into white the way blue text does (bluish above).
    const auto reddish = [](const QColor& c) { return c.red() == 255 && c.green() == c.blue() && c.green() < 255; };

    for (const QRect& rect : {layout.titleLineRects().front(), layout.footLineRects().front()}) {
        const QImage image = renderChart(task.chart);
        const auto [blue, other, left, right] = textPixels(image, rect, bluish);
        EXPECT_GT(blue, 100);
        EXPECT_EQ(other, 0);
        const int centre = (left + right) / 2;
        // The ends are those of the visible strokes, which need not fill the measured text width
        // evenly, hence the tolerance of 3 pixels.
        EXPECT_LE(std::abs(centre - rect.center().x()), 3);
    }

    // A new colour leaves the layout as it was, so the rectangles from above still apply. The foot
    // has to stay blue.
    task.chart.setTitleColour(Red);
    const QImage image = renderChart(task.chart);
    const auto [red, otherTitle, l1, r1] = textPixels(image, layout.titleLineRects().front(), reddish);
    EXPECT_GT(red, 100);
    EXPECT_EQ(otherTitle, 0);
    const auto [blueFoot, otherFoot, l2, r2] = textPixels(image, layout.footLineRects().front(), bluish);
    EXPECT_GT(blueFoot, 100);
    EXPECT_EQ(otherFoot, 0);
}

TEST_P(ChartPaintTest, EmptyChartShowsFrameAxesAndTexts)
{
    TaskChart task(GetParam());
    const QImage image = renderChart(task.chart);
    const ChartLayout layout = task.chart.chartLayout();
    const QRect plot = layout.plotRect();

    for (const QPoint corner : {plot.topLeft(), plot.topRight(), plot.bottomLeft(), plot.bottomRight()})
        EXPECT_PIXEL(image, corner, Black);
    EXPECT_PIXEL(image, plot.center(), White);
    ASSERT_FALSE(layout.leftLabels().empty());
    // The lowered inner bevel: a shadow line along the top and left inside the outer edge.
    EXPECT_PIXEL(image, QPoint(image.width() / 2, 1), QColor(128, 128, 128));
    EXPECT_PIXEL(image, QPoint(1, image.height() / 2), QColor(128, 128, 128));
    EXPECT_PIXEL(image, QPoint(image.width() / 2, image.height() - 1), QColor(128, 128, 128));
    // Nothing is left unpainted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(pixel(image, QPoint(x, y)), QColor(Qt::green)) << x << "," << y;
}

TEST_P(ChartPaintTest, TitleAndFootLinesStandAboveAndBelowThePlot)
{
    const QString title = QStringLiteral("Задание 1");
    const QString foot = QStringLiteral("Иванов И.И. 12.03.2004");
    struct Drawn {
        int titlePixels;
        int footPixels;
        QRect frame;
    };
    // Repeats each text the given number of times; 0 gives an empty list. The frame is found in
    // the picture instead of being taken from the layout, and it divides the rows into those above
    // and those below the plot.
    const auto draw = [&](int titleLines, int footLines) {
        TaskChart task(GetParam());
        task.chart.setTitle(QStringList(titleLines, title));
        task.chart.setFoot(QStringList(footLines, foot));
        const QImage image = renderChart(task.chart);
        const QRect frame = plotFrameIn(image);
        return Drawn{countInRows(image, 0, frame.top() - 1, bluish),
                     countInRows(image, frame.bottom() + 1, image.height() - 1, bluish), frame};
    };

    const Drawn none = draw(0, 0);
    const Drawn one = draw(1, 1);
    // Both lines hold the same text, so when drawn whole at whole pixel offsets they have exactly
    // twice the coloured pixels of one. A line that was clipped or overlapped would have fewer.
    const Drawn two = draw(2, 2);
    // Checked out here because ASSERT leaves its function without a value, which a lambda
    // returning Drawn does not allow.
    for (const Drawn& d : {none, one, two})
        ASSERT_FALSE(d.frame.isNull());
    EXPECT_EQ(none.titlePixels, 0);
    EXPECT_EQ(none.footPixels, 0);
    EXPECT_GT(one.titlePixels, 100);
    EXPECT_GT(one.footPixels, 100);
    // Each line is drawn whole, on rows of its own, and takes its height from the plot.
    EXPECT_EQ(two.titlePixels, 2 * one.titlePixels);
    EXPECT_EQ(two.footPixels, 2 * one.footPixels);
    EXPECT_GT(one.frame.top(), none.frame.top());
    EXPECT_GT(two.frame.top(), one.frame.top());
    EXPECT_LT(one.frame.bottom(), none.frame.bottom());
    EXPECT_LT(two.frame.bottom(), one.frame.bottom());
}

TEST_P(ChartPaintTest, MarginsMoveThePlotFrame)
{
    const QSize size = GetParam();
    // Margins are rounded one by one before two are subtracted: 3 % and 2 % of 1023 are 31 and 20,
    // a difference of 11, while 1 % alone would round to 10.
    const auto percentOf = [](int length, int percent) { return int(std::lround(length * percent / 100.0)); };
    const auto frameWith = [&](std::optional<ChartMargins> margins) {
        TaskChart task(size);
        task.line[0]->add(1000, QStringLiteral("1"));
        task.line[0]->add(2000, QStringLiteral("2"));
        if (margins)
            task.chart.setMargins(*margins);
        return plotFrameIn(renderChart(task.chart));
    };

    // Without a value the setter is not called, so this frame shows the margins the widget starts
    // with. On the 511 pixel wide chart its right edge is 511 - 1 - 2 - 51 = 457: the last column,
    // less the bevel, less the margin.
    const QRect designed = frameWith(std::nullopt);
    ASSERT_FALSE(designed.isNull());
    // The default is 3 % left, 10 % right, 4 % above and below; the right edge stands
    // that far inside the bevel.
    EXPECT_EQ(designed.right(), size.width() - 1 - 2 - percentOf(size.width(), 10));
    EXPECT_EQ(frameWith(ChartMargins{}), designed);

    // Narrower sides, the same height: the frame widens by the difference on each side.
    const QRect wider = frameWith(ChartMargins{2, 5, 4, 4});
    // On the 511 pixel wide chart the left edge moves out by 15 - 10 = 5 and the right by 51 - 26
    // = 25, to column 482.
    EXPECT_EQ(wider.left(), designed.left() - (percentOf(size.width(), 3) - percentOf(size.width(), 2)));
    EXPECT_EQ(wider.right(), designed.right() + percentOf(size.width(), 10) - percentOf(size.width(), 5));
    EXPECT_EQ(wider.top(), designed.top());
    EXPECT_EQ(wider.bottom(), designed.bottom());

    // Deeper margins above and below push the frame's top down and its bottom up.
    const QRect lower = frameWith(ChartMargins{3, 10, 8, 9});
    // At a height of 369 the top moves down by 30 - 15 = 15 rows and the bottom up by 33 - 15 =
    // 18. With equal margins, a swap of the two would go unnoticed.
    EXPECT_EQ(lower.top(), designed.top() + percentOf(size.height(), 8) - percentOf(size.height(), 4));
    EXPECT_EQ(lower.bottom(), designed.bottom() - (percentOf(size.height(), 9) - percentOf(size.height(), 4)));
}

TEST_P(ChartPaintTest, IncrementAndLabelSeparationChooseTheBottomLabels)
{
    constexpr int Positions = 100;
    const auto ticksWith = [&](double increment, int separation) {
        TaskChart task(GetParam());
        // The labels 100 to 199 have three digits each, so their widths hardly differ and crowding
        // depends on the spacing.
        for (int i = 0; i < Positions; ++i)
            task.line[0]->add(1000 + 100 * (i % 3), QString::number(100 + i));
        task.chart.setBottomAxisIncrement(increment);
        task.chart.setLabelSeparation(separation);
        const QImage image = renderChart(task.chart);
        const QRect frame = plotFrameIn(image);
        // ASSERT cannot be used in a lambda that returns a value. With a null frame tickColumns()
        // would loop from 0 to -1 and return nothing, so the checks on the size would fail next.
        EXPECT_FALSE(frame.isNull());
        return tickColumns(image, frame);
    };

    // Without separation every position has its tick; an increment keeps every n-th.
    const std::vector<int> every = ticksWith(1, 0);
    // The code below takes entry i as the tick column of position i, which holds when the 100
    // positions give 100 separate columns.
    ASSERT_EQ(every.size(), std::size_t(Positions));
    struct Case {
        double increment;
        std::size_t step;
    };
    // An increment below 1 cannot skip a whole position and keeps all 100; 7 keeps 0, 7 and so on
    // to 98, which makes 15 ticks.
    for (const Case c : {Case{0.5, 1}, Case{2, 2}, Case{5, 5}, Case{7, 7}}) {
        SCOPED_TRACE(c.increment);
        std::vector<int> expected;
        for (std::size_t i = 0; i < every.size(); i += c.step)
            expected.push_back(every[i]);
        EXPECT_EQ(ticksWith(c.increment, 0), expected);
    }

    // With the designed separation of 10 % of a label's width, labels of three digits
    // fewer than ten pixels apart crowd each other: some are left out, and no two drawn
    // ones stand at neighbouring positions.
    const std::vector<int> thinned = ticksWith(1, 10);
    EXPECT_GT(thinned.size(), 1u);
    EXPECT_LT(thinned.size(), every.size());
    for (std::size_t i = 0; i < thinned.size(); ++i) {
        const auto at = std::find(every.begin(), every.end(), thinned[i]);
        ASSERT_NE(at, every.end()) << "tick at column " << thinned[i];
        // Columns ascend, so from the second tick on the one found lies after every.front() and at
        // - 1 is valid. If the position just before it were drawn too, its column would equal
        // thinned[i - 1].
        if (i > 0) {
            EXPECT_NE(*(at - 1), thinned[i - 1]);
        }
    }
}

TEST_P(ChartPaintTest, FullChartOfThreeAttemptsRendersEveryMarker)
{
    TaskChart task(GetParam());
    const QColor colours[3] = {Blue, Red, Fuchsia};
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 255; ++i) {
            // The values lie in 50 levels from 800 to 2760. On the narrow chart 255 positions get
            // less than 2 pixels each, so neighbouring markers overlap sideways; moving seven
            // levels at a time keeps them apart in height. The term a * 13 shifts the attempts
            // against one another.
            const double y = 800 + 40 * ((i * 7 + a * 13) % 50);
            task.line[a]->add(y, QString::number(i - 25));
            const int index = task.points[a]->add(y, QString::number(i - 25), i % 5 == 0 ? colours[a] : White);
            task.points[a]->setLabel(index, QString::number(i % 49));
        }
        task.points[a]->setMarksVisible(true);
    }
    const QImage image = renderChart(task.chart);
    const ChartLayout layout = task.chart.chartLayout();
    // The last attempt is drawn last: its markers keep their black corner pixels wherever
    // no later mark box covers them, and every marker lies inside the plot.
    int blackCorners = 0;
    for (int i = 0; i < 255; ++i) {
        const QRect marker = ChartLayout::markerRect(layout.mapToPixel(i, task.points[2]->points()[i].y));
        EXPECT_TRUE(layout.plotRect().adjusted(1, 1, -1, -1).contains(marker));
        blackCorners += pixel(image, marker.bottomLeft()) == Black ? 1 : 0;
    }
    EXPECT_GT(blackCorners, 200);
}

// googletest accepts letters, digits and underscores in a test name, so a size is written as
// W511H369.
INSTANTIATE_TEST_SUITE_P(Sizes, ChartPaintTest, testing::Values(QSize(511, 369), QSize(1023, 369)),
    [](const testing::TestParamInfo<QSize>& info) {
        return QString::asprintf("W%dH%d", info.param.width(), info.param.height()).toStdString();
    });
