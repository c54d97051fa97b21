#pragma once
// Everything the program does with the analysis area meAnalysis: emptying it at
// start-up, loading the companion analysis file after a results file has been read,
// the commands of its popup menu and Save > Analysis. File errors are thrown as
// exceptions carrying the user's message; the window shows them.

#include "AnalysisEdit.h"
#include "Dialogs.h"

#include <QString>

class QWidget;

namespace vizode::analysis {

// The title of Save > Analysis's dialog.
inline constexpr char16_t SaveAnalysisTitle[] =
    u"Запись результатов выполнения методики Шульте-Горбова в rtf.файл";

class AnalysisCommands {
public:
    // area: meAnalysis; saveDialog: the window's shared save-dialog settings.
    AnalysisCommands(AnalysisEdit* area, dialogs::Dialogs& dialogs, dialogs::FileDialogSettings& saveDialog,
                     QWidget* dialogParent);

    // Empties the area and resets its modified flag.
    void clearAtStartUp();
    // Loads the results file's companion (its name with the extension ".rtf") as RTF, or
    // as code page 1251 text when it is not RTF; empties the area when there is none.
    void loadCompanion(const QString& resultsFileName);

    void miUnDoClick();
    void miCutClick();
    void miCopyClick();
    void miPasteClick();
    void miSelectAllClick();
    void miFontClick();
    void miLeftClick();
    void miCenterClick();
    void miRightClick();

    // Save > Analysis: proposes exeDir + "Results/" + fileStem + " Vizode.rtf".
    void mmSaveAnalysisClick(const QString& exeDir, const QString& fileStem);

    // The proposed name of Save > Analysis.
    static QString proposedAnalysisName(const QString& exeDir, const QString& fileStem);

private:
    // A fresh caret at the start of the document, carrying no format of its own, so that
    // typing into a new document uses the area's default font.
    void resetCaret();
    dialogs::FontChoice selectionFont() const;
    void applySelectionFont(const dialogs::FontChoice& choice);

    AnalysisEdit* m_area;
    dialogs::Dialogs& m_dialogs;
    dialogs::FileDialogSettings& m_saveDialog;
    QWidget* m_dialogParent;
};

} // namespace vizode::analysis
