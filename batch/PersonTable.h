#pragma once
// The table of one row per examined person that `vizode-batch --table` writes: each
// file's task times, switching time, error kinds, means, coefficients of variation and
// task 3's pace change, all from each task's last attempt with responses, for a
// spreadsheet or a statistics program. It only composes rows, in the form of the
// figures table (UTF-8, RFC 4180 or ";" with a decimal comma, CR LF); opening and saving
// the file is the batch run's.

#include "BatchRun.h"
#include "Figures.h"

#include <set>
#include <string>
#include <utility>

namespace vizode::batch {

// The byte-order mark and the heading row, the rank columns before the warning.
std::string personTableHead(const CsvForm& form);

// The percentile ranks in the group of T1, T2, T3 and the switching time: the run adds
// them before the last field (the warning) of every row once the whole group is read.
inline constexpr const char* RankHeadings[] = {"Ранг T1, %", "Ранг T2, %", "Ранг T3, %", "Ранг переключения, %"};

// The row of a file that was read, without the rank columns; state is "ok" or the message of what failed after
// the reading (the figures are still the file's). pastEnd holds the attempts (task,
// attempt) whose records run past the end of the data: the last column warns when the
// row's figures come from one of them.
std::string personTableRow(const std::string& file, const report::Examination& examination,
                           const std::string& state, const std::set<std::pair<int, int>>& pastEnd,
                           const CsvForm& form);

// The row of a file that could not be read: its name and the message, nothing else.
std::string personTableFailedRow(const std::string& file, const std::string& message, const CsvForm& form);

} // namespace vizode::batch
