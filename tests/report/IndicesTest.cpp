// The method's indices against hand-computed examinations, the sample file read from
// disk, and the rounding at its boundaries.

#include "Indices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizode::report {
namespace {

struct R {
    int32_t time;
    int32_t picked = 1;
    uint8_t error = 0;
};

std::vector<ResponseRecord> records(const std::vector<R>& rs)
{
    std::vector<ResponseRecord> out;
    for (const R& r : rs) {
        ResponseRecord record;
        record.ResponseTime = r.time;
        record.PickedNumber = r.picked;
        record.ErrorFlag = r.error;
        out.push_back(record);
    }
    return out;
}

std::vector<ResponseRecord> same(int n, int32_t time)
{
    return records(std::vector<R>(static_cast<std::size_t>(n), R{time}));
}

std::vector<ResponseRecord> join(std::vector<ResponseRecord> a, const std::vector<ResponseRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TaskResponses task(int t, std::vector<ResponseRecord> a1, std::vector<ResponseRecord> a2 = {},
                   std::vector<ResponseRecord> a3 = {})
{
    TaskResponses task;
    task.task = t;
    task.attempts = {std::move(a1), std::move(a2), std::move(a3)};
    return task;
}

// What a case expects of one task: its attempts with data and what the last one gives.
struct ExpectedAttempt {
    int attempt;
    int64_t time;
    ErrorKinds errors;
    std::vector<Stage> stages;
    std::optional<int64_t> pace;
};

struct ExpectedTask {
    int task;
    std::vector<ExpectedAttempt> attempts;
    std::vector<AttemptStep> steps;
};

struct ExaminationCase {
    const char* name;
    Examination examination;
    std::vector<ExpectedTask> tasks;
    std::optional<int64_t> t1, t2, t3, switching;
    std::vector<AttemptSwitching> switchingByAttempt;
};

std::vector<ExaminationCase> examinationCases()
{
    // Task 1, attempt 1: twelve responses of 1 s, a wrong 4 at position 3 (given 3: same
    // colour, sequence error); attempt 2: ten of 0.9 s.
    // Task 2, attempt 1: five of 0.8 s, a wrong 7 at position 2 (given -24: colour error);
    // attempt 2: five of 0.7 s, a wrong 0 (sequence error).
    // Task 3, attempt 1: ten of 1.5 s then ten of 1.8 s (pace +20 %); attempt 2: twenty of 1.6 s.
    std::vector<ResponseRecord> t1a1 = same(12, 1000);
    t1a1[2] = records({{1000, 4, 1}})[0];
    std::vector<ResponseRecord> t2a1 = same(5, 800);
    t2a1[1] = records({{800, 7, 1}})[0];
    std::vector<ResponseRecord> t2a2 = same(5, 700);
    t2a2[4] = records({{700, 0, 1}})[0];
    const Examination twoAttempts{"s",
                                  "f",
                                  {task(1, t1a1, same(10, 900)), task(2, t2a1, t2a2),
                                   task(3, join(same(10, 1500), same(10, 1800)), same(20, 1600))}};

    // Attempt 2 of task 1 missing: attempt 3 counts and the step runs from 1 to 3; task 3
    // missing altogether: no T3 and no switching time.
    const Examination taskMissing{"s", "f", {task(1, same(3, 1000), {}, same(2, 1000)), task(2, same(4, 500))}};

    // A negative time, attempts of one response and of 60 responses (six full stages),
    // a picked 0 in task 3 where the given number is red. The 60 responses: stage k
    // (0 to 5) of ten responses of 1000 + 100 k ms.
    std::vector<ResponseRecord> sixty;
    for (int k = 0; k < 6; ++k)
        sixty = join(sixty, same(10, 1000 + 100 * k));
    sixty[0] = records({{1000, 0, 1}})[0];
    sixty[1] = records({{1000, -25, 1}})[0]; // given 1: a red number instead, colour error
    sixty[2] = records({{1000, 2, 2}})[0];   // given -24: colour error
    const Examination extremes{
        "s", "f", {task(1, records({{-500}, {700}})), task(2, records({{1200, -3, 1}})), task(3, sixty)}};

    // The first stage's mean 400 ms, the last one's 401 ms: +0.25 % rounds away from zero
    // to +0.3 %; 399 ms gives -0.3 %. A first stage of negative sum has no pace change.
    const Examination paceTies{
        "s", "f",
        {task(1, join(same(10, 400), same(1, 401)), join(same(10, 400), same(1, 399))),
         task(2, join(records({{-5000}}), same(19, 100)))}};

    return {
        {"two attempts of every task",
         twoAttempts,
         {{1,
           {{1, 12000, {0, 1}, {{1, 10, 10000}, {11, 2, 2000}}, 0}, {2, 9000, {0, 0}, {{1, 10, 9000}}, std::nullopt}},
           {{1, 2, {-3000, -250}, {-1, -1000}}}},
          {2,
           {{1, 4000, {1, 0}, {{1, 5, 4000}}, std::nullopt}, {2, 3500, {0, 1}, {{1, 5, 3500}}, std::nullopt}},
           {{1, 2, {-500, -125}, {0, 0}}}},
          {3,
           {{1, 33000, {0, 0}, {{1, 10, 15000}, {11, 10, 18000}}, 200},
            {2, 32000, {0, 0}, {{1, 10, 16000}, {11, 10, 16000}}, 0}},
           {{1, 2, {-1000, -30}, {0, std::nullopt}}}}},
         9000,
         3500,
         32000,
         32000 - (9000 + 3500),
         {{1, 33000 - (12000 + 4000)}, {2, 32000 - (9000 + 3500)}}},
        {"a task and an attempt missing",
         taskMissing,
         {{1,
           {{1, 3000, {}, {{1, 3, 3000}}, std::nullopt}, {3, 2000, {}, {{1, 2, 2000}}, std::nullopt}},
           {{1, 3, {-1000, -333}, {0, std::nullopt}}}},
          {2, {{1, 2000, {}, {{1, 4, 2000}}, std::nullopt}}, {}}},
         2000,
         2000,
         std::nullopt,
         std::nullopt,
         {}},
        {"negative time, 1 and 60 responses, a picked 0",
         extremes,
         {{1, {{1, 200, {}, {{1, 2, 200}}, std::nullopt}}, {}},
          {2, {{1, 1200, {0, 1}, {{1, 1, 1200}}, std::nullopt}}, {}},
          {3,
           {{1, 75000, {2, 1},
             {{1, 10, 10000}, {11, 10, 11000}, {21, 10, 12000}, {31, 10, 13000}, {41, 10, 14000}, {51, 10, 15000}},
             500}},
           {}}},
         200,
         1200,
         75000,
         75000 - 1400,
         {{1, 75000 - 1400}}},
        {"pace change at the rounding boundary",
         paceTies,
         {{1,
           {{1, 4401, {}, {{1, 10, 4000}, {11, 1, 401}}, 3}, {2, 4399, {}, {{1, 10, 4000}, {11, 1, 399}}, -3}},
           {{1, 2, {-2, 0}, {0, std::nullopt}}}},
          {2, {{1, -3100, {}, {{1, 10, -4100}, {11, 10, 1000}}, std::nullopt}}, {}}},
         4399,
         -3100,
         std::nullopt,
         std::nullopt,
         {}},
    };
}

TEST(IndicesTest, HandComputedExaminations)
{
    for (const ExaminationCase& c : examinationCases()) {
        SCOPED_TRACE(c.name);
        const ExaminationIndices indices = examinationIndices(c.examination);
        ASSERT_EQ(indices.tasks.size(), c.tasks.size());
        for (std::size_t k = 0; k < c.tasks.size(); ++k) {
            const ExpectedTask& expected = c.tasks[k];
            const TaskIndices& got = indices.tasks[k];
            SCOPED_TRACE("task " + std::to_string(expected.task));
            EXPECT_EQ(got.task, expected.task);
            ASSERT_EQ(got.attempts.size(), expected.attempts.size());
            for (std::size_t a = 0; a < expected.attempts.size(); ++a) {
                const ExpectedAttempt& e = expected.attempts[a];
                const AttemptIndices& g = got.attempts[a];
                SCOPED_TRACE("attempt " + std::to_string(e.attempt));
                EXPECT_EQ(g.attempt, e.attempt);
                EXPECT_EQ(g.time, e.time);
                EXPECT_EQ(g.errors, e.errors);
                EXPECT_EQ(g.figures.wrongResponses, e.errors.colour + e.errors.sequence);
                EXPECT_EQ(g.stages, e.stages);
                EXPECT_EQ(g.paceChangeTenths, e.pace);
            }
            ASSERT_EQ(got.steps.size(), expected.steps.size());
            for (std::size_t s = 0; s < expected.steps.size(); ++s) {
                EXPECT_EQ(got.steps[s].from, expected.steps[s].from);
                EXPECT_EQ(got.steps[s].to, expected.steps[s].to);
                EXPECT_EQ(got.steps[s].time, expected.steps[s].time);
                EXPECT_EQ(got.steps[s].wrongResponses, expected.steps[s].wrongResponses);
            }
            ASSERT_NE(got.last(), nullptr);
            EXPECT_EQ(got.last()->attempt, expected.attempts.back().attempt);
        }
        EXPECT_EQ(indices.taskTime(1), c.t1);
        EXPECT_EQ(indices.taskTime(2), c.t2);
        EXPECT_EQ(indices.taskTime(3), c.t3);
        EXPECT_EQ(indices.switchingTime, c.switching);
        ASSERT_EQ(indices.switchingByAttempt.size(), c.switchingByAttempt.size());
        for (std::size_t k = 0; k < c.switchingByAttempt.size(); ++k) {
            EXPECT_EQ(indices.switchingByAttempt[k].attempt, c.switchingByAttempt[k].attempt);
            EXPECT_EQ(indices.switchingByAttempt[k].time, c.switchingByAttempt[k].time);
        }
    }
}

TEST(IndicesTest, AllAttemptsTogether)
{
    // The first case: task 1 has one sequence error in attempt 1, task 2 a colour error in
    // attempt 1 and a sequence error in attempt 2.
    const ExaminationIndices indices = examinationIndices(examinationCases().front().examination);
    const ErrorKinds errors[] = {{0, 1}, {1, 1}, {0, 0}};
    const int64_t totals[] = {12000 + 9000, 4000 + 3500, 33000 + 32000};
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        const TaskIndices* task = indices.task(t);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->overallErrors, errors[t - 1]);
        ASSERT_TRUE(task->overall.has_value());
        EXPECT_EQ(task->overall->totalTime, totals[t - 1]);
        EXPECT_EQ(task->overall->wrongResponses, errors[t - 1].colour + errors[t - 1].sequence);
    }
}

TEST(IndicesTest, TaskWithoutResponsesHasNoTimeAndNoLastAttempt)
{
    const Examination examination{"s", "f", {task(1, same(2, 1000)), task(2, {}), task(3, same(2, 3000))}};
    const ExaminationIndices indices = examinationIndices(examination);
    ASSERT_NE(indices.task(2), nullptr);
    EXPECT_EQ(indices.task(2)->last(), nullptr);
    EXPECT_EQ(indices.taskTime(2), std::nullopt);
    EXPECT_EQ(indices.task(2)->overall, std::nullopt);
    EXPECT_EQ(indices.switchingTime, std::nullopt);
    EXPECT_TRUE(indices.switchingByAttempt.empty());
}

// The sample as written by a recording program: its title lines say T1=47, T2=34,
// T3=106 (whole seconds) and, for task 3, one colour and one sequence error, so an
// examiner computes 106 - (47 + 34) = 25 s by hand.
TEST(IndicesTest, SampleSubject1043)
{
    const ExaminationIndices indices =
        examinationIndices(readExamination(VIZODE_SAMPLES_DIR "/subject-1043.txt"));
    EXPECT_EQ(indices.taskTime(1), 47479);
    EXPECT_EQ(indices.taskTime(2), 33734);
    EXPECT_EQ(indices.taskTime(3), 105725);
    ASSERT_TRUE(indices.switchingTime.has_value());
    EXPECT_EQ(*indices.switchingTime, 24512);
    EXPECT_EQ(formatSeconds(*indices.switchingTime, 0), "25");
    EXPECT_EQ(formatSeconds(*indices.switchingTime, 1), "24.5");
    EXPECT_EQ(formatSeconds(*indices.switchingTime, 3), "24.512");

    const ErrorKinds expectedErrors[] = {{0, 1}, {0, 0}, {1, 1}};
    const std::optional<int64_t> expectedPace[] = {-212, -12, 7};
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        ASSERT_NE(indices.lastAttempt(t), nullptr);
        EXPECT_EQ(indices.lastAttempt(t)->errors, expectedErrors[t - 1]);
        EXPECT_EQ(indices.lastAttempt(t)->paceChangeTenths, expectedPace[t - 1]);
    }
    const std::vector<Stage> task3 = {
        {1, 10, 23067}, {11, 10, 20623}, {21, 10, 21249}, {31, 10, 19875}, {41, 9, 20911}};
    EXPECT_EQ(indices.lastAttempt(3)->stages, task3);
}

// The text after `key` in a title line up to the next blank ("" when the key is absent).
std::string titleValue(const std::string& title, const std::string& key)
{
    std::size_t at = title.find(key);
    if (at == std::string::npos)
        return {};
    at = title.find_first_not_of(' ', at + key.size());
    return at == std::string::npos ? std::string() : title.substr(at, title.find(' ', at) - at);
}

// The recording program's title lines summarise the attempt it kept as valid: its task
// time in whole seconds ("Т2=27") and its mean in seconds ("Tcp= 1.119"). The attempt
// that counts here must give the same, also where a later attempt replaced an earlier
// one (1057 tasks 1 and 2, 1061 tasks 2 and 3).
TEST(IndicesTest, LastAttemptAgreesWithTheTitleLines)
{
    for (const char* name : {"subject-1043.txt", "subject-1057.txt", "subject-1061.txt"}) {
        SCOPED_TRACE(name);
        const Examination examination = readExamination(std::string(VIZODE_SAMPLES_DIR "/") + name);
        const ExaminationIndices indices = examinationIndices(examination);
        ASSERT_EQ(examination.tasks.size(), 3u);
        for (const TaskResponses& task : examination.tasks) {
            SCOPED_TRACE(task.title);
            const AttemptIndices* last = indices.lastAttempt(task.task);
            ASSERT_NE(last, nullptr);
            // "Т1=47" (a Cyrillic Т) and "Tcp= 1.899".
            EXPECT_EQ(formatSeconds(last->time, 0), titleValue(task.title, "Т" + std::to_string(task.task) + "="));
            EXPECT_EQ(formatNumber(last->figures.mean / 1000, 3), titleValue(task.title, "Tcp="));
        }
    }
}

TEST(IndicesTest, SequenceNumbersAndErrorKinds)
{
    struct Case {
        int task, position, given;
        int32_t picked;
        ErrorKind kind;
    };
    const Case cases[] = {
        {1, 1, 1, 2, ErrorKind::Sequence},    {1, 7, 7, -7, ErrorKind::Colour},
        {1, 5, 5, 0, ErrorKind::Sequence},    {2, 1, -25, -24, ErrorKind::Sequence},
        {2, 25, -1, 1, ErrorKind::Colour},    {2, 26, 0, 3, ErrorKind::Sequence},
        {2, 27, 1, -2, ErrorKind::Colour},    {3, 1, -25, 1, ErrorKind::Colour},
        {3, 2, 1, -25, ErrorKind::Colour},    {3, 3, -24, -23, ErrorKind::Sequence},
        {3, 6, 3, 4, ErrorKind::Sequence},    {3, 5, -23, 0, ErrorKind::Sequence},
        {3, 50, 25, -1, ErrorKind::Colour},   {3, 51, 0, -1, ErrorKind::Sequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("task " + std::to_string(c.task) + " position " + std::to_string(c.position));
        EXPECT_EQ(sequenceNumber(c.task, c.position), c.given);
        EXPECT_EQ(errorKind(c.task, c.position, c.picked), c.kind);
    }
}

TEST(IndicesTest, RoundsHalfAwayFromZero)
{
    struct Quotient {
        int64_t numerator, denominator, rounded;
    };
    for (const Quotient& q : std::vector<Quotient>{
             {5, 10, 1}, {-5, 10, -1}, {4, 10, 0}, {-4, 10, 0}, {25, 10, 3}, {-25, 10, -3}, {0, 7, 0}, {2, 3, 1}}) {
        SCOPED_TRACE(std::to_string(q.numerator) + "/" + std::to_string(q.denominator));
        EXPECT_EQ(roundedQuotient(q.numerator, q.denominator), q.rounded);
    }

    struct Seconds {
        int64_t milliseconds;
        int decimals;
        const char* text;
    };
    for (const Seconds& s : std::vector<Seconds>{{24450, 1, "24.5"},
                                                 {24449, 1, "24.4"},
                                                 {-24450, 1, "-24.5"},
                                                 {-50, 1, "-0.1"},
                                                 {-49, 1, "0.0"},
                                                 {5, 3, "0.005"},
                                                 {-5, 3, "-0.005"},
                                                 {0, 3, "0.000"},
                                                 {24512, 3, "24.512"},
                                                 {1500, 0, "2"},
                                                 {2500, 0, "3"},
                                                 {-1500, 0, "-2"},
                                                 {int64_t(255) * 2147483647, 3, "547608329.985"}}) {
        SCOPED_TRACE(s.milliseconds);
        EXPECT_EQ(formatSeconds(s.milliseconds, s.decimals), s.text);
    }

    struct Tenths {
        int64_t tenths;
        const char* text;
    };
    for (const Tenths& t :
         std::vector<Tenths>{{0, "0.0"}, {3, "0.3"}, {-3, "-0.3"}, {125, "12.5"}, {-1000, "-100.0"}}) {
        SCOPED_TRACE(t.tenths);
        EXPECT_EQ(formatTenths(t.tenths), t.text);
    }
    struct Percent {
        double percent;
        const char* text;
    };
    for (const Percent& p : std::vector<Percent>{{31.41, "31.4"}, {12.25, "12.3"}, {-12.25, "-12.3"}, {-0.04, "0.0"}}) {
        SCOPED_TRACE(p.percent);
        EXPECT_EQ(formatPercent(p.percent), p.text);
    }

    // Changes in per cent of the earlier value, none of a base that is not positive.
    struct ChangeCase {
        int64_t earlier, later;
        Change change;
    };
    for (const ChangeCase& c : std::vector<ChangeCase>{{400, 401, {1, 3}},
                                                       {400, 399, {-1, -3}},
                                                       {3, 4, {1, 333}},
                                                       {3, 5, {2, 667}},
                                                       {0, 2, {2, std::nullopt}},
                                                       {-100, 100, {200, std::nullopt}}}) {
        SCOPED_TRACE(std::to_string(c.earlier) + " to " + std::to_string(c.later));
        EXPECT_EQ(change(c.earlier, c.later), c.change);
    }
}

} // namespace
} // namespace vizode::report
