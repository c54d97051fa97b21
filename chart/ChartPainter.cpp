/*
 * Draws a chart into a QPainter: ground and bevel, axes with grid, the series, the mark boxes and
 * the texts. The series and texts are first reduced to a ChartLayoutInput, ChartLayout turns that
 * into pixel geometry, and the paint steps then follow this geometry without measuring the plot
 * again. Text sizes come from FontMeasure, which uses the same font sizes as the drawing, so
 * rectangles and texts fit. Points whose y is not finite keep their x position but are neither
 * measured nor drawn. The paint steps share one painter and set the pens and fonts they need
 * themselves.
 */
#include "ChartPainter.h"

#include "ChartDesign.h"
#include "ChartLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vizode::chart {

namespace {

constexpr int LineWidth = 2;

const QColor ConnectorColour(64, 0, 64);
const QColor BevelShadow(128, 128, 128);
const QColor BevelHighlight(255, 255, 255);
const QColor GridColour(128, 128, 128);

// The widget's fonts, measured once.
class FontMeasure final : public TextMeasure {
public:
    // These sizes must stay equal to those of titleFont and smallFont in ChartPainter::Private.
    // The layout reserves room by these metrics, while the text is drawn with those fonts.
    FontMeasure()
        : m_title(chartFont(TitlePixelSize))
        , m_small(chartFont(SmallPixelSize))
    {
    }

    int width(TextRole role, const QString& text) const override
    {
        return metrics(role).horizontalAdvance(text);
    }
    int height(TextRole role) const override { return metrics(role).height(); }

    const QFontMetrics& metrics(TextRole role) const
    {
        // Axis titles share the title face; axis numbers and mark texts both fall to the small
        // one.
        return role == TextRole::Title || role == TextRole::AxisTitle ? m_title : m_small;
    }

private:
    QFontMetrics m_title;
    QFontMetrics m_small;
};

// A default-constructed QColor is invalid, so a colour nobody has set ends up as the fallback.
QColor validOr(const QColor& colour, const QColor& fallback)
{
    return colour.isValid() ? colour : fallback;
}

// Fills r and draws a 1-pixel outline on its border pixels (QPainter::drawRect with
// a 1-pixel pen would reach one pixel past the right and bottom edges).
void drawBox(QPainter& painter, const QRect& r, const QColor& fill, const QColor& outline)
{
    painter.fillRect(r, fill);
    // The painter is left with the outline pen and no brush; paintMarks relies on that pen for the
    // text it draws next.
    painter.setPen(QPen(outline, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

// Appends a point at the next x position and returns its index, which equals its x: the third call
// stores x = 2 and returns 2. Bottom labels are looked up by this index, so x and index must not
// drift apart. A y that is not finite is accepted and leaves a gap at that position.
int SeriesData::add(double y, const QString& label, std::optional<QColor> colour)
{
    ChartPoint point;
    point.x = static_cast<double>(points.size());
    point.y = y;
    point.label = label;
    point.colour = std::move(colour);
    points.push_back(std::move(point));
    return static_cast<int>(points.size()) - 1;
}

// The first series long enough to have position x decides, even if its label there is empty. With
// series of 3 and 5 points, x = 2 is answered by the first and x = 3 by the second.
QString ChartContent::bottomLabelAt(int x) const
{
    if (x < 0)
        return {};
    for (const SeriesData& s : series) {
        if (x < static_cast<int>(s.points.size()))
            return s.points[static_cast<std::size_t>(x)].label;
    }
    return {};
}

struct ChartPainter::Private {
    QFont titleFont = chartFont(TitlePixelSize);
    QFont smallFont = chartFont(SmallPixelSize);
    FontMeasure measure;

    void paintFrame(QPainter& painter, const QRect& rect) const;
    void paintAxes(QPainter& painter, const ChartContent& content, const ChartLayout& layout) const;
    void paintLineSeries(QPainter& painter, const ChartLayout& layout, const SeriesData& line) const;
    void paintPointSeries(QPainter& painter, const ChartLayout& layout, const SeriesData& points) const;
    void paintMarks(QPainter& painter, const ChartContent& content, const ChartLayout& layout,
                    const SeriesData& points) const;
    void paintTexts(QPainter& painter, const ChartContent& content, const ChartLayout& layout) const;
};

namespace {

// Collects what the layout needs over all series, lines and points alike, so that they share one
// scale. DataExtent::include drops values that are not finite, yet such points still count as
// positions.
ChartLayoutInput layoutInput(const ChartContent& content, QSize size)
{
    ChartLayoutInput input;
    input.size = size;
    input.margins = content.margins;
    input.titleLines = static_cast<int>(content.title.size());
    input.footLines = static_cast<int>(content.foot.size());
    input.leftAxisTitle = content.leftAxisTitle;
    input.bottomAxisTitle = content.bottomAxisTitle;
    input.bottomIncrement = content.bottomIncrement;
    input.labelSeparation = content.labelSeparation;
    for (const SeriesData& s : content.series) {
        input.data.positions = std::max(input.data.positions, static_cast<int>(s.points.size()));
        for (const ChartPoint& point : s.points)
            input.data.include(point.y);
    }
    // One entry per position, so that the index in bottomLabels is the x value.
    input.bottomLabels.reserve(static_cast<std::size_t>(input.data.positions));
    for (int x = 0; x < input.data.positions; ++x)
        input.bottomLabels.push_back(content.bottomLabelAt(x));
    return input;
}

} // namespace

ChartPainter::ChartPainter()
    : d(std::make_unique<Private>())
{
}

// Defaulted here, where Private is a complete type, as the unique_ptr needs that to delete it.
ChartPainter::~ChartPainter() = default;

ChartLayout ChartPainter::layout(const ChartContent& content, QSize size) const
{
    return ChartLayout::compute(layoutInput(content, size), d->measure);
}

void ChartPainter::paint(QPainter& painter, const ChartContent& content, QSize size) const
{
    paint(painter, content, layout(content, size));
}

// The layout must have been computed from this content, since the ranges and text rectangles in it
// are used as they are. A caller that already holds one avoids a second computation.
void ChartPainter::paint(QPainter& painter, const ChartContent& content, const ChartLayout& layout) const
{
    // Steps, back to front: ground and frame, axes with grid and labels, the series
    // in series order, the marks above every series, the texts.
    d->paintFrame(painter, QRect(QPoint(0, 0), layout.size()));
    d->paintAxes(painter, content, layout);

    painter.save();
    // One pixel inside the plot, so no series can paint over the frame. Markers at the data
    // extremes still show whole: with the plot's left edge at 100, the extreme lies at 104 and its
    // marker starts at 101, the first column inside the clip.
    painter.setClipRect(layout.plotRect().adjusted(1, 1, -1, -1));
    for (const SeriesData& series : content.series) {
        if (series.kind == SeriesKind::Line)
            d->paintLineSeries(painter, layout, series);
        else
            d->paintPointSeries(painter, layout, series);
    }
    painter.restore();

    painter.save();
    // Marks stand above their points and may rise out of the plot, so only the bevel limits them.
    painter.setClipRect(layout.bounds());
    for (const SeriesData& series : content.series) {
        if (series.kind == SeriesKind::Point && series.marksVisible)
            d->paintMarks(painter, content, layout, series);
    }
    painter.restore();

    d->paintTexts(painter, content, layout);
}

void paintChart(QPainter& painter, const ChartContent& content, QSize size)
{
    const ChartPainter chartPainter;
    chartPainter.paint(painter, content, size);
}

// ---- painting --------------------------------------------------------------------

void ChartPainter::Private::paintFrame(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, Qt::white);
    // Two nested lines on each side take 4 pixels; anything smaller stays plain white.
    if (rect.width() < 4 || rect.height() < 4)
        return;
    // An outer raised line and an inner lowered one: light above and left of the
    // shadow on the outside, the other way round inside.
    const auto bevel = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(QPen(topLeft, 0));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so the top right and bottom left corner pixels take this colour.
        painter.setPen(QPen(bottomRight, 0));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    bevel(rect, BevelHighlight, BevelShadow);
    bevel(rect.adjusted(1, 1, -1, -1), BevelShadow, BevelHighlight);
}

void ChartPainter::Private::paintAxes(QPainter& painter, const ChartContent& content,
                                     const ChartLayout& layout) const
{
    const QRect plot = layout.plotRect();

    painter.setPen(QPen(GridColour, 0, Qt::DotLine));
    for (const AxisLabel& label : layout.leftLabels()) {
        // A label on a frame row gets no grid line, which would only run along the frame; its tick
        // and number are still drawn.
        if (label.pixel > plot.top() && label.pixel < plot.bottom())
            painter.drawLine(plot.left() + 1, label.pixel, plot.right() - 1, label.pixel);
    }

    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    for (const AxisLabel& label : layout.leftLabels())
        painter.drawLine(plot.left() - ChartLayout::TickLength, label.pixel, plot.left() - 1, label.pixel);
    for (const AxisLabel& label : layout.bottomLabels())
        painter.drawLine(label.pixel, plot.bottom() + 1, label.pixel, plot.bottom() + ChartLayout::TickLength);

    painter.setFont(smallFont);
    for (const AxisLabel& label : layout.leftLabels())
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    for (const AxisLabel& label : layout.bottomLabels())
        painter.drawText(label.rect, Qt::AlignCenter, label.text);

    painter.setFont(titleFont);
    if (!layout.bottomAxisTitleRect().isNull())
        painter.drawText(layout.bottomAxisTitleRect(), Qt::AlignCenter, content.bottomAxisTitle);
    const QRect left = layout.leftAxisTitleRect();
    if (!left.isNull()) {
        // Rotated a quarter turn to the left, reading from bottom to top.
        painter.save();
        // The origin has to move to the centre before the turn, or the offset would be rotated as
        // well. Width and height then swap: a place 16 wide and 200 high becomes a 200 by 16
        // rectangle around the origin.
        painter.translate(QRectF(left).center());
        painter.rotate(-90);
        painter.drawText(QRectF(-left.height() / 2.0, -left.width() / 2.0, left.height(), left.width()),
                         Qt::AlignCenter, content.leftAxisTitle);
        painter.restore();
    }
}

void ChartPainter::Private::paintLineSeries(QPainter& painter, const ChartLayout& layout,
                                           const SeriesData& line) const
{
    // The segment that ends at a point with a colour of its own takes that colour. The
    // line goes out as batches of separate segments, one batch per run of equally
    // coloured segments: a wide polyline would make the raster engine stroke and fill
    // one self-crossing outline, many times slower than single segments. Square caps
    // close the corners where two segments meet.
    const QColor seriesColour = validOr(line.colour, Qt::black);
    QPen pen(seriesColour, LineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);

    std::vector<QLine> segments;
    segments.reserve(line.points.size());
    QColor runColour;
    const auto flush = [&]() {
        if (!segments.empty()) {
            pen.setColor(runColour);
            painter.setPen(pen);
            painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        }
        segments.clear();
    };
    // Holds the last vertex while the line is unbroken. The first point after a gap only starts a
    // new run, so values 1, NaN, 3, 4 give a single segment, from 3 to 4, and a point between two
    // gaps gives none.
    std::optional<QPoint> previous;
    for (const ChartPoint& point : line.points) {
        if (!std::isfinite(point.y)) {
            // No value, no vertex: the line breaks here.
            previous.reset();
            continue;
        }
        const QPoint pixel = layout.mapToPixel(point.x, point.y);
        if (previous) {
            const QColor colour = point.colour ? validOr(*point.colour, seriesColour) : seriesColour;
            // runColour starts invalid and so differs from the first segment's colour; that first
            // flush finds no segments and draws nothing.
            if (colour != runColour)
                flush();
            runColour = colour;
            segments.emplace_back(*previous, pixel);
        }
        previous = pixel;
    }
    // The last run has no colour change after it to send it out.
    flush();
}

void ChartPainter::Private::paintPointSeries(QPainter& painter, const ChartLayout& layout,
                                            const SeriesData& points) const
{
    const QColor seriesColour = validOr(points.colour, Qt::white);
    for (const ChartPoint& point : points.points) {
        if (!std::isfinite(point.y))
            continue;
        // The point's own colour comes first, then the series colour, then white.
        const QColor fill = point.colour ? validOr(*point.colour, seriesColour) : seriesColour;
        drawBox(painter, ChartLayout::markerRect(layout.mapToPixel(point.x, point.y)), fill, Qt::black);
    }
}

void ChartPainter::Private::paintMarks(QPainter& painter, const ChartContent& content,
                                      const ChartLayout& layout, const SeriesData& points) const
{
    const QFontMetrics& metrics = measure.metrics(TextRole::Mark);
    painter.setFont(smallFont);
    for (const ChartPoint& point : points.points) {
        if (!std::isfinite(point.y) || point.label.isEmpty())
            continue;
        // Measured in the small face set above, so the box fits the text drawn in it.
        const QSize textSize(metrics.horizontalAdvance(point.label), metrics.height());
        const MarkGeometry mark = ChartLayout::markGeometry(layout.mapToPixel(point.x, point.y), textSize);
        // Needed for every mark, because drawBox has left its black pen from the one before.
        painter.setPen(QPen(ConnectorColour, 0));
        painter.drawLine(mark.connector);
        drawBox(painter, mark.box, content.markBoxColour, Qt::black);
        painter.drawText(mark.box, Qt::AlignCenter, point.label);
    }
}

void ChartPainter::Private::paintTexts(QPainter& painter, const ChartContent& content,
                                      const ChartLayout& layout) const
{
    painter.setFont(titleFont);
    painter.setPen(validOr(content.titleColour, titleColour()));
    const QStringList& title = content.title;
    // Bounded by both counts, so a layout made for a different number of lines leaves the surplus
    // undrawn instead of reading past the end.
    for (std::size_t i = 0; i < layout.titleLineRects().size() && i < static_cast<std::size_t>(title.size()); ++i)
        painter.drawText(layout.titleLineRects()[i], Qt::AlignCenter, title[static_cast<qsizetype>(i)]);
    // The foot keeps the design's colour whatever content.titleColour says.
    painter.setPen(titleColour());
    const QStringList& foot = content.foot;
    for (std::size_t i = 0; i < layout.footLineRects().size() && i < static_cast<std::size_t>(foot.size()); ++i)
        painter.drawText(layout.footLineRects()[i], Qt::AlignCenter, foot[static_cast<qsizetype>(i)]);
}

} // namespace vizode::chart
