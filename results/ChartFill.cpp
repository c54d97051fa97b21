/*
 * Turns response records into the line and point series of a chart's content, one pair for each
 * attempt. fillTaskContent does a whole task in order: empty the series, set the texts, plot the
 * responses. The steps can also be called singly when records arrive one by one; plotResponse only
 * appends, so the series must be emptied first or the old points stay.
 */
#include "ChartFill.h"

#include "ChartDesign.h"

#include <stdexcept>

namespace vizode::results {

void clearTaskContent(chart::ChartContent& content)
{
    // Series are emptied but not removed, so their indices stay valid; at() throws if the content
    // lacks one.
    for (int a = 1; a <= 3; ++a)
        content.series.at(static_cast<std::size_t>(chart::lineSeriesIndex(a))).clear();
    for (int a = 1; a <= 3; ++a)
        content.series.at(static_cast<std::size_t>(chart::pointSeriesIndex(a))).clear();
}

void setTaskTexts(chart::ChartContent& content, const QString& taskTitle, const QString& subjectLine)
{
    content.title = QStringList{taskTitle};
    content.foot = QStringList{subjectLine};
    content.bottomIncrement = 1;
}

void plotResponse(chart::ChartContent& content, int t, int a, int i, const ResponseRecord& record)
{
    // Checked before anything is added, so a bad attempt leaves both series unchanged.
    if (a < 1 || a > 3)
        throw std::out_of_range("attempt index");
    const QString sequenceText = QString::number(SequenceLabel(t, i));
    const QColor marker = record.ErrorFlag != 0 ? chart::AttemptColour(a) : chart::correctResponseColour();
    chart::SeriesData& line = content.series.at(static_cast<std::size_t>(chart::lineSeriesIndex(a)));
    chart::SeriesData& point = content.series.at(static_cast<std::size_t>(chart::pointSeriesIndex(a)));
    line.add(record.ResponseTime, sequenceText);
    // The marker first carries the sequence label like its line vertex; its mark then
    // shows the picked number instead.
    const int index = point.add(record.ResponseTime, sequenceText, marker);
    point.points[static_cast<std::size_t>(index)].label = QString::number(record.PickedNumber);
}

void fillTaskContent(chart::ChartContent& content, int t, const QString& taskTitle, const QString& subjectLine,
                     const std::array<std::vector<ResponseRecord>, 3>& attempts)
{
    clearTaskContent(content);
    setTaskTexts(content, taskTitle, subjectLine);
    for (int a = 1; a <= 3; ++a) {
        // Counting restarts for each attempt and ++i makes the first response 1; an attempt
        // without records leaves its series empty.
        int i = 0;
        for (const ResponseRecord& record : attempts[static_cast<std::size_t>(a - 1)])
            plotResponse(content, t, a, ++i, record);
    }
}

} // namespace vizode::results
