#pragma once
// The main window: a fixed 1024 x 730 client area with the lowered top bevel, the work
// panel (three charts and the analysis area at fixed pixel places), the menu bar with
// its glyphs, the analysis area's popup menu and the About entry. Its handlers are the
// program's commands; each runs through the error display. The window holds no file
// logic of its own: reading, the analysis document and the exports are done by their
// modules, and the command states by CommandStates.

#include "CommandStates.h"
#include "ErrorDisplay.h"

#include "AnalysisCommands.h"
#include "ChartSet.h"
#include "Dialogs.h"
#include "Figures.h"
#include "WorkArea.h"

#include <QMainWindow>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QScreen;
class QScrollArea;
class QToolButton;

namespace vizode::app {

class ComparisonWindow;
class IndicesWindow;
class TAboutBox;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The command identifier of the About entry (and of the separator before it).
    static constexpr int AboutCommandId = 1025;

    // dialogs: the dialogs to use; the real Qt dialogs when none is given.
    explicit TForm1(dialogs::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The About box that the About entry shows and whose OK enables Data.
    void setAboutBox(TAboutBox* aboutBox);
    TAboutBox* aboutBox() const { return m_aboutBox; }

    // The fixed 1024 x 730 client area. It sits in a scroll area that shows all of it
    // wherever the screen has room for the whole window.
    QWidget* clientArea() const { return m_client; }
    QScrollArea* clientScrollArea() const { return m_clientScroll; }

    // Every command handler runs through here, so that an error reaches the user.
    void runCommand(const std::function<void()>& command);
    ErrorDisplay& errorDisplay() { return m_errorDisplay; }

    // Commands.
    void systemCommand(int commandId);
    void mmOpenClick();
    void mmChart12Click();
    void mmChart3Click();
    void mmSaveAnalysisClick();
    void btSaveClick();
    void mmSaveChart3Click();
    void mmSaveReportClick();
    void mmIndicesClick();
    void compareClick();
    void comparisonSaveClick();
    void spSH11Click(QToolButton* Sender);

    // What the commands of other modules use.
    const QString& ExeDir() const { return m_exeDir; }
    const QString& SubjectLine() const { return m_subject.SubjectLine; }
    const QString& FileStem() const { return m_subject.FileStem; }
    // FileStem as it may stand in a proposed file name: it can never lead the name out
    // of the Results folder.
    QString SafeFileStem() const;
    dialogs::FileDialogSettings& OpenDialog1() { return m_openDialog; }
    dialogs::FileDialogSettings& SaveDialog() { return m_saveDialog; }
    dialogs::Dialogs& dialogs() { return *m_dialogs; }
    analysis::AnalysisCommands& analysisCommands() { return *m_analysis; }
    results::ChartSet& chartSet() { return *m_chartSet; }
    const CommandTargets& commandTargets() const { return m_targets; }

    // Controls.
    QFrame* Bevel1 = nullptr;
    QWidget* paWork = nullptr;
    chart::ChartWidget* ChartSH1 = nullptr;
    chart::ChartWidget* ChartSH2 = nullptr;
    chart::ChartWidget* ChartSH3 = nullptr;
    analysis::AnalysisEdit* meAnalysis = nullptr;

    // Menu bar MainMenu1.
    QAction* mmOpen = nullptr;
    QAction* mmChart12 = nullptr;
    QAction* mmChart3 = nullptr;
    QMenu* mmSave = nullptr;
    QAction* mmSaveAnalysis = nullptr;
    QAction* mmSaveChart12 = nullptr;
    QAction* mmSaveChart3 = nullptr;
    QAction* mmSaveReport = nullptr;
    QAction* mmIndices = nullptr;
    QAction* mmAbout = nullptr;

    // The Показатели window, once the command has opened it.
    IndicesWindow* indicesWindow() const { return m_indicesWindow; }
    // The comparison window, once Сравнить… has opened it.
    ComparisonWindow* comparisonWindow() const { return m_comparisonWindow; }

    // Popup menu of meAnalysis.
    QMenu* pmRichEdit = nullptr;
    QAction* miUnDo = nullptr;
    QAction* N3 = nullptr;
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QAction* N2 = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* N1 = nullptr;
    QAction* miFont = nullptr;
    QAction* N4 = nullptr;
    QAction* miLeft = nullptr;
    QAction* miCenter = nullptr;
    QAction* miRight = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createWorkArea();
    void fitToScreen();
    void watchWindow();
    void screenChanged(QScreen* screen);
    void windowStateChanged(Qt::WindowState state);
    void fixSize();
    void relaxSize();
    void showChartsInView();
    void createMenuBar();
    void createAnalysisPopup();
    void installAboutEntry();
    void FormCreate();
    QAction* addCommand(QWidget* menu, const QIcon& icon, const QString& caption, void (TForm1::*handler)());
    // The Показатели window follows every load: the new figures, or none after a failure.
    void indicesFollowLoad(bool loaded);

    std::unique_ptr<dialogs::Dialogs> m_ownDialogs;
    dialogs::Dialogs* m_dialogs;
    ErrorDisplay m_errorDisplay;
    TAboutBox* m_aboutBox = nullptr;
    QWidget* m_client = nullptr;
    QScrollArea* m_clientScroll = nullptr;
    bool m_sizeRelaxed = false; // maximized where that gives the window the screen's size

    QString m_exeDir;
    results::SubjectTexts m_subject;
    // What the last Data command read (all of it, or up to a failing line) and from
    // which file, for the report.
    QString m_resultsFileName;
    report::Examination m_examination;
    bool m_examinationLoaded = false; // the last load succeeded
    IndicesWindow* m_indicesWindow = nullptr;
    dialogs::FileDialogSettings m_openDialog;
    dialogs::FileDialogSettings m_saveDialog;
    // The report's own save dialog: the shared one keeps what the chart exports left
    // there for Save > Analysis, so the report must not change it.
    dialogs::FileDialogSettings m_reportDialog;
    // Kept from one chart export to the next, so repeated exports touch no new pages.
    gif::WorkArea m_gifWork;
    // Сравнить… and the comparison's report have dialogs of their own for the same reason.
    ComparisonWindow* m_comparisonWindow = nullptr;
    dialogs::FileDialogSettings m_compareDialog;
    dialogs::FileDialogSettings m_comparisonReportDialog;

    std::unique_ptr<results::ChartSet> m_chartSet;
    std::unique_ptr<analysis::AnalysisCommands> m_analysis;
    CommandTargets m_targets;
};

// The size of the scroll area that shows a client of size client in room (the space a
// screen leaves for it): the whole client where it fits, else as much as fits, with
// room for the scroll bars that it then needs (scrollBarExtent each) where there is any.
QSize visibleClientSize(QSize client, QSize room, int scrollBarExtent);

// Whether the window system of the named platform (Qt's platform name) keeps a
// fixed-size window at its size when it is maximized (X11). A Wayland compositor gives
// a maximized window the size it chooses and ends the connection of a program whose
// window does not take it; there the main window never asks to be maximized, and when
// the user maximizes it all the same (Qt's own title bar offers the button whatever
// the window's flags) it takes the size, with the client area unchanged inside.
bool maximizedKeepsSize(QStringView platformName);

// Shows the main window at start-up: maximized where that keeps its size, elsewhere at
// its size where the window system puts it.
void showMainWindow(TForm1& window);

} // namespace vizode::app
