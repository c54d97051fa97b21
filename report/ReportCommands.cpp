/*
 * Both commands run in the same order: build a proposed name, let choosePdfTarget ask the user,
 * return with nothing written if it gives no file, then write under a busy cursor. They differ in
 * the proposed name, the dialog title and the writer called. Exceptions pass through to the
 * caller.
 */
#include "ReportCommands.h"

#include "BusyCursor.h"
#include "FileNames.h"
#include "SaveTarget.h"

#include <optional>

namespace vizode::report {

namespace {

// Sets up and shows a report's save dialog; the file to write, or nothing when the user
// cancels or will not replace a file of the changed name.
std::optional<QString> choosePdfTarget(const ReportSaveContext& context, const QString& title, const QString& proposed)
{
    // A reference, so the values set here stay in the caller's settings object after the call.
    dialogs::FileDialogSettings& dialog = context.dialog;
    dialog.filter = QStringLiteral("PDF Files (*.pdf)|*.PDF");
    dialog.overwritePrompt = true;
    dialog.enableSizing = true;
    dialog.initialDir = context.exeDir + QStringLiteral("Results");
    dialog.title = title;
    dialog.fileName = proposed;
    const std::optional<QString> chosen = context.dialogs.saveFile(context.window, dialog);
    if (!chosen)
        return std::nullopt;
    // Keeps the name as picked, before saveTarget deals with the extension.
    dialog.fileName = *chosen;
    return dialogs::saveTarget(context.dialogs, context.window, *chosen, QStringLiteral(".pdf"));
}

} // namespace

void runReportSave(const ReportSaveContext& context, const QString& fileStem,
                   const std::function<ReportContent()>& content)
{
    const std::optional<QString> target =
        choosePdfTarget(context, QStringLiteral("Запись отчёта в pdf-файл"),
                        dialogs::proposedResultsName(context.exeDir, fileStem, QStringLiteral(" Vizode.pdf")));
    if (!target)
        return;
    // Created after the dialogs have closed; as a local it is destroyed on leaving the function,
    // even when content() or the writing throws.
    dialogs::BusyCursor busy;
    writeReportPdf(content(), *target);
}

void runComparisonSave(const ReportSaveContext& context, const ComparisonContent& content)
{
    const QString proposed = context.exeDir + QStringLiteral("Results/") + dialogs::safeFileStem(content.stemA)
        + QStringLiteral(" - ") + dialogs::safeFileStem(content.stemB) + QStringLiteral(" Vizode.pdf");
    const std::optional<QString> target =
        choosePdfTarget(context, QStringLiteral("Запись сравнения в pdf-файл"), proposed);
    if (!target)
        return;
    dialogs::BusyCursor busy;
    writeComparisonPdf(content, *target);
}

} // namespace vizode::report
