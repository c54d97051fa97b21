#pragma once
// Geometry of one chart, computed from its size, margins, texts and data range alone:
// the frame, the title and foot lines, the plot rectangle, the value-to-pixel mapping,
// the numeric labels of the left axis, the text labels of the bottom axis (after
// thinning), the axis title places, the 7 x 7 markers and the mark boxes.
//
// It paints nothing and knows no widget; text sizes come through TextMeasure so that
// tests can use fixed sizes and the widget its real fonts.

#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace vizode::chart {

enum class TextRole {
    Title,     // title and foot lines
    AxisTitle, // left and bottom axis titles
    AxisLabel, // numbers of the left axis, texts of the bottom axis
    Mark,      // texts in the mark boxes
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int width(TextRole role, const QString& text) const = 0;
    virtual int height(TextRole role) const = 0;
};

// Room around the plot, in per cent of the chart's size.
struct ChartMargins {
    int left = 3; // per cent of the width
    int right = 10;
    int top = 4; // per cent of the height
    int bottom = 4;
};

// What the layout needs to know about the series: the y extremes of all finite points
// and the number of x positions (the longest series).
struct DataExtent {
    std::optional<double> yMin;
    std::optional<double> yMax;
    int positions = 0;

    void include(double y);
};

struct ChartLayoutInput {
    QSize size;
    ChartMargins margins;
    int titleLines = 0;
    int footLines = 0;
    QString leftAxisTitle;
    QString bottomAxisTitle;
    DataExtent data;
    // Label text per bottom-axis position (index = x); an empty text draws nothing.
    std::vector<QString> bottomLabels;
    double bottomIncrement = 1;
    int labelSeparation = 10;
};

struct AxisLabel {
    double value = 0; // y value (left axis) or x position (bottom axis)
    int pixel = 0;    // pixel row (left axis) or column (bottom axis) of the value
    QString text;
    QRect rect;
};

struct MarkGeometry {
    QRect box;
    QLine connector;
};

class ChartLayout {
public:
    // Widths of the bevel: an outer raised line and an inner lowered one.
    static constexpr int BevelWidth = 2;
    // Markers are 7 x 7: the point's pixel and 3 pixels on each side.
    static constexpr int MarkerHalf = 3;
    // Data extremes lie this far inside the plot frame so that a marker there is whole
    // and does not cover the frame line.
    static constexpr int ExtremeOffset = MarkerHalf + 1;
    static constexpr int TickLength = 4;
    static constexpr int ConnectorLength = 10;

    static ChartLayout compute(const ChartLayoutInput& input, const TextMeasure& measure);

    QSize size() const { return m_size; }     // the whole chart, bevel included
    QRect bounds() const { return m_bounds; } // inside the bevel
    QRect plotRect() const { return m_plot; } // including its frame lines
    const std::vector<QRect>& titleLineRects() const { return m_titleLines; }
    const std::vector<QRect>& footLineRects() const { return m_footLines; }
    // The left axis title is drawn rotated by -90 degrees, centred in this rectangle.
    QRect leftAxisTitleRect() const { return m_leftTitle; }
    QRect bottomAxisTitleRect() const { return m_bottomTitle; }

    // Values at the plot frame lines: the data range widened by the marker room.
    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    double yStep() const { return m_yStep; }

    QPointF map(double x, double y) const;
    QPoint mapToPixel(double x, double y) const;

    const std::vector<AxisLabel>& leftLabels() const { return m_leftLabels; }
    // Only the labels that survive thinning, in order of position.
    const std::vector<AxisLabel>& bottomLabels() const { return m_bottomLabels; }

    static QRect markerRect(QPoint centre);
    // A mark box holding a text of the given size, above the point, joined to the top
    // of its marker by a vertical connector of ConnectorLength pixels.
    static MarkGeometry markGeometry(QPoint point, QSize textSize);

private:
    void layOutTexts(const ChartLayoutInput& input, const TextMeasure& measure);
    void computeRanges(const ChartLayoutInput& input);
    void computeLeftLabels(const TextMeasure& measure);
    void layOutHorizontally(const ChartLayoutInput& input, const TextMeasure& measure);
    void computeBottomLabels(const ChartLayoutInput& input, const TextMeasure& measure);

    QSize m_size;
    QRect m_bounds;
    QRect m_plot;
    std::vector<QRect> m_titleLines;
    std::vector<QRect> m_footLines;
    QRect m_leftTitle;
    QRect m_bottomTitle;
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1, m_yStep = 1;
    // Data extremes before widening; the mapping puts them ExtremeOffset inside.
    double m_dataXMin = 0, m_dataXMax = 1, m_dataYMin = 0, m_dataYMax = 1;
    std::vector<AxisLabel> m_leftLabels;
    std::vector<AxisLabel> m_bottomLabels;
};

// The smallest step of the 1, 2, 5 x 10^k series that is at least minimum (minimum > 0).
double niceStep(double minimum);
// Text of a left-axis value: as many decimals as the step needs, no "-0".
QString axisNumberText(double value, double step);

} // namespace vizode::chart
