#pragma once
// The method's indices over a group of examinations: for each index its distribution
// (n, mean, sample standard deviation, median, quartiles, extremes), each person's
// percentile rank in the group for the four times, and a histogram of the switching
// time. Standard library only, fed one examination at a time, so that a group of any
// size is read file by file and only the index values themselves are kept. It neither
// reads files nor judges anybody: the examiner chose the group and reads the figures.
//
// The rules, each stated once here and in the README's section on the indices:
// - The indices of the group (`GroupIndices`): T1, T2, T3, the switching time, and per
//   task the wrong responses, colour errors, sequence errors, mean response time and
//   coefficient of variation of the attempt that counts, and the pace change of task 3.
//   A file without a value (a task missing, a single response without a V, ...) leaves
//   that index out; n counts only the files that have it.
// - Quartiles (QUARTILE.INC, as spreadsheets compute it): the values sorted, the quartile
//   p (0.25, 0.5, 0.75) at position (n - 1) p counted from 0, interpolated linearly between
//   the two closest ranks. The median is the second quartile.
// - Standard deviation: the sample one (n - 1 in the denominator); none for n = 1.
// - Percentile rank of a value: 100 x (the number of the group's values strictly below it
//   + half the number equal to it, the person included) / n, in tenths of a per cent
//   rounded half away from zero. Lower times give lower ranks.
// - Switching time histogram: bins of a width of 1, 2 or 5 times a power of ten seconds,
//   at least 1 s, the smallest for which at most `MaxHistogramBins` bins cover the values;
//   the bins start at multiples of the width and each holds its start, not its end.
// - Memory per file: the 14 whole-valued indices as 4-byte whole numbers, the 6 real ones
//   as 8-byte numbers (104 bytes) while the files are added; after finish() also 4 ranks
//   of 2 bytes (8 bytes); while finish() runs, one sorted index of 8 bytes more: 120
//   bytes per file at the peak, whatever the group's size, and at most one partly filled
//   block of 512 rows (52 KiB). A whole value beyond 4 bytes (a task of days) is kept
//   aside at its full size.

#include "Indices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vizode::report {

enum class Quantity {
    TaskTime,         // ms; task 1 to 3
    SwitchingTime,    // ms; task 0
    WrongResponses,   // responses
    ColourErrors,     // responses
    SequenceErrors,   // responses
    MeanResponseTime, // ms, a real number
    Variation,        // coefficient of variation, per cent, a real number
    PaceChange,       // tenths of a per cent
};

// One index of one task (task 0 for the switching time).
struct GroupIndex {
    Quantity quantity = Quantity::TaskTime;
    int task = 0;
    bool operator==(const GroupIndex&) const = default;
};

constexpr std::size_t GroupIndexCount = 20;

// The indices in the order the group report and the comparison list them.
constexpr std::array<GroupIndex, GroupIndexCount> GroupIndices = {{
    {Quantity::TaskTime, 1},         {Quantity::TaskTime, 2},         {Quantity::TaskTime, 3},
    {Quantity::SwitchingTime, 0},    {Quantity::WrongResponses, 1},   {Quantity::ColourErrors, 1},
    {Quantity::SequenceErrors, 1},   {Quantity::WrongResponses, 2},   {Quantity::ColourErrors, 2},
    {Quantity::SequenceErrors, 2},   {Quantity::WrongResponses, 3},   {Quantity::ColourErrors, 3},
    {Quantity::SequenceErrors, 3},   {Quantity::MeanResponseTime, 1}, {Quantity::Variation, 1},
    {Quantity::MeanResponseTime, 2}, {Quantity::Variation, 2},        {Quantity::MeanResponseTime, 3},
    {Quantity::Variation, 3},        {Quantity::PaceChange, 3},
}};

// The indices that get a percentile rank: T1, T2, T3 and the switching time.
constexpr std::size_t RankedIndexCount = 4;
constexpr std::array<GroupIndex, RankedIndexCount> RankedIndices = {{
    {Quantity::TaskTime, 1}, {Quantity::TaskTime, 2}, {Quantity::TaskTime, 3}, {Quantity::SwitchingTime, 0}}};

// The position of an index in GroupIndices, or none.
std::optional<std::size_t> groupIndexPosition(GroupIndex index);

// Whole-valued indices (times in ms, counts, tenths) have exact statistics; the mean
// response time and the coefficient of variation are real numbers.
constexpr bool isWholeValued(Quantity quantity)
{
    return quantity != Quantity::MeanResponseTime && quantity != Quantity::Variation;
}

// The value of an index in one examination, in its unit (see Quantity), or none.
std::optional<double> indexValue(const ExaminationIndices& indices, GroupIndex index);

// The values of all indices of one examination, in the order of GroupIndices.
using GroupRow = std::array<std::optional<double>, GroupIndexCount>;
GroupRow groupRow(const ExaminationIndices& indices);

// An exact ratio of whole numbers; denominator > 0.
struct Ratio {
    int64_t numerator = 0;
    int64_t denominator = 1;
    bool operator==(const Ratio&) const = default;
};

// ratio x multiplier / divisor rounded half away from zero (divisor > 0): for example
// roundedRatio(meanMs, 1, 100) gives tenths of a second.
int64_t roundedRatio(Ratio ratio, int64_t multiplier, int64_t divisor);

// A whole-valued index's figures as exact ratios: the mean sum / n, the quartiles in
// quarters, the extremes over 1.
struct ExactDistribution {
    Ratio mean, firstQuartile, median, thirdQuartile, minimum, maximum;
    bool operator==(const ExactDistribution&) const = default;
};

struct Distribution {
    int count = 0; // files with the value; the figures below are 0 when it is 0
    double mean = 0;
    std::optional<double> standardDeviation; // sample; none below 2 values
    double median = 0;
    double firstQuartile = 0;
    double thirdQuartile = 0;
    double minimum = 0;
    double maximum = 0;
    std::optional<ExactDistribution> exact; // whole-valued indices with values
};

// The distribution of a set of values. `whole` asks for the exact figures as well and
// requires whole numbers.
Distribution distribution(std::vector<double> values, bool whole);

// The QUARTILE.INC of sorted values, p = quarter / 4 (0 to 4); values not empty.
double quartile(const std::vector<double>& sorted, int quarter);

// The percentile rank of `value` among the sorted values of the group, in tenths of a
// per cent; none for an empty group.
std::optional<int64_t> percentileRankTenths(const std::vector<double>& sorted, double value);

constexpr int MaxHistogramBins = 20;

struct HistogramBin {
    int64_t from = 0; // ms, included
    int64_t to = 0;   // ms, not included
    int count = 0;
    bool operator==(const HistogramBin&) const = default;
};

struct Histogram {
    int64_t binWidth = 0; // ms
    std::vector<HistogramBin> bins; // none for no values
};

// The histogram of whole millisecond values by the rule above.
Histogram histogram(const std::vector<double>& values);

// The statistics of a group, fed in file order. Only the index values are kept (see
// the memory rule above); finish() computes the distributions, the ranks and the
// histogram once all files are in. Adding after finish() asks for finish() again.
class GroupStatistics {
public:
    void add(const ExaminationIndices& indices);
    void add(const GroupRow& row);
    std::size_t fileCount() const;

    void finish();

    // After finish():
    const Distribution& distributionOf(GroupIndex index) const;
    const Histogram& switchingHistogram() const;
    // The rank of file `file` (in the order added) for T1, T2, T3 or the switching
    // time, in tenths of a per cent; none where the file has no value or the index
    // has no rank.
    std::optional<int64_t> rankTenths(std::size_t file, GroupIndex index) const;

private:
    // Whole values in 4 bytes, real ones in 8, so that a row costs 104 bytes: an absent
    // whole value is AbsentWhole, one that does not fit is WideWhole with its value in
    // m_wide; an absent real value is NaN.
    static constexpr int32_t AbsentWhole = std::numeric_limits<int32_t>::min();
    static constexpr int32_t WideWhole = AbsentWhole + 1;
    static constexpr std::size_t RealIndexCount = 6;
    static constexpr std::size_t WholeIndexCount = GroupIndexCount - RealIndexCount;
    struct StoredRow {
        std::array<int32_t, WholeIndexCount> whole;
        std::array<double, RealIndexCount> real;
    };
    static_assert(sizeof(StoredRow) == 104, "a group row is 104 bytes");
    // -1 marks no rank; 0 to 1000 fit two bytes.
    using StoredRanks = std::array<int16_t, RankedIndexCount>;
    static_assert(sizeof(StoredRanks) == 8, "a row of ranks is 8 bytes");

    // Rows in blocks of RowsPerBlock: the store grows without copying and without the
    // doubled capacity of one vector; a block of 80 KiB stays below the size from which
    // the allocator maps whole pages of its own.
    static constexpr std::size_t RowsPerBlock = 512;
    const StoredRow& row(std::size_t file) const;
    // The value of index k (a position in GroupIndices) of a file, or none.
    std::optional<double> value(std::size_t file, std::size_t k) const;

    std::vector<std::unique_ptr<StoredRow[]>> m_blocks;
    std::size_t m_rowCount = 0;
    std::map<std::pair<std::size_t, std::size_t>, int64_t> m_wide; // (file, index) -> value
    std::vector<StoredRanks> m_ranks;
    std::array<Distribution, GroupIndexCount> m_distributions;
    Histogram m_switchingHistogram;
};

} // namespace vizode::report
