/*
 * Links the three chart widgets to the callbacks of a results reader. The ChartSet constructor
 * gives each chart its designed content, records its series in the table and then puts the attempt
 * buttons on the charts. During a load ChartSetSink passes each callback on to the ChartSet, which
 * edits a chart through changeContent. The subject line kept by subjectRead becomes the foot of
 * each chart in taskTitleRead, so it has to arrive first.
 */
#include "ChartSet.h"

#include <QWidget>

#include <stdexcept>

namespace vizode::results {

namespace {

void checkIndex(int value, const char* what)
{
    if (value < 1 || value > 3)
        throw std::out_of_range(what);
}

QString fromCp1251(const std::string& bytes)
{
    // fromStdString reads UTF-8, so the decoded bytes have to be in that encoding.
    return QString::fromStdString(decodeCp1251(bytes));
}

} // namespace

AttemptSeries& AttemptSeriesTable::at(int t, int a)
{
    checkIndex(t, "task index");
    checkIndex(a, "attempt index");
    return m_entries[t - 1][a - 1];
}

const AttemptSeries& AttemptSeriesTable::at(int t, int a) const
{
    checkIndex(t, "task index");
    checkIndex(a, "attempt index");
    return m_entries[t - 1][a - 1];
}

// Entries start as null pairs, so this is false until designChart has run for all three tasks.
bool AttemptSeriesTable::complete() const
{
    for (const auto& row : m_entries)
        for (const AttemptSeries& pair : row)
            if (!pair.line || !pair.point)
                return false;
    return true;
}

ChartSet::ChartSet(const std::array<chart::ChartWidget*, 3>& charts)
    : m_charts(charts)
{
    for (int t = 1; t <= 3; ++t)
        designChart(t);
    // No owner is passed, so the unique_ptr alone owns the helper, while the buttons themselves
    // belong to the charts.
    m_buttons = std::make_unique<AttemptButtons>(
        std::array<QWidget*, 3>{m_charts[0], m_charts[1], m_charts[2]});
}

chart::ChartWidget* ChartSet::chart(int t) const
{
    checkIndex(t, "task index");
    return m_charts[t - 1];
}

void ChartSet::designChart(int t)
{
    chart::ChartWidget* chart = m_charts[t - 1];
    // The content goes in before the series are fetched, because the table has to point at the
    // series of the designed chart.
    chart->setContent(chart::designContent(t));
    for (int a = 1; a <= 3; ++a) {
        m_table.at(t, a).line = chart->series(chart::lineSeriesIndex(a));
        m_table.at(t, a).point = chart->series(chart::pointSeriesIndex(a));
    }
}

void ChartSet::clearTaskSeries(int t)
{
    chart(t)->changeContent([](chart::ChartContent& content) { clearTaskContent(content); });
}

void ChartSet::setTaskTexts(int t, const QString& taskTitle, const QString& subjectLine)
{
    // The results:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    chart(t)->changeContent(
        [&](chart::ChartContent& content) { results::setTaskTexts(content, taskTitle, subjectLine); });
}

void ChartSet::PrepareTaskChart(int t, const QString& taskTitle, const QString& subjectLine)
{
    clearTaskSeries(t);
    setTaskTexts(t, taskTitle, subjectLine);
}

void ChartSet::PlotResponse(int t, int a, int i, const ResponseRecord& record)
{
    chart(t)->changeContent([&](chart::ChartContent& content) { plotResponse(content, t, a, i, record); });
}

// Both arguments are kept as references and must outlive the sink.
ChartSetSink::ChartSetSink(ChartSet& charts, SubjectTexts& texts)
    : m_charts(charts)
    , m_texts(texts)
{
}

void ChartSetSink::subjectRead(const std::string& subjectLine, const std::string& fileStem)
{
    m_texts.SubjectLine = fromCp1251(subjectLine);
    m_texts.FileStem = fromCp1251(fileStem);
}

void ChartSetSink::taskStarted(int t)
{
    // Only the series are emptied here; the previous title and foot stay until taskTitleRead.
    m_charts.clearTaskSeries(t);
}

void ChartSetSink::taskTitleRead(int t, const std::string& taskTitle)
{
    m_charts.setTaskTexts(t, fromCp1251(taskTitle), m_texts.SubjectLine);
}

void ChartSetSink::attemptFound(int t, int a)
{
    m_charts.buttons().enable(t, a);
}

void ChartSetSink::responseRead(int t, int a, int i, const ResponseRecord& record)
{
    m_charts.PlotResponse(t, a, i, record);
}

} // namespace vizode::results
