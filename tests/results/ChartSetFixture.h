#pragma once
// Three bare charts under one parent with the chart set designed on them, and a small
// writer of results-file bytes (CR LF lines, code page 1251 texts given as bytes).

#include "ChartSet.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace vizode::results::testing {

struct ChartSetFixture {
    ChartSetFixture()
    {
        panel.resize(1024, 730);
        // Created in the window's order: chart 3 first, so it starts lowest.
        chart3 = new ChartWidget(&panel);
        chart3->setGeometry(1, 1, 1023, 369);
        chart1 = new ChartWidget(&panel);
        chart1->setGeometry(1, 1, 511, 369);
        chart2 = new ChartWidget(&panel);
        chart2->setGeometry(511, 1, 511, 369);
        set = std::make_unique<ChartSet>(std::array<ChartWidget*, 3>{chart1, chart2, chart3});
    }

    QWidget panel;
    ChartWidget* chart1 = nullptr;
    ChartWidget* chart2 = nullptr;
    ChartWidget* chart3 = nullptr;
    std::unique_ptr<ChartSet> set;
};

struct TaskBlock {
    std::string title;
    std::vector<std::vector<ResponseRecord>> attempts; // up to three
};

inline std::string resultsBytes(const std::string& subject, const std::string& stem,
                                const std::vector<TaskBlock>& tasks)
{
    std::string bytes = subject + "\r\n" + stem + "\r\n" + "header\r\n" + std::to_string(tasks.size()) + "\r\n";
    for (const TaskBlock& task : tasks) {
        bytes += task.title + "\r\n";
        for (int a = 0; a < 3; ++a) {
            const std::size_t count = a < static_cast<int>(task.attempts.size()) ? task.attempts[a].size() : 0;
            bytes += std::to_string(count) + (a < 2 ? " " : "\r\n");
        }
        for (const auto& attempt : task.attempts)
            for (const ResponseRecord& r : attempt)
                bytes += std::to_string(r.ResponseTime) + " " + std::to_string(r.PickedNumber) + " "
                       + std::to_string(r.ErrorFlag) + "\r\n";
    }
    return bytes;
}

// n responses whose times start at base and grow by 100 ms; the picked number is the
// position, and every wrongEvery-th response (if any) is wrong.
inline std::vector<ResponseRecord> responses(int n, int base, int wrongEvery = 0)
{
    std::vector<ResponseRecord> list;
    for (int i = 1; i <= n; ++i) {
        ResponseRecord r;
        r.ResponseTime = base + 100 * (i - 1);
        r.PickedNumber = i;
        r.ErrorFlag = wrongEvery > 0 && i % wrongEvery == 0 ? 1 : 0;
        list.push_back(r);
    }
    return list;
}

} // namespace vizode::results::testing
