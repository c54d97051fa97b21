// Repainting a chart of three attempts of 255 responses each (the longest a task can
// run), with the marks of one attempt shown: an unchanged chart reuses its geometry,
// a changed one recomputes it first.
#include "ChartLayout.h"
#include "ChartWidget.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using namespace vizode::chart;

namespace {

// Filled once in its constructor and never shown on a screen; points keeps the point series so
// that a benchmark can relabel them afterwards.
struct FullChart {
    ChartWidget chart;
    Series* points[3] = {};

    explicit FullChart(QSize size)
    {
        chart.resize(size);
        chart.setTitle({QStringLiteral("Задание 3: Т3=120 Nп=3 Ош.Цв.=2 Ош.Посл.=1")});
        chart.setFoot({QStringLiteral("Иванов И.И. 12.03.2004")});
        const QColor colours[3] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 255)};
        Series* lines[3];
        for (int a = 0; a < 3; ++a)
            lines[a] = chart.addSeries(SeriesKind::Line, QStringLiteral("line"), colours[a]);
        for (int a = 0; a < 3; ++a)
            points[a] = chart.addSeries(SeriesKind::Point, QStringLiteral("points"), colours[a]);
        for (int a = 0; a < 3; ++a) {
            for (int i = 0; i < 255; ++i) {
                // Values run from 700 to 700 + 37 * 59 = 2883 and repeat every 60 responses; a *
                // 17 shifts the pattern, so the three attempts do not coincide.
                const double y = 700 + 37 * ((i * 11 + a * 17) % 60);
                // Odd responses count up from 1, even ones from -25: i = 0, 1, 2, 3 give -25, 1,
                // -24, 2.
                lines[a]->add(y, QString::number(i % 2 ? i / 2 + 1 : i / 2 - 25));
                // The index returned here addresses the same point in setLabel below. Points 0, 7,
                // 14 and so on take the series colour, the others are white.
                const int index = points[a]->add(y, QString(), i % 7 ? QColor(Qt::white) : colours[a]);
                points[a]->setLabel(index, QString::number(i % 49));
            }
        }
        points[0]->setMarksVisible(true);
    }
};

void BM_RepaintUnchanged(benchmark::State& state)
{
    FullChart full(QSize(static_cast<int>(state.range(0)), 369));
    // Made outside the loop, so its allocation is not timed.
    QImage image(full.chart.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        full.chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintUnchanged)->Arg(511)->Arg(1023)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterRelabel(benchmark::State& state)
{
    FullChart full(QSize(static_cast<int>(state.range(0)), 369));
    QImage image(full.chart.size(), QImage::Format_RGB32);
    int n = 0;
    for (auto _ : state) {
        // n % 255 stays within the points: n = 255 returns to point 0 with the label 255 % 49 =
        // 10.
        full.points[1]->setLabel(n % 255, QString::number(n % 49));
        ++n;
        full.chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintAfterRelabel)->Arg(511)->Arg(1023)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& state)
{
    // The layout computed anew each time, as after any change of the content.
    FullChart full(QSize(1023, 369));
    const ChartPainter painter;
    for (auto _ : state)
        benchmark::DoNotOptimize(painter.layout(full.chart.content(), full.chart.size()));
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
