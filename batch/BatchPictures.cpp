/*
 * Draws the chart pictures of an examination without showing a window. A ChartStage is built first
 * and holds what needs widgets: the design content of the three charts, the panel colour and a
 * picture of each attempt button in both states. chartContents then fills copies of the design
 * with the examination's data, and the two picture functions paint those contents and lay the
 * stored button pictures over them. Pass the same examination to chartContents and to the picture
 * functions, since the button states are worked out from it again.
 */
#include "BatchPictures.h"

#include "AttemptButtons.h"
#include "ChartDesign.h"
#include "ChartExport.h"
#include "ChartFill.h"
#include "ChartSet.h"
#include "ChartWidget.h"

#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace vizode::batch {

// The panel, charts and buttons live only as long as this constructor; what is needed later is
// copied into members.
ChartStage::ChartStage()
{
    // The window's own chart set on a hidden panel: the buttons come from the same code
    // as on the screen.
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.resize(chart::WorkPanelSize);
    std::array<chart::ChartWidget*, 3> charts{};
    for (int t = 1; t <= 3; ++t) {
        charts[t - 1] = new chart::ChartWidget(&panel);
        charts[t - 1]->setGeometry(chart::chartPlace(t));
    }
    results::ChartSet set(charts);
    m_panelColour = panel.palette().color(panel.backgroundRole());

    for (int t = 1; t <= 3; ++t) {
        m_design[t - 1] = chart::designContent(t);
        for (int a = 1; a <= 3; ++a) {
            QToolButton* button = set.buttons().button(t, a);
            for (bool enabled : {false, true}) {
                button->setEnabled(enabled);
                QImage picture(button->size(), QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, and the button is rendered without its
                // background, so whatever it leaves unpainted must already be transparent.
                picture.fill(Qt::transparent);
                // Only what the button paints itself: on the screen the chart lies under it.
                button->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                // Tasks and attempts count from 1, the array from 0: task 2, attempt 3, enabled is
                // stored at [1][2][1].
                m_buttons[t - 1][a - 1][enabled ? 1 : 0] = picture;
            }
        }
    }
}

// t and a must be 1 to 3, as nothing checks them; the reference is valid while the stage lives.
const QImage& ChartStage::buttonPicture(int t, int a, bool enabled) const
{
    return m_buttons[t - 1][a - 1][enabled ? 1 : 0];
}

// An attempt without responses and a task the examination does not hold both give false.
bool attemptEnabled(const report::Examination& examination, int t, int a)
{
    for (const report::TaskResponses& task : examination.tasks)
        if (task.task == t && !task.attempts[static_cast<std::size_t>(a - 1)].empty())
            return true;
    return false;
}

std::array<chart::ChartContent, 3> chartContents(const report::Examination& examination, const ChartStage& stage)
{
    // A task missing from the examination keeps its design content.
    std::array<chart::ChartContent, 3> charts{stage.designContent(1), stage.designContent(2),
                                              stage.designContent(3)};
    const QString subjectLine = QString::fromStdString(examination.subjectLine);
    for (const report::TaskResponses& task : examination.tasks)
        results::fillTaskContent(charts[static_cast<std::size_t>(task.task - 1)], task.task,
                                 QString::fromStdString(task.title), subjectLine, task.attempts);
    return charts;
}

namespace {

// Chart t with its buttons, its top-left corner at `at`.
void paintChartWithButtons(QPainter& painter, const chart::ChartContent& content, QPoint at, int t,
                           const report::Examination& examination, const ChartStage& stage)
{
    const QSize size = chart::chartPlace(t).size();
    painter.save();
    painter.translate(at);
    // Set after the translation, so the clip is in the chart's own coordinates, as are the button
    // positions below.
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
    for (const int t : {3, 1, 2})
        paintChartWithButtons(painter, charts[static_cast<std::size_t>(t - 1)], chart::chartPlace(t).topLeft(), t,
                              examination, stage);
    return picture;
}

QImage chart3Picture(const std::array<chart::ChartContent, 3>& charts, const report::Examination& examination,
                     const ChartStage& stage)
{
    QImage picture(chart::chartPlace(3).size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    // Painted at the origin instead of its place on the panel, because this picture is only as
    // large as the chart.
    paintChartWithButtons(painter, charts[2], QPoint(0, 0), 3, examination, stage);
    return picture;
}

} // namespace vizode::batch
