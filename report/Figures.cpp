/*
 * Turns a results file into an Examination and an Examination into figures. The reader pushes what
 * it finds into an ExaminationSink, which decodes the texts from CP1251 and files titles and
 * responses under the task started last, so taskStarted has to come before them.
 * examinationFigures then passes the stored responses to computeFigures, attempt by attempt and
 * once more for the task as a whole.
 */
#include "Figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vizode::report {

// Holds a reference to the caller's Examination, which must outlive the sink.
ExaminationSink::ExaminationSink(Examination& examination)
    : m_examination(examination)
{
}

void ExaminationSink::subjectRead(const std::string& subjectLine, const std::string& fileStem)
{
    m_examination.subjectLine = results::decodeCp1251(subjectLine);
    m_examination.fileStem = results::decodeCp1251(fileStem);
}

void ExaminationSink::taskStarted(int t)
{
    // Tasks arrive as 1 to TaskCount, each once.
    TaskResponses task;
    task.task = t;
    m_examination.tasks.push_back(std::move(task));
}

void ExaminationSink::taskTitleRead(int, const std::string& taskTitle)
{
    m_examination.tasks.back().title = results::decodeCp1251(taskTitle);
}

// Nothing to store: the three lists exist from the start, so an attempt without responses simply
// stays empty.
void ExaminationSink::attemptFound(int, int) {}

void ExaminationSink::responseRead(int, int a, int, const ResponseRecord& record)
{
    // Attempts count from 1 and the array from 0; a must be 1 to 3, as the index is not checked.
    m_examination.tasks.back().attempts[static_cast<std::size_t>(a - 1)].push_back(record);
}

BothSinks::BothSinks(results::ResultsSink& first, results::ResultsSink& second)
    : m_first(first)
    , m_second(second)
{
}

// The first sink is served before the second; if it throws, the second does not get that item.
void BothSinks::subjectRead(const std::string& subjectLine, const std::string& fileStem)
{
    m_first.subjectRead(subjectLine, fileStem);
    m_second.subjectRead(subjectLine, fileStem);
}

void BothSinks::taskStarted(int t)
{
    m_first.taskStarted(t);
    m_second.taskStarted(t);
}

void BothSinks::taskTitleRead(int t, const std::string& taskTitle)
{
    m_first.taskTitleRead(t, taskTitle);
    m_second.taskTitleRead(t, taskTitle);
}

void BothSinks::attemptFound(int t, int a)
{
    m_first.attemptFound(t, a);
    m_second.attemptFound(t, a);
}

void BothSinks::responseRead(int t, int a, int i, const ResponseRecord& record)
{
    m_first.responseRead(t, a, i, record);
    m_second.responseRead(t, a, i, record);
}

// Forwarded as well, because otherwise the base class's version would run here and neither sink
// would hear of the record.
void BothSinks::recordPastEnd(int t, int a, int i)
{
    m_first.recordPastEnd(t, a, i);
    m_second.recordPastEnd(t, a, i);
}

std::optional<Figures> computeFigures(const std::vector<ResponseRecord>& responses)
{
    if (responses.empty())
        return std::nullopt;
    Figures f;
    f.responses = static_cast<int>(responses.size());
    std::vector<int32_t> times;
    times.reserve(responses.size());
    for (const ResponseRecord& r : responses) {
        if (r.ErrorFlag != 0)
            ++f.wrongResponses;
        // 64 bits: 255 responses of the largest 32-bit time cannot overflow.
        f.totalTime += r.ResponseTime;
        times.push_back(r.ResponseTime);
    }
    // Once sorted, the extremes and the median can be read by position.
    std::sort(times.begin(), times.end());
    f.fastest = times.front();
    f.slowest = times.back();
    const std::size_t n = times.size();
    f.mean = static_cast<double>(f.totalTime) / static_cast<double>(n);
    // With 5 times the median is element 2; with 4 it is the mean of elements 1 and 2, added as
    // doubles so that two large 32-bit times cannot overflow.
    f.median = n % 2 != 0 ? times[n / 2]
                          : (static_cast<double>(times[n / 2 - 1]) + static_cast<double>(times[n / 2])) / 2.0;
    // One response would make the divisor n - 1 zero. Times 1000, 1200 and 1400 give mean 1200,
    // squares 80000, deviation 200 and a coefficient of about 16.7.
    if (n >= 2) {
        double squares = 0;
        for (int32_t t : times) {
            const double d = static_cast<double>(t) - f.mean;
            squares += d * d;
        }
        f.standardDeviation = std::sqrt(squares / static_cast<double>(n - 1));
        if (f.mean != 0)
            f.coefficientOfVariation = *f.standardDeviation / std::fabs(f.mean) * 100.0;
    }
    return f;
}

Examination readExamination(const std::string& path)
{
    Examination examination;
    ExaminationSink sink(examination);
    results::readResultsFile(path, sink);
    return examination;
}

Examination examinationFromData(std::string_view bytes)
{
    Examination examination;
    ExaminationSink sink(examination);
    results::readResultsData(bytes, sink);
    return examination;
}

std::vector<TaskFigures> examinationFigures(const Examination& examination)
{
    std::vector<TaskFigures> result;
    result.reserve(examination.tasks.size());
    for (const TaskResponses& task : examination.tasks) {
        TaskFigures figures;
        figures.task = task.task;
        figures.title = task.title;
        std::vector<ResponseRecord> all;
        for (int a = 1; a <= 3; ++a) {
            const auto& responses = task.attempts[static_cast<std::size_t>(a - 1)];
            if (auto f = computeFigures(responses))
                figures.attempts.push_back({a, *f});
            all.insert(all.end(), responses.begin(), responses.end());
        }
        // Computed from the pooled responses, since a median or deviation cannot be had from those
        // of the attempts.
        figures.overall = computeFigures(all);
        result.push_back(std::move(figures));
    }
    return result;
}

// With one decimal, -0.04 becomes "0.0" while -0.06 stays "-0.1".
std::string formatNumber(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s(text);
    // A value that rounds to zero from below prints as "-0.0".
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

} // namespace vizode::report
