/*
 * Draws the charts of an examination into images without showing a window. A ChartStage is built
 * first and keeps what the real widgets supply: the design contents, the button pictures and the
 * panel colour. chartContents then lays the examination's records over copies of that design, and
 * the two picture functions paint the result. They read the button states from the examination
 * again, so it must be the one the contents were made from. Tasks and attempts count from 1, the
 * arrays from 0.
 */
#include "BatchPictures.h"

#include "AttemptButtons.h"
#include "ChartExport.h"
#include "ChartSet.h"
#include "ChartWidget.h"

#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace vizode::batch {

namespace {

// The places of the window's work panel: charts 1 and 2 at (1, 1) and (511, 1), each
// 511 x 369, above chart 3 at (1, 1), 1023 x 369.
constexpr QSize NarrowChart(511, 369);
constexpr QSize WideChart(1023, 369);

} // namespace

// Needs a running QApplication, since it creates widgets. Panel, charts and chart set last only
// for this constructor; what is needed later is taken from them into members.
ChartStage::ChartStage()
{
    // The window's own chart set on a hidden panel: design settings and buttons come
    // from the same code as on the screen.
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.resize(1024, 730);
    std::array<chart::ChartWidget*, 3> charts{};
    for (int t = 1; t <= 3; ++t)
        charts[t - 1] = new chart::ChartWidget(&panel);
    charts[0]->setGeometry(QRect(QPoint(1, 1), NarrowChart));
    charts[1]->setGeometry(QRect(QPoint(511, 1), NarrowChart));
    charts[2]->setGeometry(QRect(QPoint(1, 1), WideChart));
    results::ChartSet set(charts);
    m_panelColour = panel.palette().color(panel.backgroundRole());

    for (int t = 1; t <= 3; ++t) {
        // Read once the chart set exists and before any records are added, so this is the state a
        // chart without results keeps.
        m_design[t - 1] = charts[t - 1]->content();
        for (int a = 1; a <= 3; ++a) {
            QToolButton* button = set.buttons().button(t, a);
            // Both states are rendered in advance, because which one applies depends on the
            // examination drawn later.
            for (bool enabled : {false, true}) {
                button->setEnabled(enabled);
                QImage picture(button->size(), QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels; cleared ones stay transparent wherever the
                // button paints nothing, and the chart shows through.
                picture.fill(Qt::transparent);
                // Only what the button paints itself: on the screen the chart lies under it.
                button->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                // Attempt 3 of task 2, enabled, goes to [1][2][1].
                m_buttons[t - 1][a - 1][enabled ? 1 : 0] = picture;
            }
        }
    }
}

// t and a must be 1 to 3, as nothing checks them. The reference is valid only as long as the
// stage.
const QImage& ChartStage::buttonPicture(int t, int a, bool enabled) const
{
    return m_buttons[t - 1][a - 1][enabled ? 1 : 0];
}

// An attempt counts as enabled once it has at least one record; a task absent from the examination
// gives false.
bool attemptEnabled(const report::Examination& examination, int t, int a)
{
    for (const report::TaskResponses& task : examination.tasks)
        if (task.task == t && !task.attempts[static_cast<std::size_t>(a - 1)].empty())
            return true;
    return false;
}

// Tasks the examination lacks keep their design content. Those present need a number from 1 to 3
// and a design with at least six series.
std::array<chart::ChartContent, 3> chartContents(const report::Examination& examination, const ChartStage& stage)
{
    std::array<chart::ChartContent, 3> charts{stage.designContent(1), stage.designContent(2),
                                              stage.designContent(3)};
    const QString subjectLine = QString::fromStdString(examination.subjectLine);
    for (const report::TaskResponses& task : examination.tasks) {
        const int t = task.task;
        chart::ChartContent& chart = charts[static_cast<std::size_t>(t - 1)];
        // The design order of the series: the line series of attempts 1 to 3, then
        // their point series.
        for (chart::SeriesData& series : chart.series)
            series.clear();
        chart.title = QStringList{QString::fromStdString(task.title)};
        chart.foot = QStringList{subjectLine};
        chart.bottomIncrement = 1;
        for (int a = 1; a <= 3; ++a) {
            chart::SeriesData& line = chart.series[static_cast<std::size_t>(a - 1)];
            // Attempt 2 fills series 1 with its line and series 4 with its points.
            chart::SeriesData& point = chart.series[static_cast<std::size_t>(a + 2)];
            // Restarts for each attempt, so the first record of every attempt is labelled as
            // position 1 of its task.
            int i = 0;
            for (const report::ResponseRecord& record : task.attempts[static_cast<std::size_t>(a - 1)]) {
                ++i;
                const QString sequenceText = QString::number(results::SequenceLabel(t, i));
                line.add(record.ResponseTime, sequenceText);
                // A wrong response takes the colour of its attempt, a correct one the colour
                // shared by all attempts.
                const QColor marker =
                    record.ErrorFlag != 0 ? results::AttemptColour(a) : results::correctResponseColour();
                const int index = point.add(record.ResponseTime, sequenceText, marker);
                point.points[static_cast<std::size_t>(index)].label = QString::number(record.PickedNumber);
            }
        }
    }
    return charts;
}

namespace {

// Moves the origin to the chart's corner, so the button places, which are relative to the chart,
// hold wherever it stands. The clip keeps it off its neighbours, and restore undoes both for the
// next chart.
void paintChartWithButtons(QPainter& painter, const chart::ChartContent& content, QPoint at, QSize size, int t,
                           const report::Examination& examination, const ChartStage& stage)
{
    painter.save();
    painter.translate(at);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    chart::paintChart(painter, content, size);
    for (int a = 1; a <= 3; ++a)
        painter.drawImage(QPoint(results::AttemptButtons::buttonLeft(t), results::AttemptButtons::buttonTop(a)),
                          stage.buttonPicture(t, a, attemptEnabled(examination, t, a)));
    painter.restore();
}

} // namespace

QImage charts12Picture(const std::array<chart::ChartContent, 3>& charts, const report::Examination& examination,
                       const ChartStage& stage)
{
    QImage picture(exporting::Charts12CaptureSize, QImage::Format_RGB32);
    picture.fill(stage.panelColour());
    QPainter painter(&picture);
    // Chart 3 lies lowest, under the two others, and shows only in the column right of
    // chart 2; chart 2 lies above chart 1 and covers its last column.
    paintChartWithButtons(painter, charts[2], QPoint(1, 1), WideChart, 3, examination, stage);
    // Chart 1 spans columns 1 to 511 and chart 2 columns 511 to 1021, so they share column 511,
    // and chart 3, reaching 1023, stays visible from 1022 on. Another painting order would change
    // both places.
    paintChartWithButtons(painter, charts[0], QPoint(1, 1), NarrowChart, 1, examination, stage);
    paintChartWithButtons(painter, charts[1], QPoint(511, 1), NarrowChart, 2, examination, stage);
    return picture;
}

QImage chart3Picture(const std::array<chart::ChartContent, 3>& charts, const report::Examination& examination,
                     const ChartStage& stage)
{
    QImage picture(WideChart, QImage::Format_RGB32);
    QPainter painter(&picture);
    // Drawn at the origin because this picture is exactly as large as the chart, with no panel
    // around it.
    paintChartWithButtons(painter, charts[2], QPoint(0, 0), WideChart, 3, examination, stage);
    return picture;
}

} // namespace vizode::batch
