#include "KLan.h"

#include "ReportCommands.h"

namespace vizode::app {

// Save > Report (PDF): the examination as the window shows it now (charts with their
// visible marks, the analysis with unsaved edits). The charts of tasks the last results
// file did not hold are left out: they would show an earlier file's data.
void TForm1::mmSaveReportClick()
{
    report::runReportSave({this, *m_dialogs, m_reportDialog, m_exeDir}, FileStem(), [this] {
        report::ReportContent content;
        content.subjectLine = SubjectLine();
        content.resultsFileName = report::displayFileName(m_resultsFileName);
        content.date = QDate::currentDate();
        for (const report::TaskResponses& task : m_examination.tasks)
            content.charts.push_back({task.task, m_chartSet->chart(task.task)->content()});
        content.figures = report::examinationFigures(m_examination);
        content.indices = report::examinationIndices(m_examination);
        content.analysis = meAnalysis->document();
        return content;
    });
}

} // namespace vizode::app
