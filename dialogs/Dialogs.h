#pragma once
// The program's modal dialogs behind one interface, so that commands can be driven in
// tests by a scripted stand-in. QtDialogs shows the real Qt dialogs.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace vizode::dialogs {

// Settings of a file dialog. The filter uses the "description|pattern" form of the
// program ("GIF Files (*.gif)|*.GIF"); patterns match case-insensitively.
// The main window keeps one of these for its shared save dialog: every user sets what
// it needs and leaves the rest as the last user left it.
struct FileDialogSettings {
    QString title;
    QString filter;
    QString initialDir;
    QString fileName;
    bool overwritePrompt = false;
    bool enableSizing = true;
    bool hideReadOnly = false;
    bool pathMustExist = false;
    bool fileMustExist = false;
};

// What the font dialog edits: face, size, style, effects and the text colour.
struct FontChoice {
    QFont font;
    QColor colour;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen full name, or nothing when the user cancels.
    virtual std::optional<QString> openFile(QWidget* parent, const FileDialogSettings& settings) = 0;
    // The confirmed full name (after the overwrite question when asked for), or nothing.
    virtual std::optional<QString> saveFile(QWidget* parent, const FileDialogSettings& settings) = 0;
    // The confirmed font, or nothing when the user cancels.
    virtual std::optional<FontChoice> chooseFont(QWidget* parent, const FontChoice& initial) = 0;
    // Yes/no question before replacing a file the save dialog did not ask about.
    virtual bool confirmReplace(QWidget* parent, const QString& fileName) = 0;
};

// The size a file dialog opens at: its name, size, type and date columns readable side
// by side beside the folder list.
inline constexpr QSize DefaultFileDialogSize(960, 560);

// The real dialogs (QFileDialog, the font dialog, QMessageBox).
class QtDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const FileDialogSettings& settings) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogSettings& settings) override;
    std::optional<FontChoice> chooseFont(QWidget* parent, const FontChoice& initial) override;
    bool confirmReplace(QWidget* parent, const QString& fileName) override;

    // The program's "description|pattern|description|pattern" filter as Qt name filters
    // whose visible part is exactly the description.
    static QStringList nameFilters(const QString& filter);
    // The file dialog that openFile and saveFile show, set up but not shown.
    static std::unique_ptr<QFileDialog> createFileDialog(QWidget* parent,
                                                         const FileDialogSettings& settings,
                                                         bool forSaving);
};

} // namespace vizode::dialogs
