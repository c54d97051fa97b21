#pragma once
// Three bare charts under one parent with the chart set designed on them.

#include "ChartSet.h"

#include <QWidget>

#include <array>
#include <memory>

namespace vizode::results::testing {

struct ChartSetFixture {
    ChartSetFixture()
    {
        panel.resize(chart::WorkPanelSize);
        // Created in the window's order: chart 3 first, so it starts lowest.
        chart3 = new chart::ChartWidget(&panel);
        chart3->setGeometry(chart::chartPlace(3));
        chart1 = new chart::ChartWidget(&panel);
        chart1->setGeometry(chart::chartPlace(1));
        chart2 = new chart::ChartWidget(&panel);
        chart2->setGeometry(chart::chartPlace(2));
        set = std::make_unique<ChartSet>(std::array<chart::ChartWidget*, 3>{chart1, chart2, chart3});
    }

    QWidget panel;
    chart::ChartWidget* chart1 = nullptr;
    chart::ChartWidget* chart2 = nullptr;
    chart::ChartWidget* chart3 = nullptr;
    std::unique_ptr<ChartSet> set;
};

} // namespace vizode::results::testing
