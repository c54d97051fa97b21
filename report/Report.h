#pragma once
// The report of one examination as a PDF document, A4 portrait, in Russian: a header
// (subject line, results file, date of the report), the charts drawn as vector graphics
// by the chart painter (the same drawing as on the screen, so they stay sharp at any
// zoom), the block of the method's indices, the figures of every task as a table, and
// the analysis document with its own fonts, sizes, colours and alignment. Every page
// carries "стр. N из M" and, from page 2 on, the subject line. Qt embeds the faces it
// uses, so the file looks the same everywhere, and its text can be selected and searched.
// No text is cut without a visible "…": long lines are wrapped.
//
// Knows no widget and may run on any thread; it paints through QPainter only.

#include "ChartPainter.h"
#include "Figures.h"
#include "Indices.h"
#include "UserError.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

class QTextDocument;

namespace vizode::report {

// A chart for the report: the task it shows and what the chart draws.
struct ReportChart {
    int task = 0; // 1 to 3
    chart::ChartContent content;
};

struct ReportContent {
    QString subjectLine;
    QString resultsFileName; // as shown in the header: the file's name
    QDate date;              // of the report
    // The charts of the tasks the file holds, in task order; tasks 1 and 2 stand side by
    // side at 511 x 369, task 3 across the width at 1023 x 369, scaled to the page.
    std::vector<ReportChart> charts;
    std::vector<TaskFigures> figures;
    // The method's indices, shown as the block "Показатели методики" under the charts;
    // none gives no block.
    std::optional<ExaminationIndices> indices;
    // The analysis document; none or an empty one gives no analysis pages.
    const QTextDocument* analysis = nullptr;
};

// A report that cannot be written, with the text the user sees: "Cannot create file
// %1" or "Failed to Save Stream", the texts every save shares (errors/Messages.h).
class ReportWriteError : public errors::UserError {
public:
    using errors::UserError::UserError;
    static ReportWriteError createFailed(const QString& fileName);
    static ReportWriteError saveFailed();
};

// The whole PDF file in memory.
QByteArray renderReportPdf(const ReportContent& content);

// Writes the report under fileName (exactly that name) through a temporary file that
// replaces the target only when complete. Throws ReportWriteError.
void writeReportPdf(const ReportContent& content, const QString& fileName);

// The one place a PDF of ours reaches the disk: the whole of bytes under fileName, through
// a temporary file that replaces the target only when complete. Throws ReportWriteError.
void writePdfFile(const QByteArray& bytes, const QString& fileName);

// The name of the results file as the report's header shows it (the last path part).
QString displayFileName(const QString& path);

} // namespace vizode::report
