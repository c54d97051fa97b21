#include "KLan.h"

#include "ComparisonWindow.h"
#include "FileNames.h"
#include "Report.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace vizode::app {

namespace {

class CompareBusyCursor {
public:
    CompareBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CompareBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    CompareBusyCursor(const CompareBusyCursor&) = delete;
    CompareBusyCursor& operator=(const CompareBusyCursor&) = delete;
};

} // namespace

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

    CompareBusyCursor busy;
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

// Сохранить отчёт… of the comparison window: the comparison as a PDF, proposed as
// "<stem A> - <stem B> Vizode.pdf" in Results/, each stem in its safe form.
void TForm1::comparisonSaveClick()
{
    if (!m_comparisonWindow)
        return;
    const report::ComparisonContent& content = m_comparisonWindow->content();
    m_comparisonReportDialog.filter = QStringLiteral("PDF Files (*.pdf)|*.PDF");
    m_comparisonReportDialog.overwritePrompt = true;
    m_comparisonReportDialog.enableSizing = true;
    m_comparisonReportDialog.initialDir = m_exeDir + QStringLiteral("Results");
    m_comparisonReportDialog.title = QStringLiteral("Запись сравнения в pdf-файл");
    m_comparisonReportDialog.fileName = m_exeDir + QStringLiteral("Results/") + dialogs::safeFileStem(content.stemA)
        + QStringLiteral(" - ") + dialogs::safeFileStem(content.stemB) + QStringLiteral(" Vizode.pdf");
    const std::optional<QString> chosen = m_dialogs->saveFile(m_comparisonWindow, m_comparisonReportDialog);
    if (!chosen)
        return;
    m_comparisonReportDialog.fileName = *chosen;
    // As with the report: the file gets the .pdf extension, and a file of the changed
    // name that the dialog did not ask about is not replaced without asking.
    const QString target = dialogs::changeFileExt(*chosen, QStringLiteral(".pdf"));
    if (target != *chosen && QFileInfo::exists(target) && !m_dialogs->confirmReplace(m_comparisonWindow, target))
        return;
    CompareBusyCursor busy;
    report::writeComparisonPdf(content, target);
}

} // namespace vizode::app
