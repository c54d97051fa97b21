#pragma once
// The table of one row per examined person that `vizode-batch --table` writes: each
// file's task times, switching time, error kinds, means, coefficients of variation and
// task 3's pace change, all from each task's last attempt with responses, for a
// spreadsheet or a statistics program. It only composes rows (UTF-8, RFC 4180, CR LF);
// opening and saving the file is the batch run's.

#include "Figures.h"

#include <string>

namespace vizode::batch {

// The byte-order mark and the heading row.
std::string personTableHead();

// The row of a file that was read; state is "ok" or the message of what failed after
// the reading (the figures are still the file's).
std::string personTableRow(const std::string& file, const report::Examination& examination,
                           const std::string& state);

// The row of a file that could not be read: its name and the message, nothing else.
std::string personTableFailedRow(const std::string& file, const std::string& message);

} // namespace vizode::batch
