#pragma once
// The figures of one examination: per task and attempt, and per task over all its
// attempts, the number of responses and of wrong ones, the total, mean, median and
// sample standard deviation of the response times, their coefficient of variation and
// the fastest and slowest response. Times are milliseconds as the results file gives
// them. Standard library only: it reads through the results-file reader and knows no
// chart, no window and no Qt.
//
// An attempt without responses has no figures at all (it is absent, not a row of
// zeros); a task whose attempts are all empty has no overall figures either.

#include "ResultsReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vizode::report {

using results::ResponseRecord;

struct Figures {
    int responses = 0;
    int wrongResponses = 0; // error flag not 0
    int64_t totalTime = 0;
    double mean = 0;
    double median = 0;
    // Sample standard deviation (n - 1 in the denominator): none for one response.
    std::optional<double> standardDeviation;
    // Standard deviation in per cent of the mean: none without a deviation or when the
    // mean is 0.
    std::optional<double> coefficientOfVariation;
    int32_t fastest = 0;
    int32_t slowest = 0;
};

// The figures of a set of responses; none for an empty set.
std::optional<Figures> computeFigures(const std::vector<ResponseRecord>& responses);

// One task as the file gives it: its title line and the responses of its three attempts.
struct TaskResponses {
    int task = 0; // 1 to 3
    std::string title; // UTF-8
    std::array<std::vector<ResponseRecord>, 3> attempts;
};

// One results file as read: lines 1 and 2 and the tasks in file order. Texts are UTF-8.
struct Examination {
    std::string subjectLine;
    std::string fileStem;
    std::vector<TaskResponses> tasks;
};

// Collects what the reader delivers into an Examination, in file order.
class ExaminationSink final : public results::ResultsSink {
public:
    explicit ExaminationSink(Examination& examination);
    void subjectRead(const std::string& subjectLine, const std::string& fileStem) override;
    void taskStarted(int t) override;
    void taskTitleRead(int t, const std::string& taskTitle) override;
    void attemptFound(int t, int a) override;
    void responseRead(int t, int a, int i, const ResponseRecord& record) override;

private:
    Examination& m_examination;
};

// Hands everything the reader delivers to two sinks, first to first.
class BothSinks final : public results::ResultsSink {
public:
    BothSinks(results::ResultsSink& first, results::ResultsSink& second);
    void subjectRead(const std::string& subjectLine, const std::string& fileStem) override;
    void taskStarted(int t) override;
    void taskTitleRead(int t, const std::string& taskTitle) override;
    void attemptFound(int t, int a) override;
    void responseRead(int t, int a, int i, const ResponseRecord& record) override;
    void recordPastEnd(int t, int a, int i) override;

private:
    results::ResultsSink& m_first;
    results::ResultsSink& m_second;
};

// Reads a results file (a UTF-8 path). Throws what the reader throws (InOutError,
// ResultsFormatError) with the same messages the window shows.
Examination readExamination(const std::string& path);
Examination examinationFromData(std::string_view bytes);

struct AttemptFigures {
    int attempt = 0; // 1 to 3
    Figures figures;
};

struct TaskFigures {
    int task = 0;
    std::string title;
    std::vector<AttemptFigures> attempts; // attempts with responses only, in order
    std::optional<Figures> overall;       // over all attempts of the task
};

std::vector<TaskFigures> examinationFigures(const Examination& examination);

// Decimal text of a figure with a fixed number of decimals ("1523.5"); "-0.0" is never
// written.
std::string formatNumber(double value, int decimals);

} // namespace vizode::report
