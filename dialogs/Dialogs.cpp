#include "Dialogs.h"

#include "FileColumnsProxy.h"
#include "FontColourDialog.h"
#include "ScreenFit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

namespace vizode::dialogs {

namespace {

QString nearestExistingFolder(QString folder)
{
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// Sizes, types and dates in Russian, in a list wide enough to read every column: name,
// size ("37,1 КБ"), type ("изображение GIF") and date ("16.12.2026 03:26").
void showRussianColumns(QFileDialog& dialog)
{
    dialog.setProxyModel(new FileColumnsProxy(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(DefaultFileDialogSize);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int widths[] = {300, 110, 190, 140};
        for (int column = 0; column < 4; ++column)
            list->header()->resizeSection(column, widths[column]);
    }
}

} // namespace

QStringList QtDialogs::nameFilters(const QString& filter)
{
    // Entries come in pairs: what the user sees, then the patterns (";"-separated).
    // Qt takes the patterns from the last bracketed part of a name filter and, with
    // HideNameFilterDetails, shows only what stands before it, so "GIF Files (*.gif)"
    // with "*.GIF" becomes "GIF Files (*.gif) (*.GIF)" and shows "GIF Files (*.gif)".
    const QStringList parts = filter.split(u'|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        result.append(parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return result;
}

std::unique_ptr<QFileDialog> QtDialogs::createFileDialog(QWidget* parent,
                                                         const FileDialogSettings& settings,
                                                         bool forSaving)
{
    auto dialog = std::make_unique<QFileDialog>(parent, settings.title);
    // Qt's own dialog everywhere: it follows every setting below, and its texts come
    // from the translator the program loads.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(!forSaving && settings.fileMustExist ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !settings.overwritePrompt);
    dialog->setSizeGripEnabled(settings.enableSizing);
    showRussianColumns(*dialog);
    // Patterns match whatever the case of the name ("*.TXT" lists x.txt), as users of
    // the program are used to.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    const QStringList filters = nameFilters(settings.filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    const bool haveInitialDir = !settings.initialDir.isEmpty() && QFileInfo(settings.initialDir).isDir();
    if (haveInitialDir)
        dialog->setDirectory(settings.initialDir);
    if (!settings.fileName.isEmpty()) {
        const QFileInfo proposed(settings.fileName);
        if (proposed.isRelative() || proposed.absoluteDir().exists()) {
            dialog->selectFile(settings.fileName);
        } else {
            // A proposed name in a folder that does not exist (no Results beside the
            // program) is offered by its file name, in the initial folder or else in the
            // nearest folder above it that exists.
            if (!haveInitialDir)
                dialog->setDirectory(nearestExistingFolder(proposed.absolutePath()));
            dialog->selectFile(proposed.fileName());
        }
    }
    fitDialogToScreen(*dialog, parent);
    return dialog;
}

namespace {

std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

std::optional<QString> QtDialogs::openFile(QWidget* parent, const FileDialogSettings& settings)
{
    return runFileDialog(*createFileDialog(parent, settings, false));
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const FileDialogSettings& settings)
{
    return runFileDialog(*createFileDialog(parent, settings, true));
}

std::optional<FontChoice> QtDialogs::chooseFont(QWidget* parent, const FontChoice& initial)
{
    FontColourDialog dialog(parent);
    dialog.setChoice(initial);
    fitDialogToScreen(dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool QtDialogs::confirmReplace(QWidget* parent, const QString& fileName)
{
    const QString text = QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                             .arg(QDir::toNativeSeparators(fileName));
    return showMessageBox(parent, QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace vizode::dialogs
