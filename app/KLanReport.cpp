#include "KLan.h"

#include "FileNames.h"
#include "Report.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace vizode::app {

namespace {

// The report is written in one go; the hourglass shows meanwhile.
class ReportBusyCursor {
public:
    ReportBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ReportBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    ReportBusyCursor(const ReportBusyCursor&) = delete;
    ReportBusyCursor& operator=(const ReportBusyCursor&) = delete;
};

} // namespace

// Save > Report (PDF): the examination as the window shows it now (charts with their
// visible marks, the analysis with unsaved edits) as a PDF file. The charts of tasks the
// last results file did not hold are left out: they would show an earlier file's data.
void TForm1::mmSaveReportClick()
{
    m_reportDialog.filter = QStringLiteral("PDF Files (*.pdf)|*.PDF");
    m_reportDialog.overwritePrompt = true;
    m_reportDialog.enableSizing = true;
    m_reportDialog.initialDir = m_exeDir + QStringLiteral("Results");
    m_reportDialog.title = QStringLiteral("Запись отчёта в pdf-файл");
    m_reportDialog.fileName = dialogs::proposedResultsName(m_exeDir, FileStem(), QStringLiteral(" Vizode.pdf"));
    const std::optional<QString> chosen = m_dialogs->saveFile(this, m_reportDialog);
    if (!chosen)
        return;
    m_reportDialog.fileName = *chosen;

    // As with the pictures: the file gets its format's extension, and a file of the
    // changed name that the dialog did not ask about is not replaced without asking.
    const QString target = dialogs::changeFileExt(*chosen, QStringLiteral(".pdf"));
    if (target != *chosen && QFileInfo::exists(target) && !m_dialogs->confirmReplace(this, target))
        return;

    ReportBusyCursor busy;
    report::ReportContent content;
    content.subjectLine = SubjectLine();
    content.resultsFileName = report::displayFileName(m_resultsFileName);
    content.date = QDate::currentDate();
    for (const report::TaskResponses& task : m_examination.tasks)
        content.charts.push_back({task.task, m_chartSet->chart(task.task)->content()});
    content.figures = report::examinationFigures(m_examination);
    content.indices = report::examinationIndices(m_examination);
    content.analysis = meAnalysis->document();
    report::writeReportPdf(content, target);
}

} // namespace vizode::app
