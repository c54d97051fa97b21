/*
 * Connects the editing calls of a chart to its painting. Setters and series handles write into one
 * shared content; a change that can move something on the chart then goes through layoutChanged(),
 * while the two colour setters only ask for a repaint. The geometry is computed lazily:
 * chartLayout() fills the cache when a paint or a caller asks for it. Code that adds or removes
 * series must keep the list of handles in step with the series in the content, because a handle
 * finds its data by position alone.
 */
#include "ChartWidget.h"

#include "ChartLayout.h"

#include <QPainter>

#include <algorithm>

namespace vizode::chart {

struct ChartWidget::Private {
    ChartContent content;
    // Handles on content.series, one per series, in the same order.
    std::vector<std::unique_ptr<Series>> series;
    // Measures the layout and draws it, so both steps work with the same fonts.
    ChartPainter painter;
    // The layout of content at the size it was computed for; empty after a change until
    // it is needed again.
    mutable std::optional<ChartLayout> layout;
};

// ---- Series ----------------------------------------------------------------------

Series::Series(ChartWidget* owner, std::size_t index)
    : m_owner(owner)
    , m_index(index)
{
}

const SeriesData& Series::data() const
{
    // Looked up anew on each call, since growing or replacing the content's vector can move the
    // series data. The index is not checked here: it relies on the handles matching the content.
    return m_owner->d->content.series[m_index];
}

SeriesData& Series::data()
{
    return m_owner->d->content.series[m_index];
}

void Series::clear()
{
    data().clear();
    m_owner->layoutChanged();
}

int Series::add(double y, const QString& label, std::optional<QColor> colour)
{
    const int index = data().add(y, label, std::move(colour));
    m_owner->layoutChanged();
    return index;
}

void Series::setLabel(int index, const QString& label)
{
    // An index outside the series names no point: nothing to relabel.
    if (index < 0 || index >= count())
        return;
    data().points[static_cast<std::size_t>(index)].label = label;
    m_owner->layoutChanged();
}

void Series::setMarksVisible(bool visible)
{
    // An unchanged value keeps the cached layout and causes no repaint.
    if (data().marksVisible == visible)
        return;
    data().marksVisible = visible;
    m_owner->layoutChanged();
}

// ---- ChartWidget -----------------------------------------------------------------

ChartWidget::ChartWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    // Every pixel is painted from the state; nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here because destroying the unique_ptr needs the complete Private, which the header only
// declares.
ChartWidget::~ChartWidget() = default;

Series* ChartWidget::addSeries(SeriesKind kind, const QString& title, const QColor& colour)
{
    SeriesData data;
    data.kind = kind;
    data.title = title;
    data.colour = colour;
    d->content.series.push_back(std::move(data));
    // The data is already appended, so size() - 1 is its index: with two series before the call,
    // the new handle gets 2. The constructor is private, which rules out make_unique. Each handle
    // is allocated on its own, so pointers handed out earlier survive growth of the vector.
    d->series.push_back(std::unique_ptr<Series>(new Series(this, d->content.series.size() - 1)));
    layoutChanged();
    return d->series.back().get();
}

Series* ChartWidget::series(int index) const
{
    if (index < 0 || index >= seriesCount())
        return nullptr;
    return d->series[static_cast<std::size_t>(index)].get();
}

int ChartWidget::seriesCount() const
{
    return static_cast<int>(d->series.size());
}

void ChartWidget::setTitle(const QStringList& lines)
{
    d->content.title = lines;
    layoutChanged();
}

QStringList ChartWidget::title() const
{
    return d->content.title;
}

void ChartWidget::setFoot(const QStringList& lines)
{
    d->content.foot = lines;
    layoutChanged();
}

QStringList ChartWidget::foot() const
{
    return d->content.foot;
}

void ChartWidget::setTitleColour(const QColor& colour)
{
    d->content.titleColour = colour;
    // A colour moves nothing, so the cached layout is kept.
    update();
}

QColor ChartWidget::titleColour() const
{
    return d->content.titleColour;
}

void ChartWidget::setLeftAxisTitle(const QString& text)
{
    d->content.leftAxisTitle = text;
    layoutChanged();
}

void ChartWidget::setBottomAxisTitle(const QString& text)
{
    d->content.bottomAxisTitle = text;
    layoutChanged();
}

void ChartWidget::setBottomAxisIncrement(double increment)
{
    d->content.bottomIncrement = increment;
    layoutChanged();
}

double ChartWidget::bottomAxisIncrement() const
{
    return d->content.bottomIncrement;
}

void ChartWidget::setLabelSeparation(int separation)
{
    d->content.labelSeparation = separation;
    layoutChanged();
}

int ChartWidget::labelSeparation() const
{
    return d->content.labelSeparation;
}

void ChartWidget::setMargins(const ChartMargins& margins)
{
    d->content.margins = margins;
    layoutChanged();
}

ChartMargins ChartWidget::margins() const
{
    return d->content.margins;
}

void ChartWidget::setMarkBoxColour(const QColor& colour)
{
    d->content.markBoxColour = colour;
    update();
}

QColor ChartWidget::markBoxColour() const
{
    return d->content.markBoxColour;
}

QString ChartWidget::bottomLabelAt(int x) const
{
    return d->content.bottomLabelAt(x);
}

const ChartLayout& ChartWidget::chartLayout() const
{
    // A layout of another size is of no use: the widget may be resized while hidden,
    // when no resize event arrives before the next paint.
    if (!d->layout || d->layout->size() != size())
        d->layout = d->painter.layout(d->content, size());
    // The reference points into the cache: it must not be kept across a later change or resize,
    // which drops or replaces the layout.
    return *d->layout;
}

const ChartContent& ChartWidget::content() const
{
    return d->content;
}

void ChartWidget::setContent(const ChartContent& content)
{
    d->content = content;
    matchSeriesHandles();
    layoutChanged();
}

void ChartWidget::changeContent(const std::function<void(ChartContent&)>& change)
{
    change(d->content);
    // Runs only after the edit is finished, so change must not use series handles for series it
    // has just added or removed.
    matchSeriesHandles();
    layoutChanged();
}

// Shrinking from three series to one destroys handles 1 and 2, and pointers to them become
// invalid; growing from one to three adds handles 1 and 2. A kept handle shows whatever series now
// stands at its index.
void ChartWidget::matchSeriesHandles()
{
    // A handle addresses its series by index: handles of series that remain stay valid.
    d->series.resize(std::min(d->series.size(), d->content.series.size()));
    while (d->series.size() < d->content.series.size())
        d->series.push_back(std::unique_ptr<Series>(new Series(this, d->series.size())));
}

void ChartWidget::layoutChanged()
{
    // Dropped before the repaint is requested; update() only schedules it, so several changes in a
    // row share one layout.
    d->layout.reset();
    update();
}

void ChartWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    d->painter.paint(painter, d->content, chartLayout());
}


} // namespace vizode::chart
