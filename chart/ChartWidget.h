#pragma once
// The chart widget: a flat, white chart with a title line, a foot line, a left axis
// with automatic range and numeric labels, a bottom axis labelled with the texts of the
// series points, line series (2-px lines) and point series (7 x 7 square markers with a
// black outline, optional mark boxes with the point labels). No legend, no 3D, no zoom.
//
// State lives in setters that call update(); paintEvent only reads it. The state is a
// ChartContent and the drawing is ChartPainter's (ChartPainter.h), so the same chart can
// be drawn off the screen; the geometry is computed by ChartLayout (ChartLayout.h) so
// that it can be tested without painting. The widget owns its layout: every setter that
// changes what the layout depends on drops it, as does a new size, and the next paint or
// chartLayout() computes it once for the content as it then is (a load plots hundreds
// of points, each through a setter: one layout per change would cost a layout each).

#include "ChartPainter.h"

#include "ChartLayout.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vizode::chart {

class ChartWidget;

// One series of a chart, a handle on its data in the chart's content. Points keep
// increasing x: append gives x = count().
class Series {
public:
    SeriesKind kind() const { return data().kind; }
    const QString& title() const { return data().title; }
    QColor colour() const { return data().colour; }
    const std::vector<ChartPoint>& points() const { return data().points; }
    int count() const { return static_cast<int>(data().points.size()); }

    void clear();
    // Appends a point at x = count(); returns its index.
    int add(double y, const QString& label, std::optional<QColor> colour = std::nullopt);
    void setLabel(int index, const QString& label);

    bool marksVisible() const { return data().marksVisible; }
    void setMarksVisible(bool visible);

private:
    friend class ChartWidget;
    Series(ChartWidget* owner, std::size_t index);
    const SeriesData& data() const;
    SeriesData& data();

    ChartWidget* m_owner;
    std::size_t m_index;
};

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;

    // Series are owned by the chart and live as long as it does.
    Series* addSeries(SeriesKind kind, const QString& title, const QColor& colour);
    Series* series(int index) const;
    int seriesCount() const;

    void setTitle(const QStringList& lines);
    QStringList title() const;
    void setFoot(const QStringList& lines);
    QStringList foot() const;
    void setTitleColour(const QColor& colour);
    QColor titleColour() const;

    void setLeftAxisTitle(const QString& text);
    void setBottomAxisTitle(const QString& text);
    void setBottomAxisIncrement(double increment);
    double bottomAxisIncrement() const;
    // 0: every label is drawn even where labels overlap; above 0: a label that would
    // crowd the one drawn before it is left out.
    void setLabelSeparation(int separation);
    int labelSeparation() const;
    void setMargins(const ChartMargins& margins);
    ChartMargins margins() const;
    // Fill colour of the mark boxes of the point series.
    void setMarkBoxColour(const QColor& colour);
    QColor markBoxColour() const;

    // The label shown at bottom-axis position x: the label of the point at x in the
    // first series, in series order, that has a point there; empty when none has.
    QString bottomLabelAt(int x) const;

    // The geometry the next paint uses at the widget's current size (ChartLayout.h).
    const ChartLayout& chartLayout() const;

    // Everything the chart draws, as plain data that ChartPainter can draw anywhere.
    const ChartContent& content() const;
    // Replaces everything the chart draws; the series handles follow the new series.
    void setContent(const ChartContent& content);
    // Lets change edit the content in place (rules written once for the widget and for
    // off-screen charts), then lays the chart out anew and repaints it.
    void changeContent(const std::function<void(ChartContent&)>& change);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Series;
    // The content changed in what the layout depends on: drop the layout and repaint.
    void layoutChanged();
    void matchSeriesHandles();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vizode::chart
