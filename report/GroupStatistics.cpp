/*
 * Stores one examination's indices at a time in a compact row and later turns the rows into group
 * figures. add() passes the indices through groupRow() and indexValue() into the fixed order of
 * GroupIndices; a position in that array then identifies the index in the rows, the wide values
 * and the distributions alike. finish() walks the store one index at a time, sorts the present
 * values and derives the distribution, the ranks of the ranked indices and the switching histogram
 * from that one sorted column. The figures are to be read after finish(), and a later add() drops
 * the ranks until finish() runs again.
 */
#include "GroupStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vizode::report {

// A pair of quantity and task that the group does not list, such as the pace change of task 1,
// gives none.
std::optional<std::size_t> groupIndexPosition(GroupIndex index)
{
    for (std::size_t k = 0; k < GroupIndices.size(); ++k)
        if (GroupIndices[k] == index)
            return k;
    return std::nullopt;
}

std::optional<double> indexValue(const ExaminationIndices& indices, GroupIndex index)
{
    const auto whole = [](std::optional<int64_t> v) {
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    };
    // Answered before the attempt lookup, because this index carries task 0 and its value sits on
    // the examination itself, not on an attempt.
    if (index.quantity == Quantity::SwitchingTime)
        return whole(indices.switchingTime);
    const AttemptIndices* attempt = indices.lastAttempt(index.task);
    // Null covers both a task the examination does not hold and a task without an attempt that has
    // figures; either way the index is left out of the group's n.
    if (!attempt)
        return std::nullopt;
    switch (index.quantity) {
    case Quantity::TaskTime:
        return static_cast<double>(attempt->time);
    case Quantity::WrongResponses:
        return attempt->figures.wrongResponses;
    case Quantity::ColourErrors:
        return attempt->errors.colour;
    case Quantity::SequenceErrors:
        return attempt->errors.sequence;
    case Quantity::MeanResponseTime:
        return attempt->figures.mean;
    case Quantity::Variation:
        return attempt->figures.coefficientOfVariation;
    case Quantity::PaceChange:
        return whole(attempt->paceChangeTenths);
    case Quantity::SwitchingTime:
        break;
    }
    return std::nullopt;
}

GroupRow groupRow(const ExaminationIndices& indices)
{
    GroupRow row;
    for (std::size_t k = 0; k < GroupIndices.size(); ++k)
        row[k] = indexValue(indices, GroupIndices[k]);
    return row;
}

// Scaling and division go into one fraction, so the value is rounded only once. A mean of 12345 /
// 2 ms with multiplier 1 and divisor 100 becomes 12345 / 200 = 61.7, hence 62 tenths of a second.
// Both products must fit 64 bits with room for the doubling in roundedQuotient().
int64_t roundedRatio(Ratio ratio, int64_t multiplier, int64_t divisor)
{
    return roundedQuotient(ratio.numerator * multiplier, ratio.denominator * divisor);
}

// For 10, 20, 30, 40 and quarter 1 the position is 3 quarters: low is 0, the weight is 3, and the
// result is 10 + 10 x 3 / 4 = 17.5. An empty vector would make size() - 1 wrap around, so callers
// check for that first.
double quartile(const std::vector<double>& sorted, int quarter)
{
    // Position (n - 1) p with p = quarter / 4: whole part and remainder in quarters, so
    // that the weights 0, 1/4, 1/2 and 3/4 are exact.
    const std::size_t quarters = (sorted.size() - 1) * static_cast<std::size_t>(quarter);
    const std::size_t low = quarters / 4;
    const std::size_t weight = quarters % 4;
    // A position that falls on a value returns early, which also keeps low + 1 inside the vector:
    // for a single value, or for quarter 4, low is already the last element.
    if (weight == 0)
        return sorted[low];
    return sorted[low] + (sorted[low + 1] - sorted[low]) * static_cast<double>(weight) / 4.0;
}

namespace {

// The same quartile of whole values in quarters: 4 x[low] + w (x[low+1] - x[low]).
int64_t quartileQuarters(const std::vector<double>& sorted, int quarter)
{
    const std::size_t quarters = (sorted.size() - 1) * static_cast<std::size_t>(quarter);
    const std::size_t low = quarters / 4;
    const auto weight = static_cast<int64_t>(quarters % 4);
    const auto lowValue = static_cast<int64_t>(sorted[low]);
    // Staying in integers keeps the result exact. For 10, 20, 30, 40 and quarter 1 it is 4 x 10 +
    // 3 x 10 = 70, which the caller stores as 70 / 4. The early return avoids reading past the
    // last value, as in quartile().
    if (weight == 0)
        return 4 * lowValue;
    return 4 * lowValue + weight * (static_cast<int64_t>(sorted[low + 1]) - lowValue);
}

} // namespace

Distribution distribution(std::vector<double> values, bool whole)
{
    Distribution d;
    // No values leave the count and figures at 0 and both optionals unset, so the divisions by n
    // below never see zero.
    if (values.empty())
        return d;
    // The group hands its columns over sorted already.
    if (!std::is_sorted(values.begin(), values.end()))
        std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    d.count = static_cast<int>(n);
    d.minimum = values.front();
    d.maximum = values.back();
    d.median = quartile(values, 2);
    d.firstQuartile = quartile(values, 1);
    d.thirdQuartile = quartile(values, 3);

    if (whole) {
        // Whole values sum exactly in 64 bits: 100 000 task times of 255 responses of
        // the largest 32-bit time stay below 2^57.
        int64_t sum = 0;
        for (double v : values)
            sum += static_cast<int64_t>(v);
        ExactDistribution exact;
        exact.mean = {sum, static_cast<int64_t>(n)};
        exact.median = {quartileQuarters(values, 2), 4};
        exact.firstQuartile = {quartileQuarters(values, 1), 4};
        exact.thirdQuartile = {quartileQuarters(values, 3), 4};
        exact.minimum = {static_cast<int64_t>(values.front()), 1};
        exact.maximum = {static_cast<int64_t>(values.back()), 1};
        d.exact = exact;
        // The exact sum is converted once and divided once, so the mean does not gather a rounding
        // error per value as a floating sum could.
        d.mean = static_cast<double>(sum) / static_cast<double>(n);
    } else {
        double sum = 0;
        for (double v : values)
            sum += v;
        d.mean = sum / static_cast<double>(n);
    }
    // A single value would divide by n - 1 = 0, so the deviation stays unset. The mean has to be
    // final before this step, whichever branch above set it.
    if (n >= 2) {
        // Two passes: the squares of the deviations from the mean, not the mean of the
        // squares, so that large times with a small spread keep their digits.
        double squares = 0;
        for (double v : values)
            squares += (v - d.mean) * (v - d.mean);
        d.standardDeviation = std::sqrt(squares / static_cast<double>(n - 1));
    }
    return d;
}

std::optional<int64_t> percentileRankTenths(const std::vector<double>& sorted, double value)
{
    if (sorted.empty())
        return std::nullopt;
    // The two bounds enclose the run of values equal to the given one. In 10, 20, 20, 40 the value
    // 20 has 1 below and 2 equal, which gives 1000 x (2 + 2) / 8 = 500, that is 50.0 per cent. The
    // second search starts at the first bound, since nothing before it can be equal.
    const auto below = std::lower_bound(sorted.begin(), sorted.end(), value);
    const auto above = std::upper_bound(below, sorted.end(), value);
    const int64_t strictlyBelow = below - sorted.begin();
    const int64_t equal = above - below;
    // 100 (below + equal / 2) / n in tenths = 1000 (2 below + equal) / (2 n), one fraction.
    return roundedQuotient(1000 * (2 * strictlyBelow + equal), 2 * static_cast<int64_t>(sorted.size()));
}

namespace {

// Plain division truncates towards zero, which would put -500 and 500 ms into the same bin 0.
// Rounding down sends -1500 with a width of 1000 to bin -2. The divisor must be positive.
int64_t floorDivide(int64_t value, int64_t divisor)
{
    const int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

} // namespace

Histogram histogram(const std::vector<double>& values)
{
    Histogram h;
    if (values.empty())
        return h;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const auto minimum = static_cast<int64_t>(*low);
    const auto maximum = static_cast<int64_t>(*high);
    // 1, 2, 5, 10, 20, 50, ... seconds: round numbers an examiner reads off the axis.
    const int64_t steps[] = {1, 2, 5};
    int64_t first = 0;
    int64_t binCount = 0;
    // Widths are tried in rising order and the first that fits wins. For values from -1500 to
    // 42000 ms a width of 1000 needs 45 bins and 2000 needs 23, while 5000 needs 10 and is taken.
    // The inner break leaves only the step loop, so found carries the result to the outer one.
    for (int64_t power = 1000;; power *= 10) {
        bool found = false;
        for (int64_t step : steps) {
            h.binWidth = step * power;
            first = floorDivide(minimum, h.binWidth);
            binCount = floorDivide(maximum, h.binWidth) - first + 1;
            if (binCount <= MaxHistogramBins) {
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    h.bins.resize(static_cast<std::size_t>(binCount));
    for (int64_t k = 0; k < binCount; ++k)
        h.bins[static_cast<std::size_t>(k)] = {(first + k) * h.binWidth, (first + k + 1) * h.binWidth, 0};
    // Subtracting first turns a bin number counted from zero time into a position in the vector.
    // It uses the same floorDivide() as the bin count, so the minimum lands in the first bin and
    // the maximum in the last.
    for (double v : values)
        ++h.bins[static_cast<std::size_t>(floorDivide(static_cast<int64_t>(v), h.binWidth) - first)].count;
    return h;
}

void GroupStatistics::add(const ExaminationIndices& indices)
{
    add(groupRow(indices));
}

namespace {

// Where index k lies in a stored row: its place among the whole or among the real values.
constexpr std::array<std::size_t, GroupIndexCount> storedSlots()
{
    // Whole and real indices are numbered separately, in list order: T1 gets whole slot 0, the
    // mean response time of task 1 real slot 0, and the pace change, last in the list, whole slot
    // 13. Writing and reading a row both go through this table.
    std::array<std::size_t, GroupIndexCount> slots{};
    std::size_t whole = 0;
    std::size_t real = 0;
    for (std::size_t k = 0; k < GroupIndexCount; ++k)
        slots[k] = isWholeValued(GroupIndices[k].quantity) ? whole++ : real++;
    return slots;
}

constexpr std::array<std::size_t, GroupIndexCount> StoredSlots = storedSlots();

constexpr std::size_t realIndexCount()
{
    std::size_t count = 0;
    for (const GroupIndex& index : GroupIndices)
        count += isWholeValued(index.quantity) ? 0 : 1;
    return count;
}

} // namespace

void GroupStatistics::add(const GroupRow& row)
{
    static_assert(realIndexCount() == RealIndexCount, "the stored row holds every real index");
    // True for the very first row (0 = 0 x 512) and again whenever the last block is full. Rows
    // are only appended, so the last block is the one that takes the new row.
    if (m_rowCount == m_blocks.size() * RowsPerBlock)
        m_blocks.push_back(std::make_unique<StoredRow[]>(RowsPerBlock));
    StoredRow& stored = m_blocks.back()[m_rowCount % RowsPerBlock];
    for (std::size_t k = 0; k < GroupIndexCount; ++k) {
        const std::size_t slot = StoredSlots[k];
        if (!isWholeValued(GroupIndices[k].quantity)) {
            stored.real[slot] = row[k] ? *row[k] : std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        if (!row[k]) {
            stored.whole[slot] = AbsentWhole;
            continue;
        }
        const auto value = static_cast<int64_t>(*row[k]);
        // The strict comparison also sends a value equal to either marker to m_wide, so a stored
        // marker cannot be mistaken for a real measurement. Strongly negative switching times take
        // the same path.
        if (value > WideWhole && value <= std::numeric_limits<int32_t>::max()) {
            stored.whole[slot] = static_cast<int32_t>(value);
        } else {
            stored.whole[slot] = WideWhole;
            m_wide[{m_rowCount, k}] = value;
        }
    }
    // Raised only after the loop, because m_wide uses the old count as the file number, the same
    // key value() looks up.
    ++m_rowCount;
    // The new row changes n and so possibly every rank. With the ranks emptied, rankTenths()
    // answers none until finish() has run again.
    m_ranks.clear();
    m_ranks.shrink_to_fit();
}

const GroupStatistics::StoredRow& GroupStatistics::row(std::size_t file) const
{
    return m_blocks[file / RowsPerBlock][file % RowsPerBlock];
}

std::optional<double> GroupStatistics::value(std::size_t file, std::size_t k) const
{
    const StoredRow& stored = row(file);
    const std::size_t slot = StoredSlots[k];
    if (!isWholeValued(GroupIndices[k].quantity)) {
        const double real = stored.real[slot];
        // NaN stands for absence here, and since it equals nothing, not even itself, it has to be
        // tested with isnan().
        return std::isnan(real) ? std::nullopt : std::optional<double>(real);
    }
    const int32_t whole = stored.whole[slot];
    if (whole == AbsentWhole)
        return std::nullopt;
    if (whole == WideWhole)
        return static_cast<double>(m_wide.at({file, k}));
    return static_cast<double>(whole);
}

std::size_t GroupStatistics::fileCount() const
{
    return m_rowCount;
}

void GroupStatistics::finish()
{
    m_ranks.assign(m_rowCount, StoredRanks{-1, -1, -1, -1});
    // One index at a time: its present values, sorted, are all the extra memory needed.
    std::vector<double> column;
    for (std::size_t k = 0; k < GroupIndexCount; ++k) {
        column.reserve(m_rowCount);
        for (std::size_t file = 0; file < m_rowCount; ++file)
            if (const std::optional<double> v = value(file, k))
                column.push_back(*v);
        std::sort(column.begin(), column.end());
        if (GroupIndices[k].quantity == Quantity::SwitchingTime)
            m_switchingHistogram = histogram(column);
        // Ranks and histogram read the column while it is still filled and sorted; both steps must
        // stay ahead of the move into distribution().
        for (std::size_t r = 0; r < RankedIndexCount; ++r) {
            if (RankedIndices[r] != GroupIndices[k])
                continue;
            for (std::size_t file = 0; file < m_rowCount; ++file)
                if (const std::optional<double> v = value(file, k))
                    m_ranks[file][r] = static_cast<int16_t>(*percentileRankTenths(column, *v));
        }
        // Moved, not copied: the column is the only extra memory.
        m_distributions[k] = distribution(std::move(column), isWholeValued(GroupIndices[k].quantity));
        // A fresh vector replaces the moved-from one, whose contents are unspecified, so that the
        // next index starts empty.
        column = std::vector<double>();
    }
}

const Distribution& GroupStatistics::distributionOf(GroupIndex index) const
{
    const std::optional<std::size_t> position = groupIndexPosition(index);
    if (!position)
        throw std::invalid_argument("not an index of the group");
    return m_distributions[*position];
}

const Histogram& GroupStatistics::switchingHistogram() const
{
    return m_switchingHistogram;
}

std::optional<int64_t> GroupStatistics::rankTenths(std::size_t file, GroupIndex index) const
{
    // Covers an unknown file number as well as a group not yet finished, whose rank table is
    // empty.
    if (file >= m_ranks.size())
        return std::nullopt;
    for (std::size_t r = 0; r < RankedIndexCount; ++r)
        if (RankedIndices[r] == index)
            return m_ranks[file][r] < 0 ? std::nullopt : std::optional<int64_t>(m_ranks[file][r]);
    return std::nullopt;
}

} // namespace vizode::report
