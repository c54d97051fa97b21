#pragma once
// The chart set: the three task chart widgets given their design (ChartDesign.h), the
// table that addresses their series, the two operations that fill a task's chart (by
// the rule of ChartFill.h), and the ResultsSink that drives them from the results-file
// reader. It does not place the charts (the main window does) and does not decide the
// command states.

#include "AttemptButtons.h"
#include "ChartDesign.h"
#include "ChartFill.h"
#include "ChartWidget.h"
#include "ResultsReader.h"

#include <QColor>
#include <QString>

#include <array>
#include <memory>

namespace vizode::results {

// The (line series, point series) pair of one attempt of one task.
struct AttemptSeries {
    chart::Series* line = nullptr;
    chart::Series* point = nullptr;
};

// Task x attempt table of series pairs, both indexed from 1 to 3. It is the only way
// the reader and the views address a series.
class AttemptSeriesTable {
public:
    AttemptSeries& at(int t, int a);
    const AttemptSeries& at(int t, int a) const;
    // True when every one of the nine pairs has both series.
    bool complete() const;

private:
    std::array<std::array<AttemptSeries, 3>, 3> m_entries{};
};

using chart::AttemptColour;
using chart::correctResponseColour;
using chart::designFoot;
using chart::designTitle;

// The three charts with their series and attempt buttons. The charts themselves are
// created and placed by the window; ChartSet gives them their design settings.
class ChartSet {
public:
    // charts[0..2] are the charts of tasks 1..3.
    explicit ChartSet(const std::array<chart::ChartWidget*, 3>& charts);

    chart::ChartWidget* chart(int t) const;
    AttemptSeriesTable& table() { return m_table; }
    const AttemptSeriesTable& table() const { return m_table; }
    AttemptButtons& buttons() { return *m_buttons; }

    // PrepareTaskChart in its two halves, as the reader calls them: the six series of
    // task t are emptied before its title line is read, the texts set after it.
    void clearTaskSeries(int t);
    void setTaskTexts(int t, const QString& taskTitle, const QString& subjectLine);
    void PrepareTaskChart(int t, const QString& taskTitle, const QString& subjectLine);

    // Response i of attempt a of task t: a line vertex labelled with the sequence label
    // and a marker (white when correct, the attempt colour when wrong) labelled with the
    // picked number.
    void PlotResponse(int t, int a, int i, const ResponseRecord& record);

private:
    void designChart(int t);

    std::array<chart::ChartWidget*, 3> m_charts;
    AttemptSeriesTable m_table;
    std::unique_ptr<AttemptButtons> m_buttons;
};

// Lines 1 and 2 of the last results file read; empty before the first load.
struct SubjectTexts {
    QString SubjectLine;
    QString FileStem;
};

// Fills the chart set from the reader's callbacks. Texts arrive in code page 1251 and
// are decoded here. Lines 1 and 2 replace the window's SubjectTexts as soon as they
// are read, so a load that fails later still leaves them.
class ChartSetSink : public ResultsSink {
public:
    ChartSetSink(ChartSet& charts, SubjectTexts& texts);

    void subjectRead(const std::string& subjectLine, const std::string& fileStem) override;
    void taskStarted(int t) override;
    void taskTitleRead(int t, const std::string& taskTitle) override;
    void attemptFound(int t, int a) override;
    void responseRead(int t, int a, int i, const ResponseRecord& record) override;

private:
    ChartSet& m_charts;
    SubjectTexts& m_texts;
};

} // namespace vizode::results
