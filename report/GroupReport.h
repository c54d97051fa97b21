#pragma once
// The group report of vizode-batch --summary as a PDF document, A4 portrait: how many
// examinations the group holds and how many files were left out (with their reasons,
// counted), per index n, mean, sample SD, median, quartiles and extremes with a box plot
// on the index's own scale, and one histogram of the switching time. Everything is
// vector graphics and the fonts are embedded; the document stays two or three pages
// whatever the group's size, since it shows figures, never one row per file.

#include "GroupStatistics.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>
#include <string>

namespace vizode::report {

struct GroupReportContent {
    const GroupStatistics* statistics = nullptr; // finished
    std::size_t leftOut = 0;                      // files that could not be read
    std::map<std::string, std::size_t> reasons;   // message -> files
    QDate date;
};

// A figure of a distribution in the index's display unit (seconds, responses, ms, per
// cent), one decimal; whole-valued indices from their exact ratio.
QString distributionFigure(GroupIndex index, const Ratio& exact);
QString distributionFigure(GroupIndex index, double value);

QByteArray renderGroupPdf(const GroupReportContent& content);
// Whole or not at all; throws ReportWriteError.
void writeGroupPdf(const GroupReportContent& content, const QString& fileName);

} // namespace vizode::report
