#pragma once
// The two views of the chart area: the charts of tasks 1 and 2 side by side, or the
// chart of task 3 across the whole width on top of them. A view is nothing but the
// stacking order of the three charts among their siblings; switching never changes a
// chart's content, its attempt buttons or its marks. Which menu commands are enabled
// in each view is the window's business.

namespace vizode::results {

class ChartSet;

enum class ChartView { Charts12, Chart3 };

// Raises chart 1, then chart 2.
void bringCharts12ToFront(ChartSet& charts);
// Raises chart 3 over the two others.
void bringChart3ToFront(ChartSet& charts);
// The view the stacking order shows now.
ChartView chartsInFront(const ChartSet& charts);

} // namespace vizode::results
