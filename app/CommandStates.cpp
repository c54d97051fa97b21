/*
 * Moves the menu entries, the chart stacking and paWork between fixed states, one function per
 * event. No state is kept here: each function writes its values outright, so repeating a call is
 * harmless. Once results are loaded, the view in front has its own menu entry disabled and its
 * save entry enabled; the other view has the reverse.
 */
#include "CommandStates.h"

#include "ChartViews.h"

#include <QAction>
#include <QWidget>

namespace vizode::app::CommandStates {

void startUp(const CommandTargets& targets)
{
    results::bringCharts12ToFront(*targets.charts);
    // Only the menu-bar entries: the items under Save keep their design state.
    targets.mmOpen->setEnabled(false);
    targets.mmChart12->setEnabled(false);
    targets.mmChart3->setEnabled(false);
    targets.mmSave->setEnabled(false);
    // mmIndices and mmSaveReport may be null; every other target used here must be set.
    if (targets.mmIndices != nullptr)
        targets.mmIndices->setEnabled(false);
    targets.paWork->hide();
}

void aboutOkPressed(const CommandTargets& targets)
{
    targets.mmOpen->setEnabled(true);
}

void resultsFileLoaded(const CommandTargets& targets)
{
    targets.mmOpen->setEnabled(true);
    // Both pairs are set in full because a file may be loaded while chart 3 is in front.
    targets.mmChart12->setEnabled(false);
    targets.mmChart3->setEnabled(true);
    targets.mmSave->setEnabled(true);
    if (targets.mmIndices != nullptr)
        targets.mmIndices->setEnabled(true);
    targets.mmSaveChart12->setEnabled(true);
    targets.mmSaveChart3->setEnabled(false);
    if (targets.mmSaveReport != nullptr)
        targets.mmSaveReport->setEnabled(true);
    results::bringCharts12ToFront(*targets.charts);
    targets.paWork->show();
}

// Leaves paWork alone, relying on resultsFileLoaded to have shown it; chart12Chosen does the same.
void chart3Chosen(const CommandTargets& targets)
{
    targets.mmChart12->setEnabled(true);
    targets.mmChart3->setEnabled(false);
    targets.mmSaveChart3->setEnabled(true);
    targets.mmSaveChart12->setEnabled(false);
    results::bringChart3ToFront(*targets.charts);
}

void chart12Chosen(const CommandTargets& targets)
{
    results::bringCharts12ToFront(*targets.charts);
    targets.mmChart12->setEnabled(false);
    targets.mmChart3->setEnabled(true);
    targets.mmSaveChart12->setEnabled(true);
    targets.mmSaveChart3->setEnabled(false);
}

} // namespace vizode::app::CommandStates
