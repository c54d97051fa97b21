// Two generated examinations compared through the results-file reader, with differences
// computed by hand, and the rule that tells two people apart by their subject lines.

#include "Comparison.h"
#include "ResultsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vizode::report {
namespace {

using testsupport::attempt;
using testsupport::resultsBytes;
using testsupport::Task;

// "Иванов И.И." in UTF-8, as the reader delivers the code page 1251 bytes.
const std::string Ivanov = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2 \xD0\x98.\xD0\x98.";

Examination generated(const std::string& code, const std::vector<Task>& tasks)
{
    return examinationFromData(resultsBytes(code + " " + testsupport::SubjectCp1251, code, tasks));
}

// A: task 1 one attempt of 1000..1900 ms (T1 14500); task 2 800..1700 ms (T2 12500);
// task 3 1500..3400 ms (T3 49000), wrong at 1 (picked 1 for the red -25: a colour error)
// and at 4 (picked 4 for 2: a sequence error); switching 49000 - 27000 = 22000; pace of
// task 3: stage sums 19500 and 29500, +51.3 %.
Examination examinationA(const std::string& code)
{
    return generated(code, {{testsupport::Task1Cp1251, {attempt(10, 1000)}},
                            {"2", {attempt(10, 800)}},
                            {"3", {attempt(20, 1500, {1, 4})}}});
}

// B: task 1 repeated, the second attempt 900..1800 ms counts (T1 13500); task 2 the same
// times with a wrong response at 2 (picked 2 for the red -24: a colour error); task 3
// 1200..3100 ms (T3 43000), no errors; switching 43000 - 26000 = 17000; pace: stage sums
// 16500 and 26500, +60.6 %.
Examination examinationB(const std::string& code)
{
    return generated(code, {{testsupport::Task1Cp1251, {attempt(10, 1000), attempt(10, 900)}},
                            {"2", {attempt(10, 800, {2})}},
                            {"3", {attempt(20, 1200)}}});
}

TEST(ComparisonTest, GeneratedExaminationsWithKnownDifferences)
{
    const Comparison c = compareExaminations(examinationA("1043"), examinationB("1043"));
    EXPECT_EQ(c.subjectLineA, "1043 " + Ivanov);
    EXPECT_EQ(c.subjectLineB, "1043 " + Ivanov);
    EXPECT_FALSE(c.differentPeople);
    EXPECT_EQ(c.note, std::nullopt);

    struct Expected {
        GroupIndex index;
        double a, b;
        int64_t difference;
        std::optional<int64_t> percentTenths;
    };
    const Expected whole[] = {
        {{Quantity::TaskTime, 1}, 14500, 13500, -1000, -69},         // -6.90 %
        {{Quantity::TaskTime, 2}, 12500, 12500, 0, 0},
        {{Quantity::TaskTime, 3}, 49000, 43000, -6000, -122},        // -12.24 %
        {{Quantity::SwitchingTime, 0}, 22000, 17000, -5000, -227},   // -22.73 %
        {{Quantity::WrongResponses, 2}, 0, 1, 1, std::nullopt},      // no per cent of 0
        {{Quantity::ColourErrors, 2}, 0, 1, 1, std::nullopt},
        {{Quantity::SequenceErrors, 2}, 0, 0, 0, std::nullopt},
        {{Quantity::WrongResponses, 3}, 2, 0, -2, -1000},
        {{Quantity::ColourErrors, 3}, 1, 0, -1, -1000},
        {{Quantity::SequenceErrors, 3}, 1, 0, -1, -1000},
        {{Quantity::PaceChange, 3}, 513, 606, 93, 181},              // tenths: 9.3 of 51.3 is 18.1 %
    };
    ASSERT_EQ(c.indices.size(), GroupIndices.size());
    for (const Expected& e : whole) {
        const ComparedIndex& got = c.indices[*groupIndexPosition(e.index)];
        SCOPED_TRACE(static_cast<int>(e.index.quantity) * 10 + e.index.task);
        EXPECT_EQ(got.index, e.index);
        EXPECT_EQ(got.a, e.a);
        EXPECT_EQ(got.b, e.b);
        ASSERT_TRUE(got.exact.has_value());
        EXPECT_EQ(got.exact->difference, e.difference);
        EXPECT_EQ(got.exact->percentTenths, e.percentTenths);
        EXPECT_EQ(got.difference, static_cast<double>(e.difference));
    }

    // Real numbers: the means 1450 and 1350 ms; both attempts of task 1 have the spread
    // of ten steps of 100 ms, SD = 100 sqrt(110 / 12).
    const ComparedIndex& mean1 = c.indices[*groupIndexPosition({Quantity::MeanResponseTime, 1})];
    EXPECT_DOUBLE_EQ(*mean1.a, 1450);
    EXPECT_DOUBLE_EQ(*mean1.difference, -100);
    EXPECT_NEAR(*mean1.percent, -100.0 / 1450 * 100, 1e-9);
    EXPECT_FALSE(mean1.exact.has_value());
    const double spread = 100 * std::sqrt(110.0 / 12);
    const ComparedIndex& v1 = c.indices[*groupIndexPosition({Quantity::Variation, 1})];
    EXPECT_NEAR(*v1.a, spread / 1450 * 100, 1e-9);
    EXPECT_NEAR(*v1.difference, spread / 1350 * 100 - spread / 1450 * 100, 1e-9);
    EXPECT_NEAR(*v1.percent, (1450.0 / 1350 - 1) * 100, 1e-9);
}

TEST(ComparisonTest, AbsentValuesHaveNoDifference)
{
    // C has no task 3: no T3, no switching time, no pace; a task of one response has no V.
    const Examination c = generated("1043", {{testsupport::Task1Cp1251, {attempt(1, 1000)}},
                                             {"2", {attempt(10, 800)}}});
    const Comparison comparison = compareExaminations(examinationA("1043"), c);
    for (const GroupIndex index : {GroupIndex{Quantity::TaskTime, 3}, GroupIndex{Quantity::SwitchingTime, 0},
                                   GroupIndex{Quantity::PaceChange, 3}, GroupIndex{Quantity::Variation, 1}}) {
        const ComparedIndex& got = comparison.indices[*groupIndexPosition(index)];
        SCOPED_TRACE(static_cast<int>(index.quantity) * 10 + index.task);
        EXPECT_TRUE(got.a.has_value());
        EXPECT_FALSE(got.b.has_value());
        EXPECT_FALSE(got.difference.has_value());
        EXPECT_FALSE(got.percent.has_value());
        EXPECT_FALSE(got.exact.has_value());
    }
    // From a negative A a per cent says nothing; real values follow the same rule.
    EXPECT_EQ(compareIndex({Quantity::SwitchingTime, 0}, -2000, 1000).exact, (Change{3000, std::nullopt}));
    EXPECT_FALSE(compareIndex({Quantity::Variation, 1}, 0.0, 12.5).percent.has_value());
    EXPECT_DOUBLE_EQ(*compareIndex({Quantity::Variation, 1}, 0.0, 12.5).difference, 12.5);
}

TEST(ComparisonTest, DifferentPeople)
{
    struct Case {
        std::string a, b;
        std::string firstWordA;
        bool different;
    };
    const Case cases[] = {
        {"1043 " + Ivanov, "1043 " + Ivanov + " 16.12.2026", "1043", false},
        {"1043 " + Ivanov, "1057 " + Ivanov, "1043", true},
        {"  \t1043   x", "1043", "1043", false},
        {"1043\xC2\xA0" + Ivanov, "1043 other", "1043", false},
        {"1043," + Ivanov, "1043 " + Ivanov, "1043," + Ivanov.substr(0, Ivanov.find(' ')), true},
        {"a12 x", "A12 x", "a12", true},
        {"1043", "10430", "1043", true},
        {Ivanov, "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2", Ivanov.substr(0, Ivanov.find(' ')), true},
        {"", "", "", true},
        {" \r\n", "1043", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(firstWord(c.a), c.firstWordA);
        EXPECT_EQ(namesDifferentPeople(c.a, c.b), c.different);
        EXPECT_EQ(namesDifferentPeople(c.b, c.a), c.different);
    }
}

TEST(ComparisonTest, NoteForTwoDifferentPeople)
{
    const Comparison two = compareExaminations(examinationA("1043"), examinationB("1057"));
    EXPECT_TRUE(two.differentPeople);
    ASSERT_TRUE(two.note.has_value());
    EXPECT_EQ(*two.note, "Внимание: сравниваются разные испытуемые («1043» и «1057»).");
    // The indices are compared all the same.
    EXPECT_EQ(two.indices[*groupIndexPosition({Quantity::TaskTime, 3})].exact->difference, -6000);

    const Examination nameless = examinationFromData(resultsBytes("", "x", {{"1", {attempt(3, 1000)}}}));
    const Comparison unknown = compareExaminations(examinationA("1043"), nameless);
    EXPECT_TRUE(unknown.differentPeople);
    EXPECT_EQ(unknown.note, "Внимание: в строке испытуемого нет кода, поэтому не видно, один ли это человек.");
}

} // namespace
} // namespace vizode::report
