// The figures of an examination against hand-computed values, and what reading a file
// gives (tasks in order, attempts without responses absent).

#include "Figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vizode::report {
namespace {

// The error flag defaults to 0, which the cases count as a correct response. PickedNumber stays at
// 1 throughout, so the expected figures here depend on the time and the flag alone.
ResponseRecord response(int32_t time, uint8_t error = 0)
{
    ResponseRecord r;
    r.ResponseTime = time;
    r.PickedNumber = 1;
    r.ErrorFlag = error;
    return r;
}

// One row of input and expected figures. The rows below are filled by position, so reordering
// these fields would shift the expected values.
struct FiguresCase {
    const char* name;
    std::vector<ResponseRecord> responses;
    int count;
    int wrong;
    int64_t total;
    double mean;
    double median;
    // Divides by n - 1, so a single response has none. For 1000, 2000 and 3000 the squared
    // deviations sum to 2000000; over 2 this gives 1000000, whose root is 1000.
    std::optional<double> sd;
    // In per cent of the mean: 1000 / 2000 * 100 = 50. Absent when there is no standard deviation
    // or when the mean is 0.
    std::optional<double> cv;
    int32_t fastest;
    int32_t slowest;
};

std::vector<ResponseRecord> repeated(int n, int32_t time, uint8_t error = 0)
{
    return std::vector<ResponseRecord>(static_cast<std::size_t>(n), response(time, error));
}

std::vector<ResponseRecord> ramp255()
{
    // Times 1000, 1001, ..., 1254; every third response wrong (85 of them).
    std::vector<ResponseRecord> r;
    // The wrong ones are i = 0, 3, ..., 252.
    for (int i = 0; i < 255; ++i)
        r.push_back(response(1000 + i, i % 3 == 0 ? 1 : 0));
    return r;
}

TEST(FiguresTest, HandComputedCases)
{
    // Sample SD of 1000..1254 (n = 255): sqrt(n (n + 1) / 12) = sqrt(5440).
    const double rampSd = std::sqrt(5440.0);
    // Flags 1, 3 and 255 each count as one wrong response, so the test is for non-zero, not for 1.
    // The even case is given unsorted: its median is (2000 + 3000) / 2 = 2500, and its squares are
    // 2 * 1500^2 + 2 * 500^2 = 5000000, over 3.
    const FiguresCase cases[] = {
        {"one response", {response(1520)}, 1, 0, 1520, 1520, 1520, std::nullopt, std::nullopt, 1520, 1520},
        {"all wrong", {response(1000, 1), response(2000, 3), response(3000, 255)}, 3, 3, 6000, 2000, 2000, 1000.0,
         50.0, 1000, 3000},
        {"equal times", repeated(4, 1500), 4, 0, 6000, 1500, 1500, 0.0, 0.0, 1500, 1500},
        {"even count: median between the middle two", {response(4000), response(1000), response(2000), response(3000)},
         4, 0, 10000, 2500, 2500, std::sqrt(5000000.0 / 3.0), std::sqrt(5000000.0 / 3.0) / 2500 * 100, 1000, 4000},
        {"zero mean: no coefficient", {response(-100), response(100)}, 2, 0, 0, 0, 0, std::sqrt(20000.0),
         std::nullopt, -100, 100},
        {"an attempt of 255 responses", ramp255(), 255, 85, 255 * 1127, 1127, 1127, rampSd, rampSd / 1127 * 100, 1000,
         1254},
        {"largest times do not overflow", repeated(255, 2147483647), 255, 0, int64_t(255) * 2147483647, 2147483647.0,
         2147483647.0, 0.0, 0.0, 2147483647, 2147483647},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Figures> f = computeFigures(c.responses);
        // A failed ASSERT leaves the whole test, so f is not dereferenced when empty, but the
        // remaining cases are not run either.
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->responses, c.count);
        EXPECT_EQ(f->wrongResponses, c.wrong);
        EXPECT_EQ(f->totalTime, c.total);
        // The tolerance grows with the mean; the added 1e-9 keeps it above zero for the case whose
        // mean is 0.
        EXPECT_NEAR(f->mean, c.mean, 1e-9 * std::fabs(c.mean) + 1e-9);
        EXPECT_DOUBLE_EQ(f->median, c.median);
        // Both must be present or both absent before the value is read below.
        ASSERT_EQ(f->standardDeviation.has_value(), c.sd.has_value());
        if (c.sd) {
            EXPECT_NEAR(*f->standardDeviation, *c.sd, 1e-6);
        }
        ASSERT_EQ(f->coefficientOfVariation.has_value(), c.cv.has_value());
        if (c.cv) {
            EXPECT_NEAR(*f->coefficientOfVariation, *c.cv, 1e-6);
        }
        EXPECT_EQ(f->fastest, c.fastest);
        EXPECT_EQ(f->slowest, c.slowest);
    }
}

TEST(FiguresTest, NoResponsesNoFigures)
{
    EXPECT_FALSE(computeFigures({}).has_value());
}

TEST(FiguresTest, ErrorFlagCountsByItsLowByteAsTheReaderGivesIt)
{
    // 256 reads as 0: a correct response.
    const Examination e = examinationFromData("s\r\nstem\r\n\r\n1\r\nT\r\n2 0 0\r\n100 1 256\r\n200 2 257\r\n");
    // 257 reads as 1 and stays wrong, so one of the two responses is counted. A flag kept at full
    // width would give 2.
    const auto figures = examinationFigures(e);
    ASSERT_EQ(figures.size(), 1u);
    ASSERT_EQ(figures[0].attempts.size(), 1u);
    EXPECT_EQ(figures[0].attempts[0].figures.wrongResponses, 1);
}

TEST(FiguresTest, ExaminationKeepsTasksInOrderAndLeavesEmptyAttemptsOut)
{
    // Task 1: attempts 1 and 3; task 2: none; Cyrillic texts in code page 1251.
    const std::string file = "\xCF\xE5\xF2\xF0\xEE\xE2\r\n1043\r\nx\r\n2\r\n"
                             "\xC7\xE0\xE4\xE0\xED\xE8\xE5 1\r\n2 0 1\r\n1000 1 0\r\n3000 2 1\r\n500 1 0\r\n"
                             "Task 2\r\n0 0 0\r\n";
    // The line "2 0 1" holds the response counts of attempts 1 to 3: the first two response lines
    // go to attempt 1 and the third to attempt 3.
    const Examination e = examinationFromData(file);
    EXPECT_EQ(e.subjectLine, "Петров");
    EXPECT_EQ(e.fileStem, "1043");
    ASSERT_EQ(e.tasks.size(), 2u);
    EXPECT_EQ(e.tasks[0].title, "Задание 1");

    const auto figures = examinationFigures(e);
    ASSERT_EQ(figures.size(), 2u);
    // Attempt 2 leaves no gap, so index 1 holds attempt 3; the attempt field, not the index, tells
    // which one it is.
    ASSERT_EQ(figures[0].attempts.size(), 2u);
    EXPECT_EQ(figures[0].attempts[0].attempt, 1);
    EXPECT_EQ(figures[0].attempts[0].figures.responses, 2);
    EXPECT_EQ(figures[0].attempts[1].attempt, 3);
    EXPECT_EQ(figures[0].attempts[1].figures.totalTime, 500);
    ASSERT_TRUE(figures[0].overall.has_value());
    EXPECT_EQ(figures[0].overall->responses, 3);
    EXPECT_EQ(figures[0].overall->wrongResponses, 1);
    // Taken over the pooled times 500, 1000 and 3000, not from the attempts' own medians, 2000 and
    // 500.
    EXPECT_EQ(figures[0].overall->median, 1000);
    // A task without responses keeps its place in the list.
    EXPECT_TRUE(figures[1].attempts.empty());
    EXPECT_FALSE(figures[1].overall.has_value());
}

TEST(FiguresTest, FileThatCannotBeReadThrowsTheReadersError)
{
    EXPECT_THROW(readExamination("/nonexistent/folder/x.txt"), results::InOutError);
    // Here the text is at hand but "abc" stands where the response counts belong; it ends in the
    // same exception type as the missing file.
    EXPECT_THROW(examinationFromData("s\r\nt\r\n\r\n1\r\nT\r\nabc\r\n"), results::InOutError);
}

TEST(FiguresTest, NumbersAreFormattedWithoutNegativeZero)
{
    EXPECT_EQ(formatNumber(1523.45, 1), "1523.5");
    // Rounds to zero, so the minus sign is dropped; -1.25 below keeps its sign.
    EXPECT_EQ(formatNumber(-0.04, 1), "0.0");
    EXPECT_EQ(formatNumber(-1.25, 2), "-1.25");
    EXPECT_EQ(formatNumber(7, 0), "7");
}

} // namespace
} // namespace vizode::report
