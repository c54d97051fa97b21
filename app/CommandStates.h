#pragma once
// When the menu-bar commands are enabled. The states change only at five events, one
// function each; between them nothing enables or disables a menu-bar item. The items
// under Save start enabled (their design state) and are reachable only while Save is.
//
// | event                | Data | Chart[1-2] | Chart[3] | Save | Показатели | S>Analysis | S>Chart[1-2] | S>Chart[3] | paWork | in front |
// | start-up             | off  | off        | off      | off  | off        | (on)       | (on)         | (on)       | hidden | 1 and 2  |
// | About box OK         | on   |            |          |      |            |            |              |            |        |          |
// | results file loaded  | on   | off        | on       | on   | on         |            | on           | off        | shown  | 1 and 2  |
// | Chart [3] chosen     |      | on         | off      |      |            |            | off          | on         |        | 3        |
// | Chart [1-2] chosen   |      | off        | on       |      |            |            | on           | off        |        | 1 and 2  |
//
// Показатели (the indices window) is Save's companion: enabled exactly when Save is,
// since both need a loaded examination.
//
// Once a file is loaded, the view command of the charts behind and the save command of
// the charts in front are the ones enabled.

class QAction;
class QWidget;

namespace vizode::results {
class ChartSet;
}

namespace vizode::app {

// What the table acts on.
struct CommandTargets {
    QAction* mmOpen = nullptr;
    QAction* mmChart12 = nullptr;
    QAction* mmChart3 = nullptr;
    QAction* mmSave = nullptr; // the Save drop-down's own entry in the menu bar
    QAction* mmSaveAnalysis = nullptr;
    QAction* mmSaveChart12 = nullptr;
    QAction* mmSaveChart3 = nullptr;
    QWidget* paWork = nullptr;
    results::ChartSet* charts = nullptr;
    // Save > Report (PDF): like Save > Analysis, on whenever Save is.
    QAction* mmSaveReport = nullptr;
    // Показатели: on exactly when Save is.
    QAction* mmIndices = nullptr;
};

namespace CommandStates {

void startUp(const CommandTargets& targets);
void aboutOkPressed(const CommandTargets& targets);
void resultsFileLoaded(const CommandTargets& targets);
void chart3Chosen(const CommandTargets& targets);
void chart12Chosen(const CommandTargets& targets);

} // namespace CommandStates

} // namespace vizode::app
