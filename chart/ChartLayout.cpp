#include "ChartLayout.h"

#include <QtGlobal>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vizode::chart {

namespace {

// Space between a text block and its neighbour, and around the frame.
constexpr int TextGap = 4;
// Between the axis labels and the tick marks.
constexpr int LabelGap = 2;
// Free rows wanted between two numbers of the left axis.
constexpr int LeftLabelSpacing = 4;
// Smallest gap kept between two bottom labels when thinning is on.
constexpr int MinLabelGap = 2;
// Padding inside a mark box around its text, plus its 1-pixel outline.
constexpr int MarkPadding = 2;
// A range with one value, or no value at all, is shown as this.
constexpr double DefaultYMin = 0;
constexpr double DefaultYMax = 100;
// Extremes are clamped so that differences of values stay finite.
constexpr double ValueLimit = DBL_MAX / 4;
// Pixels far outside any widget; keeps the rounding to int defined for wild values.
constexpr double PixelLimit = 1e7;
// Never more numbers on the left axis than this, whatever the input.
constexpr int MaxLeftLabels = 1000;

int percentOf(int length, int percent)
{
    return static_cast<int>(std::lround(static_cast<double>(length) * percent / 100.0));
}

int toPixel(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -PixelLimit, PixelLimit)));
}

} // namespace

void DataExtent::include(double y)
{
    if (!std::isfinite(y))
        return;
    yMin = yMin ? std::min(*yMin, y) : y;
    yMax = yMax ? std::max(*yMax, y) : y;
}

double niceStep(double minimum)
{
    if (!(minimum > 0) || !std::isfinite(minimum))
        return 1;
    const double base = std::pow(10.0, std::floor(std::log10(minimum)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance absorbs pow/log10 rounding so that exactly 20 gives 20, not 50.
        if (factor * base >= minimum * (1 - 1e-9))
            return factor * base;
    }
    return 10 * base;
}

QString axisNumberText(double value, double step)
{
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 15);
    // k * step may land a hair off zero; "-0" would look like a fault.
    if (std::fabs(value) < step * 1e-6)
        value = 0;
    // Fixed notation of a huge value would be hundreds of digits wide.
    if (std::fabs(value) >= 1e15)
        return QString::number(value, 'g', 6);
    return QString::number(value, 'f', decimals);
}

ChartLayout ChartLayout::compute(const ChartLayoutInput& input, const TextMeasure& measure)
{
    ChartLayout layout;
    // Steps: the vertical bands (texts, margins, plot) first, since the numbers of the
    // left axis depend on the plot height; their width then decides where the plot
    // starts; the bottom labels need the final horizontal mapping.
    layout.layOutTexts(input, measure);
    layout.computeRanges(input);
    layout.computeLeftLabels(measure);
    layout.layOutHorizontally(input, measure);
    layout.computeBottomLabels(input, measure);
    return layout;
}

void ChartLayout::layOutTexts(const ChartLayoutInput& input, const TextMeasure& measure)
{
    m_size = input.size;
    const int width = std::max(input.size.width(), 1);
    const int height = std::max(input.size.height(), 1);
    m_bounds = QRect(0, 0, width, height).adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
    if (m_bounds.width() < 1 || m_bounds.height() < 1)
        m_bounds = QRect(0, 0, width, height);

    const int titleHeight = measure.height(TextRole::Title);
    const int lineCountTitle = std::max(input.titleLines, 0);
    const int lineCountFoot = std::max(input.footLines, 0);

    // Top edge downwards: title lines, top margin, plot.
    int top = m_bounds.top() + TextGap;
    m_titleLines.clear();
    for (int i = 0; i < lineCountTitle; ++i) {
        m_titleLines.emplace_back(m_bounds.left(), top, m_bounds.width(), titleHeight);
        top += titleHeight;
    }
    if (lineCountTitle > 0)
        top += TextGap;
    top += percentOf(height, input.margins.top);

    // Bottom edge (exclusive) upwards: foot lines, bottom margin, axis title, labels.
    int bottomEdge = m_bounds.bottom() + 1 - TextGap;
    m_footLines.clear();
    const int footTop = bottomEdge - lineCountFoot * titleHeight;
    for (int i = 0; i < lineCountFoot; ++i)
        m_footLines.emplace_back(m_bounds.left(), footTop + i * titleHeight, m_bounds.width(), titleHeight);
    if (lineCountFoot > 0)
        bottomEdge = footTop - TextGap;
    bottomEdge -= percentOf(height, input.margins.bottom);

    const int axisTitleHeight = measure.height(TextRole::AxisTitle);
    int bottomTitleTop = bottomEdge;
    if (!input.bottomAxisTitle.isEmpty()) {
        bottomTitleTop = bottomEdge - axisTitleHeight;
        bottomEdge = bottomTitleTop - LabelGap;
    }
    const int plotBottom = bottomEdge - measure.height(TextRole::AxisLabel) - LabelGap - TickLength - 1;

    // A plot too small for its markers still gets a frame; its contents are clipped.
    const int plotHeight = std::max(plotBottom - top + 1, 2);
    m_plot = QRect(m_bounds.left(), top, m_bounds.width(), plotHeight);
    m_bottomTitle = input.bottomAxisTitle.isEmpty()
        ? QRect()
        : QRect(m_bounds.left(), bottomTitleTop, m_bounds.width(), axisTitleHeight);
}

void ChartLayout::computeRanges(const ChartLayoutInput& input)
{
    const int positions = std::max(input.data.positions, 0);
    if (positions >= 2) {
        m_dataXMin = 0;
        m_dataXMax = positions - 1;
    } else if (positions == 1) {
        // A single position sits in the middle of the plot.
        m_dataXMin = -1;
        m_dataXMax = 1;
    } else {
        m_dataXMin = 0;
        m_dataXMax = 1;
    }

    if (input.data.yMin && input.data.yMax) {
        m_dataYMin = std::max(*input.data.yMin, -ValueLimit);
        m_dataYMax = std::min(*input.data.yMax, ValueLimit);
        if (m_dataYMin >= m_dataYMax) {
            const double delta = std::max(1.0, std::fabs(m_dataYMin) * 1e-3);
            m_dataYMin -= delta;
            m_dataYMax += delta;
        }
    } else {
        m_dataYMin = DefaultYMin;
        m_dataYMax = DefaultYMax;
    }

    const int usableHeight = std::max(m_plot.height() - 1 - 2 * ExtremeOffset, 1);
    const double perPixelY = (m_dataYMax - m_dataYMin) / usableHeight;
    m_yMin = m_dataYMin - ExtremeOffset * perPixelY;
    m_yMax = m_dataYMax + ExtremeOffset * perPixelY;
}

void ChartLayout::computeLeftLabels(const TextMeasure& measure)
{
    m_leftLabels.clear();
    const int labelHeight = measure.height(TextRole::AxisLabel);
    const double perPixel = (m_yMax - m_yMin) / std::max(m_plot.height() - 1, 1);
    m_yStep = niceStep(perPixel * (labelHeight + LeftLabelSpacing));

    const double first = std::ceil(m_yMin / m_yStep - 1e-9);
    const double last = std::floor(m_yMax / m_yStep + 1e-9);
    if (!(last - first < MaxLeftLabels))
        return;
    for (double k = first; k <= last; ++k) {
        AxisLabel label;
        label.value = k * m_yStep;
        label.text = axisNumberText(label.value, m_yStep);
        // The pixel row is fixed once the plot's left edge is known; only x moves.
        label.pixel = toPixel(map(0, label.value).y());
        label.rect = QRect(0, label.pixel - labelHeight / 2, measure.width(TextRole::AxisLabel, label.text),
                           labelHeight);
        m_leftLabels.push_back(std::move(label));
    }
}

void ChartLayout::layOutHorizontally(const ChartLayoutInput& input, const TextMeasure& measure)
{
    m_size = input.size;
    const int width = std::max(input.size.width(), 1);
    // The axis title's size setting is one pixel: the title takes no width of its own
    // and is drawn in the left margin, beside the numbers.
    int labelsLeft = m_bounds.left() + percentOf(width, input.margins.left);
    if (!input.leftAxisTitle.isEmpty())
        labelsLeft += 1;
    int labelsWidth = 0;
    for (const AxisLabel& label : m_leftLabels)
        labelsWidth = std::max(labelsWidth, label.rect.width());

    const int plotLeft = labelsLeft + labelsWidth + LabelGap + TickLength;
    const int plotRight = std::max(m_bounds.right() - percentOf(width, input.margins.right), plotLeft + 1);
    m_plot.setLeft(plotLeft);
    m_plot.setRight(plotRight);

    const int labelsRight = plotLeft - TickLength - LabelGap - 1;
    for (AxisLabel& label : m_leftLabels)
        label.rect.moveRight(labelsRight);

    if (input.leftAxisTitle.isEmpty()) {
        m_leftTitle = QRect();
    } else {
        const int titleWidth = measure.height(TextRole::AxisTitle);
        const int titleLeft = std::max(labelsLeft - titleWidth, m_bounds.left());
        m_leftTitle = QRect(titleLeft, m_plot.top(), titleWidth, m_plot.height());
    }
    if (!m_bottomTitle.isNull()) {
        m_bottomTitle.setLeft(m_plot.left());
        m_bottomTitle.setRight(m_plot.right());
    }

    const int usableWidth = std::max(m_plot.width() - 1 - 2 * ExtremeOffset, 1);
    const double perPixelX = (m_dataXMax - m_dataXMin) / usableWidth;
    m_xMin = m_dataXMin - ExtremeOffset * perPixelX;
    m_xMax = m_dataXMax + ExtremeOffset * perPixelX;
}

void ChartLayout::computeBottomLabels(const ChartLayoutInput& input, const TextMeasure& measure)
{
    m_bottomLabels.clear();
    // The increment is a number of positions; anything below one position means every one.
    const double increment = input.bottomIncrement;
    const long step = (std::isfinite(increment) && increment > 1)
        ? std::lround(std::min(increment, 1e9))
        : 1;
    const int labelHeight = measure.height(TextRole::AxisLabel);
    const int labelTop = m_plot.bottom() + 1 + TickLength + LabelGap;
    const int positions = std::min(std::max(input.data.positions, 0), static_cast<int>(input.bottomLabels.size()));

    for (long x = 0; x < positions; x += step) {
        const QString& text = input.bottomLabels[static_cast<std::size_t>(x)];
        if (text.isEmpty())
            continue;
        const int pixel = toPixel(map(static_cast<double>(x), 0).x());
        const int textWidth = measure.width(TextRole::AxisLabel, text);
        const QRect rect(pixel - textWidth / 2, labelTop, textWidth, labelHeight);
        // Thinning: a label that would touch the last one drawn, or come closer to it
        // than the separation (a percentage of its own width), is left out.
        if (input.labelSeparation > 0 && !m_bottomLabels.empty()) {
            const int gap = std::max(MinLabelGap,
                static_cast<int>(std::ceil(textWidth * std::min(input.labelSeparation, 10000) / 100.0)));
            if (rect.left() < m_bottomLabels.back().rect.right() + 1 + gap)
                continue;
        }
        m_bottomLabels.push_back(AxisLabel{static_cast<double>(x), pixel, text, rect});
    }
}

QPointF ChartLayout::map(double x, double y) const
{
    const double usableWidth = std::max(m_plot.width() - 1 - 2 * ExtremeOffset, 1);
    const double usableHeight = std::max(m_plot.height() - 1 - 2 * ExtremeOffset, 1);
    const double px = m_plot.left() + ExtremeOffset + (x - m_dataXMin) / (m_dataXMax - m_dataXMin) * usableWidth;
    const double py = m_plot.bottom() - ExtremeOffset - (y - m_dataYMin) / (m_dataYMax - m_dataYMin) * usableHeight;
    return {px, py};
}

QPoint ChartLayout::mapToPixel(double x, double y) const
{
    const QPointF point = map(x, y);
    return {toPixel(point.x()), toPixel(point.y())};
}

QRect ChartLayout::markerRect(QPoint centre)
{
    return {centre.x() - MarkerHalf, centre.y() - MarkerHalf, 2 * MarkerHalf + 1, 2 * MarkerHalf + 1};
}

MarkGeometry ChartLayout::markGeometry(QPoint point, QSize textSize)
{
    const int connectorBottom = point.y() - MarkerHalf - 1;
    const int connectorTop = connectorBottom - ConnectorLength + 1;
    const int boxWidth = textSize.width() + 2 * (MarkPadding + 1);
    const int boxHeight = textSize.height() + 2;
    const QRect box(point.x() - boxWidth / 2, connectorTop - boxHeight, boxWidth, boxHeight);
    return {box, QLine(point.x(), connectorBottom, point.x(), connectorTop)};
}

} // namespace vizode::chart
