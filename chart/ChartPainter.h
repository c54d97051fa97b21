#pragma once
// What a chart shows (ChartContent: texts, settings, series) and the painter that draws
// it onto any QPainter: a widget, a QImage on a worker thread, a PDF page. The chart
// widget keeps its state in a ChartContent and paints through ChartPainter, so every
// picture of a chart, on the screen or off it, comes from the same drawing code.
//
// Painting is a function of (content, layout): ChartPainter holds only its fonts, so
// nothing of one paint carries over into the next. Whoever owns a content computes its
// layout when the content or the size changes (the widget in its setters, the report and
// vizode-batch per picture). One painter belongs to one thread at a time; it knows no
// widget.

#include "ChartDesign.h"
#include "ChartLayout.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace vizode::chart {

struct ChartPoint {
    double x = 0;
    double y = 0;
    QString label;
    std::optional<QColor> colour; // unset: drawn in the series colour
};

enum class SeriesKind { Line, Point };

// The data of one series: points keep increasing x.
struct SeriesData {
    SeriesKind kind = SeriesKind::Line;
    QString title;
    QColor colour;
    std::vector<ChartPoint> points;
    bool marksVisible = false;

    void clear() { points.clear(); }
    // Appends a point at x = points.size(); returns its index.
    int add(double y, const QString& label, std::optional<QColor> colour = std::nullopt);
};

// Everything a chart draws. Plain data: copy it to draw a chart elsewhere.
struct ChartContent {
    std::vector<SeriesData> series; // in series order (drawing order, axis labels)
    QStringList title;
    QStringList foot;
    QColor titleColour = chart::titleColour();
    QString leftAxisTitle = chart::leftAxisTitle();
    QString bottomAxisTitle = chart::bottomAxisTitle();
    double bottomIncrement = 1;
    int labelSeparation = 10;
    ChartMargins margins;
    QColor markBoxColour = chart::markBoxColour(1);

    // The label shown at bottom-axis position x: the label of the point at x in the
    // first series, in series order, that has a point there; empty when none has.
    QString bottomLabelAt(int x) const;
};

class ChartLayout;

class ChartPainter {
public:
    ChartPainter();
    ~ChartPainter();
    ChartPainter(const ChartPainter&) = delete;
    ChartPainter& operator=(const ChartPainter&) = delete;

    // The geometry of content at size, measured with the painter's fonts.
    ChartLayout layout(const ChartContent& content, QSize size) const;

    // Draws content as a chart laid out by layout (computed for that content), with its
    // top-left corner at the painter's origin.
    void paint(QPainter& painter, const ChartContent& content, const ChartLayout& layout) const;
    // The same with a layout computed for content at size on this call.
    void paint(QPainter& painter, const ChartContent& content, QSize size) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Draws content once with a painter of its own (fonts measured anew).
void paintChart(QPainter& painter, const ChartContent& content, QSize size);

} // namespace vizode::chart
