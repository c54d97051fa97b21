// Chart geometry with fixed text sizes: margins, value mapping with room for the
// markers, left-axis numbers, bottom-label thinning and the mark boxes.
#include "ChartLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace vizode::chart;

namespace {

constexpr int TitleHeight = 15;
constexpr int LabelHeight = 13;
constexpr int CharWidth = 7;

// Every character 7 pixels wide; bottom-axis texts starting with "p" take a width set by
// the test, so that label crowding can be dialled in relation to the label spacing.
class FixedMeasure final : public TextMeasure {
public:
    // Set this before the ChartLayout::compute() call that should see it. ThinningTest computes
    // one layout at the default of 20, reads the spacing from it, then sets this and computes
    // again.
    int bottomLabelWidth = 20;

    // Text that is not one of the p labels, such as the number 2500, falls through to 7 pixels a
    // character: 4 * 7 = 28. An empty text measures 0, because startsWith() fails on it and its
    // size is 0.
    int width(TextRole role, const QString& text) const override
    {
        if (role == TextRole::AxisLabel && text.startsWith(QLatin1Char('p')))
            return bottomLabelWidth;
        return CharWidth * static_cast<int>(text.size());
    }
    int height(TextRole role) const override
    {
        return role == TextRole::Title || role == TextRole::AxisTitle ? TitleHeight : LabelHeight;
    }
};

// Builds the input that the tests vary. The data extent is given by its two extremes alone,
// without any series. With positions 0 neither is included, so the extent has no y limits and the
// layout must use a range of its own. The bottom texts are p0, p1 and so on, one for each
// position, and the leading p is what makes FixedMeasure give them the adjustable width.
ChartLayoutInput chartInput(QSize size, ChartMargins margins, int positions, double yMin, double yMax)
{
    ChartLayoutInput input;
    input.size = size;
    input.margins = margins;
    input.titleLines = 1;
    input.footLines = 1;
    input.leftAxisTitle = QStringLiteral("Время ответа, мсек.");
    input.bottomAxisTitle = QStringLiteral("Заданная последовательность чисел");
    if (positions > 0) {
        input.data.include(yMin);
        input.data.include(yMax);
    }
    input.data.positions = positions;
    for (int x = 0; x < positions; ++x)
        input.bottomLabels.push_back(QStringLiteral("p%1").arg(x));
    return input;
}

// Per cent in the order left, right, top, bottom. On the 511 by 369 chart these come to 15, 51, 15
// and 15 pixels; on the 1023 by 369 chart the second set gives 20, 51, 15 and 15.
const ChartMargins Chart12Margins{3, 10, 4, 4};
const ChartMargins Chart3Margins{2, 5, 4, 4};

// Two opposite corners are enough for upright rectangles. QRect::bottomRight() is the last pixel
// inside, so an inner rectangle may share its edges with the outer one.
bool contains(const QRect& outer, const QRect& inner)
{
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

} // namespace

// ---- plot rectangle ----------------------------------------------------------------

struct ChartShape {
    const char* name;
    QSize size;
    ChartMargins margins;
    int buttonLeft; // the attempt buttons sit in the right margin from here
};

class PlotRectTest : public testing::TestWithParam<ChartShape> {};

TEST_P(PlotRectTest, MarginsArePerCentOfTheChartSize)
{
    const ChartShape shape = GetParam();
    FixedMeasure measure;
    // The same data goes into the shifted() layouts below, so the space taken by numbers, labels
    // and titles cancels out when two edges are subtracted.
    const ChartLayout layout = ChartLayout::compute(chartInput(shape.size, shape.margins, 25, 700, 2900), measure);
    const QRect plot = layout.plotRect();
    const QRect bounds = layout.bounds();

    // The right margin holds nothing but itself: the plot ends that many per cent of
    // the width inside the frame, left of the attempt buttons.
    const int rightMargin = static_cast<int>(std::lround(shape.size.width() * shape.margins.right / 100.0));
    // QRect::right() is the last column inside, so the difference is the margin in pixels: 10 % of
    // 511 is 51.1 and 5 % of 1023 is 51.15, both rounded to 51.
    EXPECT_EQ(bounds.right() - plot.right(), rightMargin);
    EXPECT_LT(plot.right(), shape.buttonLeft);

    // Each margin moves its edge by its per cent of the width or height.
    const auto shifted = [&](ChartMargins margins) {
        return ChartLayout::compute(chartInput(shape.size, margins, 25, 700, 2900), measure).plotRect();
    };
    // One margin at a time is set to zero, and the copy is reset from shape.margins before the
    // next, so each subtraction isolates a single margin. For the top of a 369 pixel high chart it
    // is 14.76, rounded to 15.
    ChartMargins none = shape.margins;
    none.left = 0;
    EXPECT_EQ(plot.left() - shifted(none).left(),
              std::lround(shape.size.width() * shape.margins.left / 100.0));
    none = shape.margins;
    none.top = 0;
    EXPECT_EQ(plot.top() - shifted(none).top(), std::lround(shape.size.height() * shape.margins.top / 100.0));
    none = shape.margins;
    none.bottom = 0;
    EXPECT_EQ(shifted(none).bottom() - plot.bottom(),
              std::lround(shape.size.height() * shape.margins.bottom / 100.0));
}

TEST_P(PlotRectTest, TextsHaveRoomAroundThePlot)
{
    const ChartShape shape = GetParam();
    FixedMeasure measure;
    ChartLayoutInput input = chartInput(shape.size, shape.margins, 25, 700, 2900);
    const ChartLayout layout = ChartLayout::compute(input, measure);
    const QRect plot = layout.plotRect();

    ASSERT_EQ(layout.titleLineRects().size(), 1u);
    ASSERT_EQ(layout.footLineRects().size(), 1u);
    const QRect title = layout.titleLineRects().front();
    const QRect foot = layout.footLineRects().front();
    EXPECT_EQ(title.height(), TitleHeight);
    EXPECT_LT(title.bottom(), plot.top());
    EXPECT_TRUE(contains(layout.bounds(), title));
    EXPECT_TRUE(contains(layout.bounds(), foot));

    // Below the plot, top to bottom: bottom labels, axis title, foot.
    ASSERT_FALSE(layout.bottomLabels().empty());
    const QRect label = layout.bottomLabels().front().rect;
    EXPECT_GT(label.top(), plot.bottom());
    EXPECT_GT(layout.bottomAxisTitleRect().top(), label.bottom());
    EXPECT_GT(foot.top(), layout.bottomAxisTitleRect().bottom());

    // Left of the plot: the numbers right-aligned before the ticks, the rotated axis
    // title further left, inside the frame, not overlapping them.
    ASSERT_FALSE(layout.leftLabels().empty());
    for (const AxisLabel& number : layout.leftLabels()) {
        EXPECT_LT(number.rect.right(), plot.left() - ChartLayout::TickLength);
        EXPECT_GT(number.rect.left(), layout.leftAxisTitleRect().right());
    }
    EXPECT_GE(layout.leftAxisTitleRect().left(), layout.bounds().left());
    // The title is turned by a quarter, so the height of its text line, 15, becomes the width of
    // its rectangle.
    EXPECT_EQ(layout.leftAxisTitleRect().width(), TitleHeight);

    // A second title line pushes the plot down by exactly one line.
    input.titleLines = 2;
    EXPECT_EQ(ChartLayout::compute(input, measure).plotRect().top(), plot.top() + TitleHeight);
}

// The buttons start 37 pixels from the right edge on either chart: 511 - 474 and 1023 - 986. The
// right margins are 51 pixels on both, which is why the wide chart has 5 per cent where the narrow
// one has 10.
INSTANTIATE_TEST_SUITE_P(Charts, PlotRectTest,
    testing::Values(ChartShape{"Chart1", QSize(511, 369), Chart12Margins, 474},
                    ChartShape{"Chart3", QSize(1023, 369), Chart3Margins, 986}),
    [](const testing::TestParamInfo<ChartShape>& info) { return std::string(info.param.name); });

// ---- value mapping ---------------------------------------------------------------

struct DataCase {
    const char* name;
    // Zero means no data: yMin and yMax are then kept out of the input, though the tests still
    // compare the axis with them.
    int positions;
    double yMin;
    double yMax;
};

class MappingTest : public testing::TestWithParam<DataCase> {};

TEST_P(MappingTest, MarkersAtTheExtremesAreWholeInsideThePlot)
{
    const DataCase data = GetParam();
    FixedMeasure measure;
    for (const ChartShape& shape : {ChartShape{"511", QSize(511, 369), Chart12Margins, 0},
                                    ChartShape{"1023", QSize(1023, 369), Chart3Margins, 0}}) {
        SCOPED_TRACE(shape.name);
        const ChartLayout layout =
            ChartLayout::compute(chartInput(shape.size, shape.margins, data.positions, data.yMin, data.yMax), measure);
        // Inside the frame lines, not on them.
        const QRect inside = layout.plotRect().adjusted(1, 1, -1, -1);
        // With one position or none, both x values of the loop are 0, so x 0 is looked at twice
        // and -1 is never asked for.
        const double lastX = std::max(data.positions - 1, 0);
        for (double x : {0.0, lastX}) {
            for (double y : {data.yMin, data.yMax}) {
                const QRect marker = ChartLayout::markerRect(layout.mapToPixel(x, y));
                EXPECT_EQ(marker.size(), QSize(7, 7));
                // A marker reaches 3 pixels from its centre, so an extreme point must map at least
                // 4 pixels away from the frame line to stay clear of it.
                EXPECT_TRUE(contains(inside, marker)) << "x " << x << " y " << y;
            }
        }
        // The axis range covers every value and keeps widening modest.
        EXPECT_LT(layout.yMin(), data.yMin);
        // Strict for flat data too: for 1000 to 1000 the axis must reach past both sides, or it
        // would have no height to spread over the plot. In the Empty case the value compared is 0,
        // so the default range has to start below 0.
        EXPECT_GT(layout.yMax(), data.yMax);
        EXPECT_LT(layout.xMin(), 0);
        EXPECT_GT(layout.xMax(), lastX);
    }
}

TEST_P(MappingTest, LargerValuesGoUpAndRight)
{
    const DataCase data = GetParam();
    FixedMeasure measure;
    const ChartLayout layout =
        ChartLayout::compute(chartInput(QSize(511, 369), Chart12Margins, data.positions, data.yMin, data.yMax), measure);
    const QPointF low = layout.map(0, data.yMin);
    // At least one position further and one unit higher, so that the comparison also works for a
    // single position or a flat range: OnePoint compares (0, 1500) with (1, 1501). Pixel y grows
    // downwards, so the higher value must have the smaller y.
    const QPointF high = layout.map(std::max(data.positions - 1, 1), data.yMax + 1);
    EXPECT_GT(high.x(), low.x());
    EXPECT_LT(high.y(), low.y());
    // The data fills the plot: the extremes lie just inside the marker room.
    if (data.positions >= 2 && data.yMax > data.yMin) {
        // Exact corners need a spread in both directions. OnePoint, Flat and Empty lack one and
        // are skipped; in the other five cases the smallest value at position 0 lands
        // ExtremeOffset pixels in from the bottom left corner.
        EXPECT_EQ(layout.mapToPixel(0, data.yMin),
                  layout.plotRect().bottomLeft() + QPoint(ChartLayout::ExtremeOffset, -ChartLayout::ExtremeOffset));
        EXPECT_EQ(layout.mapToPixel(data.positions - 1, data.yMax),
                  layout.plotRect().topRight() + QPoint(-ChartLayout::ExtremeOffset, ChartLayout::ExtremeOffset));
    }
}

TEST_P(MappingTest, LeftAxisNumbersAreRoundStepsInsideTheAxis)
{
    const DataCase data = GetParam();
    FixedMeasure measure;
    const ChartLayout layout =
        ChartLayout::compute(chartInput(QSize(511, 369), Chart12Margins, data.positions, data.yMin, data.yMax), measure);
    const double step = layout.yStep();
    // Divides out the power of ten: a step of 500 has log10 2.69, floored to 2, and 500 / 100
    // leaves 5. A step of 0.0002 is floored to -4 and leaves 2.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
        << "step " << step;

    const auto& numbers = layout.leftLabels();
    ASSERT_GE(numbers.size(), 2u);
    ASSERT_LE(numbers.size(), 40u);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i].text.toStdString());
        EXPECT_GE(numbers[i].value, layout.yMin());
        EXPECT_LE(numbers[i].value, layout.yMax());
        // The quotient must be a whole number. It is compared with its nearest integer under a
        // tolerance, since a step such as 0.0002 has no exact binary value.
        EXPECT_NEAR(numbers[i].value / step, std::round(numbers[i].value / step), 1e-6);
        EXPECT_EQ(numbers[i].pixel, layout.mapToPixel(0, numbers[i].value).y());
        if (i > 0) {
            // Ascending values, and the numbers never touch one another.
            EXPECT_NEAR(numbers[i].value - numbers[i - 1].value, step, step * 1e-9);
            EXPECT_LT(numbers[i].rect.bottom(), numbers[i - 1].rect.top());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, MappingTest,
    testing::Values(DataCase{"ResponseTimes", 25, 700, 2900}, DataCase{"OnePoint", 1, 1500, 1500},
                    DataCase{"Flat", 50, 1000, 1000}, DataCase{"Empty", 0, 0, 0},
                    DataCase{"Negative", 10, -5, 5}, DataCase{"Fractions", 30, 0.001, 0.002},
                    DataCase{"Billions", 255, 1e9, 3e9}, DataCase{"Long", 255, 0, 60000}),
    [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

TEST(ChartLayoutTest, EmptyChartHasADefaultRangeAndNoBottomLabels)
{
    FixedMeasure measure;
    const ChartLayout layout = ChartLayout::compute(chartInput(QSize(511, 369), Chart12Margins, 0, 0, 0), measure);
    EXPECT_LE(layout.yMin(), 0);
    EXPECT_GE(layout.yMax(), 100);
    EXPECT_GE(layout.leftLabels().size(), 2u);
    EXPECT_TRUE(layout.bottomLabels().empty());
    EXPECT_GT(layout.plotRect().width(), 300);
}

TEST(ChartLayoutTest, NonFiniteValuesAreLeftOutOfTheRange)
{
    // The NaN comes before the first finite value and the infinities after one, so include() is
    // tried on an empty extent and on one that has limits. A NaN kept as a limit would make later
    // comparisons false, and a kept infinity would leave the axis without a finite length.
    DataExtent extent;
    for (double y : {std::numeric_limits<double>::quiet_NaN(), 10.0, std::numeric_limits<double>::infinity(), 20.0,
                     -std::numeric_limits<double>::infinity()})
        extent.include(y);
    ASSERT_TRUE(extent.yMin && extent.yMax);
    EXPECT_EQ(*extent.yMin, 10);
    EXPECT_EQ(*extent.yMax, 20);
}

TEST(ChartLayoutTest, AnyInputGivesAUsableLayout)
{
    FixedMeasure measure;
    // From -huge to huge the span overflows to infinity when subtracted; huge to huge is flat at a
    // value so large that adding a small amount changes nothing.
    const double huge = std::numeric_limits<double>::max();
    const struct {
        QSize size;
        double yMin, yMax;
        int separation;
        double increment;
    } cases[] = {
        {QSize(0, 0), 1, 2, 10, 1},         {QSize(1, 1), 1, 2, 10, 1},
        {QSize(20, 10), -1, 1, 0, 0},        {QSize(511, 369), -huge, huge, 10, 1},
        {QSize(511, 369), huge, huge, 10, 1}, {QSize(511, 369), 1, 2, 1000000, -5},
        {QSize(511, 369), 1, 2, -3, 1e300},   {QSize(511, 369), 1, 2, 10, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.yMin << ".." << c.yMax);
        ChartLayoutInput input = chartInput(c.size, Chart12Margins, 255, c.yMin, c.yMax);
        input.labelSeparation = c.separation;
        input.bottomIncrement = c.increment;
        const ChartLayout layout = ChartLayout::compute(input, measure);
        EXPECT_GE(layout.plotRect().width(), 2);
        EXPECT_GE(layout.plotRect().height(), 2);
        EXPECT_LE(layout.leftLabels().size(), 1000u);
        EXPECT_LE(layout.bottomLabels().size(), 255u);
        // The result is dropped: the call just has to return for an x that is NaN and a y that may
        // be far off the axis. Converting such a double straight to int is undefined in C++.
        layout.mapToPixel(std::nan(""), huge);
    }
}

// ---- left-axis numbers ------------------------------------------------------------

TEST(ChartLayoutTest, NiceStepIsTheNextOneTwoFive)
{
    // Pairs of minimum and expected step. 21 is 2.1 tens, past 2, so it takes 5 tens, 50; 51 is
    // past 5 tens and goes on to 100. A value already on a step, such as 20, stays as it is.
    const std::pair<double, double> cases[] = {
        {1, 1}, {1.1, 2}, {2, 2}, {2.01, 5}, {20, 20}, {21, 50}, {51, 100}, {0.3, 0.5}, {0.07, 0.1}, {4e8, 5e8},
    };
    for (const auto& [minimum, expected] : cases) {
        SCOPED_TRACE(minimum);
        EXPECT_NEAR(niceStep(minimum), expected, expected * 1e-12);
    }
    EXPECT_EQ(niceStep(0), 1);
    EXPECT_EQ(niceStep(std::nan("")), 1);
}

TEST(ChartLayoutTest, AxisNumbersShowTheDecimalsTheStepNeeds)
{
    const struct {
        // The value -1e-17 is a zero with a tiny rounding error. Printed with the decimals of its
        // step it must lose the minus sign: 0.0 for a step of 0.1 and 0 for a step of 1.
        double value, step;
        const char* text;
    } cases[] = {
        {2500, 500, "2500"}, {0.5, 0.5, "0.5"}, {0.25, 0.05, "0.25"}, {-1e-17, 0.1, "0.0"}, {-1e-17, 1, "0"},
        {-200, 100, "-200"}, {3, 1, "3"},       {1e20, 1e19, "1e+20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(axisNumberText(c.value, c.step).toStdString(), c.text);
    }
}

// ---- bottom labels and thinning ---------------------------------------------------

struct ThinningCase {
    const char* name;
    double widthPerSpacing; // label width as a multiple of the distance between positions
    int separation;
    int stride;             // every stride-th position keeps its label
};

class ThinningTest : public testing::TestWithParam<ThinningCase> {};

TEST_P(ThinningTest, KeepsOnlyLabelsThatDoNotCrowdThePreviousOne)
{
    const ThinningCase c = GetParam();
    FixedMeasure measure;
    constexpr int Positions = 11;
    ChartLayoutInput input = chartInput(QSize(511, 369), Chart12Margins, Positions, 700, 2900);
    input.labelSeparation = c.separation;
    // About 40 pixels between positions on this chart: the label widths are set from
    // the actual spacing so that each case sits clearly on one side of its threshold.
    const ChartLayout probe = ChartLayout::compute(input, measure);
    // The spacing is read at the default label width and then applied to a second layout, which
    // works as long as the label width does not move the sides of the plot. At a spacing of 40,
    // the factor 0.95 sets a width of 38 pixels.
    const double spacing = probe.map(1, 0).x() - probe.map(0, 0).x();
    ASSERT_GT(spacing, 35);
    measure.bottomLabelWidth = static_cast<int>(std::lround(c.widthPerSpacing * spacing));

    const ChartLayout layout = ChartLayout::compute(input, measure);
    std::vector<int> kept;
    for (const AxisLabel& label : layout.bottomLabels()) {
        kept.push_back(static_cast<int>(label.value));
        EXPECT_EQ(label.text, QStringLiteral("p%1").arg(label.value));
        EXPECT_EQ(label.pixel, layout.mapToPixel(label.value, 0).x());
        EXPECT_LE(std::abs(label.rect.center().x() - label.pixel), 1);
    }
    std::vector<int> expected;
    for (int x = 0; x < Positions; x += c.stride)
        expected.push_back(x);
    EXPECT_EQ(kept, expected);
}

// With 10 per cent a label counts as 1.1 times its width: 0.95 becomes 1.045 spacings, so the
// neighbour is dropped and every second label stays; 2.5 becomes 2.75 and every third stays. At
// separation 0 even 1.5 spacings drop nothing.
INSTANTIATE_TEST_SUITE_P(Separation, ThinningTest,
    testing::Values(ThinningCase{"NarrowAllKept", 0.5, 10, 1},
                    // Almost touching: kept without separation, dropped with 10 per cent.
                    ThinningCase{"NearlyTouchingSeparation0", 0.95, 0, 1},
                    ThinningCase{"NearlyTouchingSeparation10", 0.95, 10, 2},
                    ThinningCase{"OverlappingSeparation0", 1.5, 0, 1},
                    ThinningCase{"OverlappingSeparation10", 1.5, 10, 2},
                    ThinningCase{"WideSeparation10", 2.5, 10, 3}),
    [](const testing::TestParamInfo<ThinningCase>& info) { return std::string(info.param.name); });

TEST(ChartLayoutTest, SeparationZeroDrawsOverlappingLabels)
{
    FixedMeasure measure;
    measure.bottomLabelWidth = 60;
    ChartLayoutInput input = chartInput(QSize(511, 369), Chart12Margins, 25, 700, 2900);
    input.labelSeparation = 0;
    const ChartLayout layout = ChartLayout::compute(input, measure);
    ASSERT_EQ(layout.bottomLabels().size(), 25u);
    EXPECT_TRUE(layout.bottomLabels()[0].rect.intersects(layout.bottomLabels()[1].rect));
}

TEST(ChartLayoutTest, BottomLabelsFollowTheIncrementAndSkipEmptyTexts)
{
    FixedMeasure measure;
    measure.bottomLabelWidth = 6;
    ChartLayoutInput input = chartInput(QSize(1023, 369), Chart3Margins, 10, 700, 2900);
    // Increment 3 picks positions 0, 3, 6 and 9; with the text of 3 empty, 0, 6 and 9 remain. The
    // empty position is skipped, and no neighbour takes its place.
    input.bottomLabels[3].clear();
    const struct {
        double increment;
        std::vector<int> expected;
    } cases[] = {
        {1, {0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {0, {0, 1, 2, 4, 5, 6, 7, 8, 9}}, // automatic: every position
        {2, {0, 2, 4, 6, 8}},
        {3, {0, 6, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.increment);
        input.bottomIncrement = c.increment;
        const ChartLayout layout = ChartLayout::compute(input, measure);
        std::vector<int> kept;
        for (const AxisLabel& label : layout.bottomLabels())
            kept.push_back(static_cast<int>(label.value));
        EXPECT_EQ(kept, c.expected);
    }
}

// ---- markers and mark boxes --------------------------------------------------------

TEST(ChartLayoutTest, MarkBoxSitsAboveThePointOnATenPixelConnector)
{
    for (const QPoint point : {QPoint(100, 200), QPoint(57, 41)}) {
        for (const QSize text : {QSize(7, 13), QSize(14, 13), QSize(21, 15)}) {
            SCOPED_TRACE(testing::Message() << point.x() << "," << point.y() << " text " << text.width());
            const QRect marker = ChartLayout::markerRect(point);
            EXPECT_EQ(marker, QRect(point.x() - 3, point.y() - 3, 7, 7));

            // For the point (100, 200) the marker covers rows 197 to 203, the connector rows 196
            // up to 187, and the box ends at row 186. Relative to the point these are -4 to -13
            // and -14, the offsets that the painting tests look for in the picture.
            const MarkGeometry mark = ChartLayout::markGeometry(point, text);
            // Vertical, 10 pixels from just above the marker upwards.
            EXPECT_EQ(mark.connector.x1(), point.x());
            EXPECT_EQ(mark.connector.x2(), point.x());
            EXPECT_EQ(mark.connector.y1(), marker.top() - 1);
            EXPECT_EQ(std::abs(mark.connector.y2() - mark.connector.y1()) + 1, ChartLayout::ConnectorLength);
            // The box rests on the connector's top, centred over the point, the text inside.
            EXPECT_EQ(mark.box.bottom(), std::min(mark.connector.y1(), mark.connector.y2()) - 1);
            EXPECT_LE(std::abs((point.x() - mark.box.left()) - (mark.box.right() - point.x())), 1);
            // Two pixels more than the text in either direction, enough for an outline of one
            // pixel on each side.
            EXPECT_GT(mark.box.width(), text.width() + 1);
            EXPECT_GE(mark.box.height(), text.height() + 2);
        }
    }
}
