// The group's distributions, percentile ranks and switching-time histogram against small
// hand-computed groups: ties, n = 1 and 2, absent values and the rounding boundaries.

#include "GroupStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vizode::report {
namespace {

struct DistributionCase {
    const char* name;
    std::vector<double> values; // whole ms, in no particular order
    double mean;
    std::optional<double> standardDeviation;
    double firstQuartile, median, thirdQuartile, minimum, maximum;
    ExactDistribution exact;
    // Each distinct value and its percentile rank in tenths of a per cent.
    std::vector<std::pair<double, int64_t>> ranks;
};

TEST(GroupStatisticsTest, HandComputedGroups)
{
    const DistributionCase cases[] = {
        // Everything is the one value; the person is half of the values equal to it.
        {"n = 1", {5000}, 5000, std::nullopt, 5000, 5000, 5000, 5000, 5000,
         {{5000, 1}, {20000, 4}, {20000, 4}, {20000, 4}, {5000, 1}, {5000, 1}}, {{5000, 500}}},
        // Positions 0.25, 0.5, 0.75 between the two; SD = 500 sqrt 2.
        {"n = 2", {2000, 1000}, 1500, 500 * std::sqrt(2.0), 1250, 1500, 1750, 1000, 2000,
         {{3000, 2}, {5000, 4}, {6000, 4}, {7000, 4}, {1000, 1}, {2000, 1}}, {{1000, 250}, {2000, 750}}},
        // Sorted 1000 2000 2000 3000 5000: positions 1, 2, 3 fall on ranks; squares 9.2e6 / 4.
        {"ties in the middle", {3000, 1000, 2000, 5000, 2000}, 2600, std::sqrt(2.3e6), 2000, 2000, 3000, 1000, 5000,
         {{13000, 5}, {8000, 4}, {8000, 4}, {12000, 4}, {1000, 1}, {5000, 1}},
         {{1000, 100}, {2000, 400}, {3000, 700}, {5000, 900}}},
        // n - 1 = 3: positions 0.75, 1.5, 2.25, every interpolation weight but 0; squares 21 / 3.
        {"interpolated quartiles", {7, 1, 4, 2}, 3.5, std::sqrt(7.0), 1.75, 3, 4.75, 1, 7,
         {{14, 4}, {7, 4}, {12, 4}, {19, 4}, {1, 1}, {7, 1}}, {{1, 125}, {2, 375}, {4, 625}, {7, 875}}},
        // Sorted 1 1 1 2 2 9, n - 1 = 5: positions 1.25 and 3.75 between equal values, 2.5
        // between 1 and 2; ranks 1.5/6, 4/6 and 5.5/6 round to 25.0, 66.7 and 91.7.
        {"ties at the quartiles", {2, 1, 9, 1, 2, 1}, 16.0 / 6, std::sqrt(444.0 / 45), 1, 1.5, 2, 1, 9,
         {{16, 6}, {4, 4}, {6, 4}, {8, 4}, {1, 1}, {9, 1}}, {{1, 250}, {2, 667}, {9, 917}}},
        // All equal and negative: no spread, every rank 50 %.
        {"negative and equal", {-300, -300, -300}, -300, 0, -300, -300, -300, -300, -300,
         {{-900, 3}, {-1200, 4}, {-1200, 4}, {-1200, 4}, {-300, 1}, {-300, 1}}, {{-300, 500}}},
        // The README's example: ranks 0.5/4, 2/4 and 3.5/4; squares 200 / 3.
        {"a tie in the middle of four", {20, 10, 30, 20}, 20, std::sqrt(200.0 / 3), 17.5, 20, 22.5, 10, 30,
         {{80, 4}, {70, 4}, {80, 4}, {90, 4}, {10, 1}, {30, 1}}, {{10, 125}, {20, 500}, {30, 875}}},
        // Ranks 0.5/3, 1.5/3 and 2.5/3: 16.7, 50.0 and 83.3.
        {"thirds", {30, 10, 20}, 20, 10, 15, 20, 25, 10, 30,
         {{60, 3}, {60, 4}, {80, 4}, {100, 4}, {10, 1}, {30, 1}}, {{10, 167}, {20, 500}, {30, 833}}},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Distribution d = distribution(c.values, true);
        EXPECT_EQ(d.count, static_cast<int>(c.values.size()));
        EXPECT_DOUBLE_EQ(d.mean, c.mean);
        ASSERT_EQ(d.standardDeviation.has_value(), c.standardDeviation.has_value());
        if (c.standardDeviation) {
            EXPECT_NEAR(*d.standardDeviation, *c.standardDeviation, 1e-9);
        }
        EXPECT_DOUBLE_EQ(d.firstQuartile, c.firstQuartile);
        EXPECT_DOUBLE_EQ(d.median, c.median);
        EXPECT_DOUBLE_EQ(d.thirdQuartile, c.thirdQuartile);
        EXPECT_DOUBLE_EQ(d.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(d.maximum, c.maximum);
        ASSERT_TRUE(d.exact.has_value());
        EXPECT_EQ(*d.exact, c.exact);

        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [value, rank] : c.ranks) {
            SCOPED_TRACE(value);
            EXPECT_EQ(percentileRankTenths(sorted, value), rank);
        }
    }
}

TEST(GroupStatisticsTest, EmptyAndRealValuedSets)
{
    const Distribution empty = distribution({}, true);
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(empty.standardDeviation.has_value());
    EXPECT_FALSE(empty.exact.has_value());
    EXPECT_EQ(percentileRankTenths({}, 1), std::nullopt);

    // Mean response times and V are real numbers: no exact figures, the same quartiles.
    const Distribution real = distribution({2.5, 1.5, 4.0}, false);
    EXPECT_EQ(real.count, 3);
    EXPECT_DOUBLE_EQ(real.mean, 8.0 / 3);
    EXPECT_DOUBLE_EQ(real.firstQuartile, 2.0);
    EXPECT_DOUBLE_EQ(real.median, 2.5);
    EXPECT_DOUBLE_EQ(real.thirdQuartile, 3.25);
    EXPECT_FALSE(real.exact.has_value());
}

// The exact figures round half away from zero like the other indices, where the binary
// double of 24.45 s would round down.
TEST(GroupStatisticsTest, ExactFiguresRoundLikeTheIndices)
{
    const Distribution d = distribution({24450, 24450, 24449, 24451}, true);
    ASSERT_TRUE(d.exact.has_value());
    EXPECT_EQ(formatTenths(roundedRatio(d.exact->median, 1, 100)), "24.5");
    EXPECT_EQ(formatTenths(roundedRatio(d.exact->mean, 1, 100)), "24.5");
    EXPECT_EQ(formatSeconds(roundedRatio(d.exact->firstQuartile, 1, 1), 3), "24.450");

    // 7 wrong responses over 2 files: 3.5 per file.
    const Distribution counts = distribution({3, 4}, true);
    EXPECT_EQ(formatTenths(roundedRatio(counts.exact->mean, 10, 1)), "3.5");
    // A negative mean -0.25 s rounds to -0.3 with one decimal.
    const Distribution negative = distribution({-200, -300}, true);
    EXPECT_EQ(formatTenths(roundedRatio(negative.exact->mean, 1, 100)), "-0.3");
}

TEST(GroupStatisticsTest, SwitchingTimeHistogram)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int64_t width;
        int64_t first;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"no values", {}, 0, 0, {}},
        {"one value", {24512}, 1000, 24000, {1}},
        {"a bin holds its start, not its end", {0, 999, 1000, 2500}, 1000, 0, {2, 1, 1}},
        {"negative values, an empty bin between", {-1500, 500}, 1000, -2000, {1, 0, 1}},
        {"26 one-second bins are too many: 2 s", {0, 25000}, 2000, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"21 five-second bins are too many: 10 s",
         {-5000, 95000, 94999},
         10000,
         -10000,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Histogram h = histogram(c.values);
        EXPECT_EQ(h.binWidth, c.width);
        ASSERT_EQ(h.bins.size(), c.counts.size());
        for (std::size_t k = 0; k < c.counts.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(h.bins[k].from, c.first + static_cast<int64_t>(k) * c.width);
            EXPECT_EQ(h.bins[k].to, h.bins[k].from + c.width);
            EXPECT_EQ(h.bins[k].count, c.counts[k]);
        }
    }
}

// A group fed row by row: n counts only the files with the value, a file without it has
// no rank, and the ranks follow the files in the order added.
TEST(GroupStatisticsTest, GroupWithAbsentValues)
{
    const GroupIndex t1{Quantity::TaskTime, 1};
    const GroupIndex t3{Quantity::TaskTime, 3};
    const GroupIndex switching{Quantity::SwitchingTime, 0};
    const GroupIndex variation1{Quantity::Variation, 1};
    const GroupIndex colour1{Quantity::ColourErrors, 1};
    const auto row = [&](std::optional<double> t1Value, std::optional<double> t3Value, std::optional<double> sw,
                         std::optional<double> v1) {
        GroupRow r;
        r[*groupIndexPosition(t1)] = t1Value;
        r[*groupIndexPosition(t3)] = t3Value;
        r[*groupIndexPosition(switching)] = sw;
        r[*groupIndexPosition(variation1)] = v1;
        return r;
    };
    GroupStatistics group;
    group.add(row(40000, 90000, 20000, 25.0));
    group.add(row(50000, std::nullopt, std::nullopt, std::nullopt));
    group.add(row(40000, 100000, 30000, 35.0));
    group.add(row(60000, 80000, 10000, 30.0));
    group.finish();
    EXPECT_EQ(group.fileCount(), 4u);

    EXPECT_EQ(group.distributionOf(t1).count, 4);
    EXPECT_EQ(group.distributionOf(t3).count, 3);
    EXPECT_DOUBLE_EQ(group.distributionOf(t3).median, 90000);
    EXPECT_EQ(group.distributionOf(colour1).count, 0);
    EXPECT_EQ(group.distributionOf(variation1).count, 3);
    EXPECT_DOUBLE_EQ(group.distributionOf(variation1).mean, 30.0);

    // T1 40000 twice of 4: (0 + 1) / 4; T3 and switching among 3 only.
    const std::optional<int64_t> expectedT1[] = {250, 625, 250, 875};
    const std::optional<int64_t> expectedT3[] = {500, std::nullopt, 833, 167};
    const std::optional<int64_t> expectedSwitching[] = {500, std::nullopt, 833, 167};
    for (std::size_t file = 0; file < 4; ++file) {
        SCOPED_TRACE(file);
        EXPECT_EQ(group.rankTenths(file, t1), expectedT1[file]);
        EXPECT_EQ(group.rankTenths(file, t3), expectedT3[file]);
        EXPECT_EQ(group.rankTenths(file, switching), expectedSwitching[file]);
        EXPECT_EQ(group.rankTenths(file, variation1), std::nullopt);
    }
    EXPECT_EQ(group.rankTenths(4, t1), std::nullopt);

    const Histogram& h = group.switchingHistogram();
    EXPECT_EQ(h.binWidth, 2000);
    ASSERT_EQ(h.bins.size(), 11u);
    EXPECT_EQ(h.bins.front().from, 10000);
    EXPECT_EQ(h.bins.front().count, 1);
    EXPECT_EQ(h.bins[5].count, 1);
    EXPECT_EQ(h.bins.back().count, 1);
}

// Whole values are kept in 4 bytes and real ones in 8: values at and beyond the edges of
// 4 bytes (those equal to the markers of an absent or a kept-aside value among them) and
// real values with all their digits come back exactly, in the figures and the ranks.
TEST(GroupStatisticsTest, ValuesBeyondFourBytesStayExact)
{
    const GroupIndex t1{Quantity::TaskTime, 1};
    const GroupIndex switching{Quantity::SwitchingTime, 0};
    const GroupIndex mean2{Quantity::MeanResponseTime, 2};
    constexpr int64_t Max32 = 2147483647;
    constexpr int64_t Min32 = -Max32 - 1;
    const int64_t t1Values[] = {Max32, Max32 + 1, int64_t(1) << 40, 1000};
    const int64_t switchingValues[] = {Min32, Min32 + 1, Min32 + 2, -5};
    const double meanValues[] = {1234.5678901234567, 0.1, 1e-300, 1234.5678901234565};
    GroupStatistics group;
    for (std::size_t file = 0; file < 4; ++file) {
        GroupRow r;
        r[*groupIndexPosition(t1)] = static_cast<double>(t1Values[file]);
        r[*groupIndexPosition(switching)] = static_cast<double>(switchingValues[file]);
        r[*groupIndexPosition(mean2)] = meanValues[file];
        group.add(r);
    }
    group.finish();

    const Distribution& t1Figures = group.distributionOf(t1);
    ASSERT_TRUE(t1Figures.exact.has_value());
    EXPECT_EQ(t1Figures.exact->maximum, (Ratio{int64_t(1) << 40, 1}));
    EXPECT_EQ(t1Figures.exact->minimum, (Ratio{1000, 1}));
    EXPECT_EQ(t1Figures.exact->mean, (Ratio{Max32 + Max32 + 1 + (int64_t(1) << 40) + 1000, 4}));
    const Distribution& switchingFigures = group.distributionOf(switching);
    EXPECT_EQ(switchingFigures.count, 4);
    EXPECT_EQ(switchingFigures.exact->minimum, (Ratio{Min32, 1}));
    EXPECT_EQ(switchingFigures.exact->mean, (Ratio{3 * Min32 + 3 - 5, 4}));
    const Distribution& meanFigures = group.distributionOf(mean2);
    EXPECT_EQ(meanFigures.maximum, 1234.5678901234567);
    EXPECT_EQ(meanFigures.minimum, 1e-300);

    // Ranks: 1 of 4 values below, and so on, each value distinct.
    const std::optional<int64_t> expectedT1[] = {375, 625, 875, 125};
    const std::optional<int64_t> expectedSwitching[] = {125, 375, 625, 875};
    for (std::size_t file = 0; file < 4; ++file) {
        SCOPED_TRACE(file);
        EXPECT_EQ(group.rankTenths(file, t1), expectedT1[file]);
        EXPECT_EQ(group.rankTenths(file, switching), expectedSwitching[file]);
    }
}

} // namespace
} // namespace vizode::report
