#pragma once
// The two chart pictures of a results file, drawn off the screen exactly as the window's
// Save > Chart [1-2] and Save > Chart [3] copy them from the screen right after that file
// has been opened: the charts with their design settings, filled the way the window
// fills them, on the work panel's background, with the attempt buttons (enabled where
// the attempt has responses) as the window shows them.
//
// The sizes and places of the charts, their design and the way a file fills them are the
// window's own (chart::ChartDesign, results::ChartFill). ChartStage is made once on the
// main thread: it holds the charts' design content, the work panel's colour and the
// pictures of the attempt buttons, which only widgets can draw. Everything else here is
// plain painting onto QImage and runs on any thread.

#include "ChartPainter.h"
#include "Figures.h"

#include <QColor>
#include <QImage>

#include <array>

namespace vizode::batch {

class ChartStage {
public:
    // Needs a QApplication; call on the main thread.
    ChartStage();

    const chart::ChartContent& designContent(int t) const { return m_design[t - 1]; }
    QColor panelColour() const { return m_panelColour; }
    // The button of task t, attempt a, up, enabled or not; transparent where the button
    // draws nothing.
    const QImage& buttonPicture(int t, int a, bool enabled) const;

private:
    std::array<chart::ChartContent, 3> m_design;
    QColor m_panelColour;
    std::array<std::array<std::array<QImage, 2>, 3>, 3> m_buttons;
};

// The content of the three charts after the window has opened examination in a fresh
// start: the design content, then each task of the file filled as the window fills it.
std::array<chart::ChartContent, 3> chartContents(const report::Examination& examination, const ChartStage& stage);

// Whether attempt a of task t has responses in the file, i.e. its button is enabled.
bool attemptEnabled(const report::Examination& examination, int t, int a);

// The capture of charts 1 and 2 from the work panel's origin: both side by side, with
// chart 3 showing right of chart 2.
QImage charts12Picture(const std::array<chart::ChartContent, 3>& charts, const report::Examination& examination,
                       const ChartStage& stage);
// The task 3 chart's client area.
QImage chart3Picture(const std::array<chart::ChartContent, 3>& charts, const report::Examination& examination,
                     const ChartStage& stage);

} // namespace vizode::batch
