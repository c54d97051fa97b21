#include "ChartViews.h"

#include "ChartSet.h"

#include <QWidget>

namespace vizode::results {

void bringCharts12ToFront(ChartSet& charts)
{
    charts.chart(1)->raise();
    charts.chart(2)->raise();
}

void bringChart3ToFront(ChartSet& charts)
{
    charts.chart(3)->raise();
}

ChartView chartsInFront(const ChartSet& charts)
{
    // Siblings are stacked in the order of their parent's child list, the last one on
    // top; chart 3 covers both others, so it is in front when it lies above either.
    const QWidget* chart3 = charts.chart(3);
    const QObjectList& siblings = chart3->parentWidget()->children();
    const qsizetype index3 = siblings.indexOf(const_cast<QWidget*>(chart3));
    const qsizetype index1 = siblings.indexOf(charts.chart(1));
    const qsizetype index2 = siblings.indexOf(charts.chart(2));
    return index3 > index1 && index3 > index2 ? ChartView::Chart3 : ChartView::Charts12;
}

} // namespace vizode::results
