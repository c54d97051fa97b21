/*
 * Computes the figures of one examination from its responses and formats such figures as text.
 * examinationIndices() drives the work: each attempt that yields figures gets its error kinds, its
 * work curve and the pace change taken from that curve, then consecutive attempts are compared,
 * and the switching times follow once all tasks are collected. The lookups on ExaminationIndices
 * go from task to counting attempt to time and answer none when a link is missing. Ratios and
 * scaled times share roundedQuotient(), so their ties round alike, and the formatters share
 * fixedPoint().
 */
#include "Indices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vizode::report {

int sequenceNumber(int task, int position)
{
    return results::SequenceLabel(task, position);
}

// Only the signs are compared. With -25 given, a picked 25 or 3 is a colour error and a picked -24
// a sequence error. The function assumes the response is already known to be wrong: a correct pick
// would come back as a sequence error.
ErrorKind errorKind(int task, int position, int32_t pickedNumber)
{
    const int given = sequenceNumber(task, position);
    // Red numbers are negative and black ones positive; 0 is neither, so a picked 0 or a
    // given 0 cannot tell a colour error.
    if (pickedNumber == 0 || given == 0)
        return ErrorKind::Sequence;
    return (pickedNumber < 0) != (given < 0) ? ErrorKind::Colour : ErrorKind::Sequence;
}

ErrorKinds countErrorKinds(int task, const std::vector<ResponseRecord>& responses)
{
    ErrorKinds kinds;
    for (std::size_t i = 0; i < responses.size(); ++i) {
        if (responses[i].ErrorFlag == 0)
            continue;
        // Positions count from 1 while the vector counts from 0. The index runs over correct
        // responses too, since the given number depends on the place in the whole attempt.
        if (errorKind(task, static_cast<int>(i) + 1, responses[i].PickedNumber) == ErrorKind::Colour)
            ++kinds.colour;
        else
            ++kinds.sequence;
    }
    return kinds;
}

std::vector<Stage> workCurve(const std::vector<ResponseRecord>& responses)
{
    std::vector<Stage> stages;
    // An attempt of 23 responses gives stages starting at 1, 11 and 21 with sizes 10, 10 and 3. No
    // stage is ever empty, and no responses give no stages.
    for (std::size_t first = 0; first < responses.size(); first += StageSize) {
        const std::size_t end = std::min(responses.size(), first + StageSize);
        Stage stage;
        stage.firstPosition = static_cast<int>(first) + 1;
        stage.size = static_cast<int>(end - first);
        for (std::size_t i = first; i < end; ++i)
            stage.time += responses[i].ResponseTime;
        stages.push_back(stage);
    }
    return stages;
}

// Adding half the denominator before the truncating division rounds to nearest, and doubling both
// sides keeps that half whole. 5 / 2 becomes (10 + 2) / 4 = 3. Working on the magnitude and
// restoring the sign afterwards gives -3 for -5 / 2, so ties move away from zero on both sides.
int64_t roundedQuotient(int64_t numerator, int64_t denominator)
{
    // Operands stay far below 2^62 here (sums of at most 255 32-bit times, times 1000),
    // so doubling the magnitude cannot overflow.
    const int64_t magnitude = (2 * std::llabs(numerator) + denominator) / (2 * denominator);
    return numerator < 0 ? -magnitude : magnitude;
}

std::optional<int64_t> paceChangeTenths(const std::vector<Stage>& stages)
{
    if (stages.size() < 2)
        return std::nullopt;
    const Stage& first = stages.front();
    const Stage& last = stages.back();
    // (last.time / last.size) / (first.time / first.size) - 1, in tenths of a per cent,
    // kept as one fraction of whole numbers.
    const int64_t base = first.time * last.size;
    if (base <= 0)
        return std::nullopt;
    return roundedQuotient(1000 * (last.time * first.size - base), base);
}

Change change(int64_t earlier, int64_t later)
{
    Change c;
    c.difference = later - earlier;
    // A per cent of nothing or of a negative amount says nothing.
    if (earlier > 0)
        c.percentTenths = roundedQuotient(1000 * c.difference, earlier);
    return c;
}

// The pointer leads into the attempts vector, so it holds only while this object lives and its
// attempts are not changed. The same goes for the lookups below.
const AttemptIndices* TaskIndices::last() const
{
    return attempts.empty() ? nullptr : &attempts.back();
}

const TaskIndices* ExaminationIndices::task(int t) const
{
    // If a task number occurred twice, the first entry would be the one found.
    for (const TaskIndices& task : tasks)
        if (task.task == t)
            return &task;
    return nullptr;
}

const AttemptIndices* ExaminationIndices::lastAttempt(int t) const
{
    const TaskIndices* found = task(t);
    return found ? found->last() : nullptr;
}

std::optional<int64_t> ExaminationIndices::taskTime(int t) const
{
    const AttemptIndices* attempt = lastAttempt(t);
    return attempt ? std::optional<int64_t>(attempt->time) : std::nullopt;
}

namespace {

AttemptIndices attemptIndices(int task, int attempt, const std::vector<ResponseRecord>& responses, const Figures& f)
{
    AttemptIndices indices;
    indices.attempt = attempt;
    indices.figures = f;
    indices.time = f.totalTime;
    indices.errors = countErrorKinds(task, responses);
    indices.stages = workCurve(responses);
    // Needs the stages filled in the line before.
    indices.paceChangeTenths = paceChangeTenths(indices.stages);
    return indices;
}

const AttemptIndices* attemptOf(const TaskIndices* task, int attempt)
{
    if (!task)
        return nullptr;
    for (const AttemptIndices& a : task->attempts)
        if (a.attempt == attempt)
            return &a;
    return nullptr;
}

} // namespace

ExaminationIndices examinationIndices(const Examination& examination)
{
    ExaminationIndices result;
    result.tasks.reserve(examination.tasks.size());
    for (const TaskResponses& responses : examination.tasks) {
        TaskIndices task;
        task.task = responses.task;
        std::vector<ResponseRecord> all;
        for (int a = 1; a <= 3; ++a) {
            const auto& attempt = responses.attempts[static_cast<std::size_t>(a - 1)];
            // An attempt without figures is skipped but the others keep their own numbers, so
            // attempts may hold 1 and 3, and the step below then runs from 1 to 3.
            if (const std::optional<Figures> f = computeFigures(attempt)) {
                task.attempts.push_back(attemptIndices(responses.task, a, attempt, *f));
                task.overallErrors.colour += task.attempts.back().errors.colour;
                task.overallErrors.sequence += task.attempts.back().errors.sequence;
            }
            all.insert(all.end(), attempt.begin(), attempt.end());
        }
        // Computed afresh over all responses joined together, not averaged from the attempts, so
        // that longer attempts weigh more.
        task.overall = computeFigures(all);
        for (std::size_t k = 1; k < task.attempts.size(); ++k) {
            const AttemptIndices& earlier = task.attempts[k - 1];
            const AttemptIndices& later = task.attempts[k];
            task.steps.push_back({earlier.attempt, later.attempt, change(earlier.time, later.time),
                                  change(earlier.figures.wrongResponses, later.figures.wrongResponses)});
        }
        result.tasks.push_back(std::move(task));
    }

    // taskTime() searches result.tasks, so this has to come after the loop that fills it. The last
    // attempts used here may have different numbers; times of 30000, 35000 and 90000 ms give
    // 25000. The result can be negative.
    const std::optional<int64_t> t1 = result.taskTime(1), t2 = result.taskTime(2), t3 = result.taskTime(3);
    if (t1 && t2 && t3)
        result.switchingTime = *t3 - (*t1 + *t2);
    // Here the three times come from attempts with the same number, unlike the overall switching
    // time above.
    for (int a = 1; a <= 3; ++a) {
        const AttemptIndices* a1 = attemptOf(result.task(1), a);
        const AttemptIndices* a2 = attemptOf(result.task(2), a);
        const AttemptIndices* a3 = attemptOf(result.task(3), a);
        if (a1 && a2 && a3)
            result.switchingByAttempt.push_back({a, a3->time - (a1->time + a2->time)});
    }
    return result;
}

std::string indicesRulesNote()
{
    return "Засчитывается последняя попытка задания с ответами; время задания — сумма времён её ответов. "
           "Переключение = T3 − (T1 + T2). Ошибка цвета — выбрано число другого цвета (знак выбранного числа "
           "не совпадает со знаком заданного), иначе ошибка последовательности; выбранный 0 — ошибка "
           "последовательности. Этапы — по "
        + std::to_string(StageSize)
        + " ответов подряд; темп — среднее время ответа последнего этапа "
           "относительно первого, в процентах (плюс — к концу медленнее). Числа округляются до ближайшего, "
           "ровно половина — в сторону от нуля.";
}

namespace {

// A scaled whole number (value / 10^decimals) as fixed-point text.
std::string fixedPoint(int64_t scaled, int decimals)
{
    const bool negative = scaled < 0;
    std::string digits = std::to_string(negative ? -scaled : scaled);
    if (decimals > 0) {
        // Pads with zeros until one digit stands before the point: 7 with 3 decimals becomes 0007
        // and then 0.007. Without this the point would be inserted in front of the first digit or
        // before the start of the string.
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    // A value that rounds to zero carries no sign, as in the other figures.
    return negative ? "-" + digits : digits;
}

} // namespace

std::string formatSeconds(int64_t milliseconds, int decimals)
{
    // Milliseconds carry at most three decimals, so other requests are clamped. One decimal gives
    // a unit of 100, and 24450 ms becomes 244.5, rounded to 245 and written as 24.5.
    decimals = std::clamp(decimals, 0, 3);
    int64_t unit = 1;
    for (int d = decimals; d < 3; ++d)
        unit *= 10;
    return fixedPoint(roundedQuotient(milliseconds, unit), decimals);
}

std::string formatTenths(int64_t tenths)
{
    return fixedPoint(tenths, 1);
}

std::string formatPercent(double percent)
{
    // llround() rounds ties away from zero, which matches roundedQuotient(); 12.34 becomes 123 and
    // is written as 12.3.
    return fixedPoint(std::llround(percent * 10), 1);
}

} // namespace vizode::report
