#pragma once
// How an examination fills the chart of a task: the series emptied, the title, foot and
// bottom-axis increment set, and every response plotted as a line vertex labelled with
// its place in the given sequence and a marker labelled with the number picked. The
// window's chart set and the off-screen charts of vizode-batch both fill through these
// functions. No widget.

#include "ChartPainter.h"
#include "ResultsReader.h"

#include <QString>

#include <array>
#include <vector>

namespace vizode::results {

// content is a chart as designed (chart::designContent): six series in design order.
void clearTaskContent(chart::ChartContent& content);
void setTaskTexts(chart::ChartContent& content, const QString& taskTitle, const QString& subjectLine);
// Response i of attempt a of task t: a line vertex labelled with the sequence label and a
// marker (white when correct, the attempt colour when wrong) labelled with the picked
// number.
void plotResponse(chart::ChartContent& content, int t, int a, int i, const ResponseRecord& record);

// The whole task at once: emptied, texts set, then attempts[a - 1] plotted for a = 1..3.
void fillTaskContent(chart::ChartContent& content, int t, const QString& taskTitle, const QString& subjectLine,
                     const std::array<std::vector<ResponseRecord>, 3>& attempts);

} // namespace vizode::results
