#pragma once
// The commands that save a PDF report: Save > Report (PDF) of the main window and
// Сохранить отчёт… of the comparison window. The user picks a file in the command's own
// save dialog (each keeps its settings from one use to the next and changes nothing in
// the window's shared dialog); the file gets the extension ".pdf", and a file of the
// changed name is not replaced without asking. The hourglass shows while the report is
// written.
//
// Nothing is caught here: a report that cannot be written throws ReportWriteError, whose
// text the window's error display shows. The documents themselves are drawn by
// Report.h and ComparisonReport.h, which know no widget.

#include "ComparisonReport.h"
#include "Dialogs.h"
#include "Report.h"

#include <QString>

#include <functional>

class QWidget;

namespace vizode::report {

// What a report command takes from its window.
struct ReportSaveContext {
    QWidget* window;                     // parent of the dialogs
    dialogs::Dialogs& dialogs;
    dialogs::FileDialogSettings& dialog; // the command's own save dialog
    QString exeDir;                      // ends with the path separator
};

// Save > Report (PDF): proposes exeDir + "Results/" + the safe form of fileStem +
// " Vizode.pdf". content() is called once a file has been chosen: the report shows the
// examination as the window shows it at that moment.
void runReportSave(const ReportSaveContext& context, const QString& fileStem,
                   const std::function<ReportContent()>& content);

// Сохранить отчёт… of the comparison window: proposes "<stem A> - <stem B> Vizode.pdf" in
// Results/, each stem in its safe form.
void runComparisonSave(const ReportSaveContext& context, const ComparisonContent& content);

} // namespace vizode::report
