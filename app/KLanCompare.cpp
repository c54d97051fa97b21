#include "KLan.h"

#include "BusyCursor.h"
#include "ComparisonWindow.h"
#include "ReportCommands.h"

namespace vizode::app {

// Сравнить…: the loaded examination (A) against a second results file (B), chosen in the
// dialog of Data. B is read in full before anything changes, so a file that cannot be
// read shows Data's message and leaves the comparison window as it was.
void TForm1::compareClick()
{
    if (!m_examinationLoaded)
        return;
    m_compareDialog.title = QStringLiteral("Данные по методике \"Шульте-Горбова\"");
    m_compareDialog.filter = QStringLiteral("Data Files (*.txt)|*.TXT");
    m_compareDialog.initialDir = m_exeDir + QStringLiteral("Data");
    m_compareDialog.fileName.clear();
    m_compareDialog.hideReadOnly = true;
    m_compareDialog.enableSizing = true;
    m_compareDialog.fileMustExist = false;
    m_compareDialog.pathMustExist = false;
    m_compareDialog.overwritePrompt = false;
    const std::optional<QString> chosen = m_dialogs->openFile(this, m_compareDialog);
    if (!chosen)
        return;

    dialogs::BusyCursor busy;
    const report::Examination other = report::readExamination(chosen->toStdString());
    const report::ComparisonContent content =
        report::comparisonContent(m_examination, report::displayFileName(m_resultsFileName), other,
                                  report::displayFileName(*chosen), QDate::currentDate());
    if (!m_comparisonWindow)
        m_comparisonWindow = new ComparisonWindow(this, [this] { runCommand([this] { comparisonSaveClick(); }); });
    m_comparisonWindow->showComparison(content);
    m_comparisonWindow->show();
    m_comparisonWindow->raise();
    m_comparisonWindow->activateWindow();
}

// Сохранить отчёт… of the comparison window.
void TForm1::comparisonSaveClick()
{
    if (!m_comparisonWindow)
        return;
    report::runComparisonSave({m_comparisonWindow, *m_dialogs, m_comparisonReportDialog, m_exeDir},
                              m_comparisonWindow->content());
}

} // namespace vizode::app
