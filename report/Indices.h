#pragma once
// The indices of the red-black tables method for one examination: task times, the
// switching time, wrong responses split into colour and sequence errors, the work curve
// with its pace change, and the change from one attempt of a task to the next. They are
// computed from the records exactly as read, standard library only, and feed the window,
// the PDF report and vizode-batch alike, so that all three show the same numbers.
// Judging the person is left to the examiner: nothing here compares with norms.
//
// The rules, each stated once here and in the README's section on the figures:
// - The last attempt with responses of a task is the one that counts (a recording
//   program keeps the last attempt as the valid one); its sum of response times is the
//   task time T1, T2 or T3. Every attempt has its own time as well.
// - Switching time = T3 - (T1 + T2), only when all three tasks have responses; per attempt
//   number a, only when all three tasks have an attempt a with responses.
// - A wrong response (nonzero error flag) is a colour error when the picked number and
//   the number of the given sequence at that position are of opposite signs (the person
//   took a number of the other colour), a sequence error otherwise: the right colour but
//   the wrong number. A picked 0 has no colour and counts as a sequence error, and so does
//   any wrong response where the given sequence reads 0 (past its end, position 26 of
//   task 2 or 51 of task 3).
// - Work curve: stages of 10 consecutive responses (1-10, 11-20, ...), the last one
//   shorter when the attempt is; a stage's time is the sum of its response times. Pace
//   change = the mean response time of the last stage against that of the first, in per
//   cent (positive: slower at the end); none with a single stage or when the first
//   stage's mean is not positive.
// - Attempt to attempt: the difference of task time and of wrong responses from each
//   attempt to the next (later minus earlier), and the same in per cent of the earlier
//   value when that is positive.
// - Rounding: half away from zero. Times are whole milliseconds and the percentages
//   exact ratios of whole numbers, so both are rounded in integer arithmetic, with no
//   binary fraction in the way (24.45 s shows as 24.5, -0.05 s as -0.1).

#include "Figures.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vizode::report {

// Responses per stage of the work curve.
constexpr int StageSize = 10;

// The number of the given sequence that response `position` (from 1) of task `task`
// stands for: 1, 2, 3, ... in task 1; -25, -24, ... in task 2; -25, 1, -24, 2, ... in
// task 3. The same rule labels the charts' bottom axis.
int sequenceNumber(int task, int position);

enum class ErrorKind { Colour, Sequence };

// The kind of a wrong response that picked `pickedNumber` at `position` of task `task`.
ErrorKind errorKind(int task, int position, int32_t pickedNumber);

struct ErrorKinds {
    int colour = 0;
    int sequence = 0;
    bool operator==(const ErrorKinds&) const = default;
};

// One stage of the work curve.
struct Stage {
    int firstPosition = 0; // 1, 11, 21, ...
    int size = 0;          // StageSize, or fewer for the last stage
    int64_t time = 0;      // ms
    bool operator==(const Stage&) const = default;
};

// The change from one value to the next.
struct Change {
    int64_t difference = 0;               // later minus earlier
    std::optional<int64_t> percentTenths; // in tenths of a per cent of the earlier value
    bool operator==(const Change&) const = default;
};

struct AttemptIndices {
    int attempt = 0; // 1 to 3
    Figures figures;  // responses, wrong responses, mean, deviation, ...
    int64_t time = 0; // the sum of the response times, ms
    ErrorKinds errors;
    std::vector<Stage> stages;
    std::optional<int64_t> paceChangeTenths; // tenths of a per cent
};

// From attempt `from` to the next attempt with responses, `to`.
struct AttemptStep {
    int from = 0;
    int to = 0;
    Change time;           // ms
    Change wrongResponses; // responses
};

struct TaskIndices {
    int task = 0;                         // 1 to 3
    std::vector<AttemptIndices> attempts; // attempts with responses only, in order
    std::vector<AttemptStep> steps;       // one per pair of consecutive attempts above
    std::optional<Figures> overall;       // over all attempts together
    ErrorKinds overallErrors;

    // The attempt that counts (the last with responses), or none.
    const AttemptIndices* last() const;
};

struct AttemptSwitching {
    int attempt = 0;
    int64_t time = 0; // ms
};

struct ExaminationIndices {
    std::vector<TaskIndices> tasks; // the tasks of the file, in file order

    // Task t (1 to 3) when the file holds it.
    const TaskIndices* task(int t) const;
    // The attempt of task t that counts, or none.
    const AttemptIndices* lastAttempt(int t) const;
    // T1, T2, T3 in ms: the time of the attempt that counts.
    std::optional<int64_t> taskTime(int t) const;

    std::optional<int64_t> switchingTime;             // ms
    std::vector<AttemptSwitching> switchingByAttempt; // attempt numbers all tasks have
};

ErrorKinds countErrorKinds(int task, const std::vector<ResponseRecord>& responses);
std::vector<Stage> workCurve(const std::vector<ResponseRecord>& responses);
// Tenths of a per cent; none with fewer than two stages or a first mean that is not positive.
std::optional<int64_t> paceChangeTenths(const std::vector<Stage>& stages);
Change change(int64_t earlier, int64_t later);

ExaminationIndices examinationIndices(const Examination& examination);

// The rules above in plain Russian words (UTF-8), for the reader of the figures.
std::string indicesRulesNote();

// numerator / denominator rounded half away from zero; denominator > 0.
int64_t roundedQuotient(int64_t numerator, int64_t denominator);

// Milliseconds as seconds with 0 to 3 decimals, rounded half away from zero, decimal
// point "."; "-0.0" is never written.
std::string formatSeconds(int64_t milliseconds, int decimals);
// Tenths as a number with one decimal ("12.5", "-0.3").
std::string formatTenths(int64_t tenths);
// A per cent that is not a ratio of whole numbers (the coefficient of variation) with one
// decimal, rounded half away from zero like the others.
std::string formatPercent(double percent);

} // namespace vizode::report
