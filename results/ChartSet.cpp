#include "ChartSet.h"

#include <QFont>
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
    return QString::fromStdString(decodeCp1251(bytes));
}

// Bottom-axis labels are thinned on charts 1 and 3; chart 2 draws every label, even
// where neighbours overlap.
int labelSeparation(int t)
{
    return t == 2 ? 0 : 10;
}

// Margins in per cent: the narrow charts keep a wide right margin for the attempt
// buttons; the wide chart needs less of its width for them.
chart::ChartMargins margins(int t)
{
    if (t == 3)
        return {2, 5, 4, 4};
    return {3, 10, 4, 4};
}

QColor markBoxColour(int t)
{
    return t == 2 ? QColor(255, 255, 0) : QColor(255, 255, 128);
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

bool AttemptSeriesTable::complete() const
{
    for (const auto& row : m_entries)
        for (const AttemptSeries& pair : row)
            if (!pair.line || !pair.point)
                return false;
    return true;
}

int SequenceLabel(int t, int i)
{
    switch (t) {
    case 1:
        return i;
    case 2:
        // The red numbers are counted down from 25 and shown negative; the rule goes
        // on past 25 responses (26 gives 0, 27 gives 1).
        return i - 26;
    case 3:
        // Red and black alternate: odd steps are red numbers from 25 down, even steps
        // black numbers from 1 up.
        return i % 2 != 0 ? (i + 1) / 2 - 26 : i / 2;
    default:
        throw std::out_of_range("task index");
    }
}

QColor AttemptColour(int a)
{
    switch (a) {
    case 1:
        return QColor(0, 0, 255);
    case 2:
        return QColor(255, 0, 0);
    case 3:
        return QColor(255, 0, 255);
    default:
        throw std::out_of_range("attempt index");
    }
}

QColor correctResponseColour()
{
    return QColor(255, 255, 255);
}

QStringList designTitle(int t)
{
    switch (t) {
    case 1:
        return {QStringLiteral("Задание 1: Т1=47 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.958 SD= 0.887 V= 45")};
    case 2:
        return {QStringLiteral("Задание 2: Т2=37 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.484 SD= 0.541 V= 36")};
    default:
        return {QStringLiteral("TChart")};
    }
}

QStringList designFoot(int t)
{
    if (t == 3)
        return {QStringLiteral("Время ответа, мсек.")};
    return {QStringLiteral("Испытуемый 0000: Образец О.О., 01.09.2003 10:00")};
}

ChartSet::ChartSet(const std::array<chart::ChartWidget*, 3>& charts)
    : m_charts(charts)
{
    for (int t = 1; t <= 3; ++t)
        designChart(t);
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
    chart->setTitle(designTitle(t));
    chart->setFoot(designFoot(t));
    chart->setTitleColour(QColor(0, 0, 255));
    chart->setLeftAxisTitle(QStringLiteral("Время ответа, мсек."));
    chart->setBottomAxisTitle(QStringLiteral("Заданная последовательность чисел"));
    chart->setLabelSeparation(labelSeparation(t));
    chart->setMargins(margins(t));
    chart->setMarkBoxColour(markBoxColour(t));

    // Series order decides drawing order and the bottom-axis labels: the line series
    // come first so that the axis shows the sequence labels, not the picked numbers.
    for (int a = 1; a <= 3; ++a)
        m_table.at(t, a).line = chart->addSeries(chart::SeriesKind::Line,
                                                 QStringLiteral("Попытка %1").arg(a), AttemptColour(a));
    for (int a = 1; a <= 3; ++a) {
        chart::Series* point = chart->addSeries(chart::SeriesKind::Point,
                                         QStringLiteral("Попытка%1т").arg(a), AttemptColour(a));
        point->setMarksVisible(false);
        m_table.at(t, a).point = point;
    }
}

void ChartSet::clearTaskSeries(int t)
{
    for (int a = 1; a <= 3; ++a)
        m_table.at(t, a).line->clear();
    for (int a = 1; a <= 3; ++a)
        m_table.at(t, a).point->clear();
}

void ChartSet::setTaskTexts(int t, const QString& taskTitle, const QString& subjectLine)
{
    chart::ChartWidget* target = chart(t);
    target->setTitle({taskTitle});
    target->setFoot({subjectLine});
    target->setBottomAxisIncrement(1);
}

void ChartSet::PrepareTaskChart(int t, const QString& taskTitle, const QString& subjectLine)
{
    clearTaskSeries(t);
    setTaskTexts(t, taskTitle, subjectLine);
}

void ChartSet::PlotResponse(int t, int a, int i, const ResponseRecord& record)
{
    const AttemptSeries& pair = m_table.at(t, a);
    const QString sequenceText = QString::number(SequenceLabel(t, i));
    pair.line->add(record.ResponseTime, sequenceText);
    const QColor marker = record.ErrorFlag != 0 ? AttemptColour(a) : correctResponseColour();
    // The marker first carries the sequence label like its line vertex; its mark then
    // shows the picked number instead.
    const int index = pair.point->add(record.ResponseTime, sequenceText, marker);
    pair.point->setLabel(index, QString::number(record.PickedNumber));
}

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
