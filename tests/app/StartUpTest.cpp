// The window as it stands after start-up, and the command states through the five
// events.

#include "WindowFixture.h"

#include "ChartViews.h"

#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport; // results files: resultsBytes, Task, attempt

// The captions as they read: without the "&" that marks a mnemonic.
QStringList captionsOf(const QList<QAction*>& actions)
{
    // A separator becomes "-", so a comparison pins the grouping of a menu as well as its entries.
    // The QString made from text() is a temporary that remove can edit; the action keeps its
    // mnemonic.
    QStringList captions;
    for (const QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : QString(action->text()).remove(u'&'));
    return captions;
}

TEST_F(WindowTest, CaptionFixedClientAreaAndFont)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZUNT - Методика \"Черно-красные таблицы\" Шульте-Горбова"));
    // The size of the central widget is read only once the window is exposed, since Qt finishes
    // laying out a window when it is shown.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->centralWidget()->size(), QSize(1024, 730));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window itself cannot be resized";
    // family() gives the name that was asked for, not the font found for it, so this holds with
    // the substitution made in main.cpp. pixelSize() would be -1 for a font set in points.
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(WindowTest, ControlsAtTheirPixelPlacesAndChartsOneAndTwoInFront)
{
    EXPECT_EQ(form->Bevel1->geometry(), QRect(0, 0, 1032, 2));
    EXPECT_EQ(form->Bevel1->frameShadow(), QFrame::Sunken);
    // The form is not shown in this test, so isVisible() would be false for its children whatever
    // their own state. isHidden() tells those hidden on their own from those that merely wait for
    // the window.
    EXPECT_FALSE(form->Bevel1->isHidden());
    EXPECT_TRUE(form->paWork->isHidden());
    EXPECT_EQ(form->paWork->geometry(), QRect(0, 0, 1024, 730));
    EXPECT_EQ(form->ChartSH1->geometry(), QRect(1, 1, 511, 369));
    // Charts 1 and 2 share one pixel column: chart 1 covers x 1 to 511 and chart 2 begins at 511.
    // Their order in the stack decides which of them shows there.
    EXPECT_EQ(form->ChartSH2->geometry(), QRect(511, 1, 511, 369));
    EXPECT_EQ(form->ChartSH3->geometry(), QRect(1, 1, 1023, 369));
    EXPECT_EQ(form->meAnalysis->geometry(), QRect(1, 369, 1023, 360));
    EXPECT_TRUE(form->meAnalysis->toPlainText().isEmpty());
    EXPECT_FALSE(form->meAnalysis->document()->isModified());

    // Chart 3 is the lowest of the three; 1 and 2 lie above it.
    const QObjectList& stack = form->paWork->children();
    // Qt keeps child widgets in stacking order, the lowest first, and raise() moves one to the end
    // of the list. A smaller index therefore means further back.
    EXPECT_LT(stack.indexOf(form->ChartSH3), stack.indexOf(form->ChartSH1));
    EXPECT_LT(stack.indexOf(form->ChartSH1), stack.indexOf(form->ChartSH2));
    EXPECT_EQ(results::chartsInFront(form->chartSet()), results::ChartView::Charts12);
    EXPECT_TRUE(form->chartSet().table().complete());
}

TEST_F(WindowTest, MenuBarPopupAndAboutEntry)
{
    EXPECT_EQ(captionsOf(form->menuBar()->actions()),
              (QStringList{"Data", "Chart [1-2]", "Chart [3]", "Save", QStringLiteral("Показатели"),
                           QStringLiteral("О программе")}));
    EXPECT_EQ(captionsOf(form->mmSave->actions()), (QStringList{"Analysis", "Chart [1-2]", "Chart [3]", "Report (PDF)"}));
    EXPECT_EQ(captionsOf(form->pmRichEdit->actions()),
              (QStringList{"UnDo", "-", "Cut", "Copy", "Paste", "-", "Select All", "-", "Font of Select", "-", "Left",
                           "Center", "Right"}));
    // Data, both chart entries and Save must have an icon; the last two entries of the bar are not
    // asked for one. Separators are left out below.
    QList<QAction*> withGlyphs = form->menuBar()->actions().mid(0, 4);
    withGlyphs += form->mmSave->actions();
    for (QAction* action : form->pmRichEdit->actions())
        if (!action->isSeparator())
            withGlyphs << action;
    for (const QAction* action : withGlyphs)
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    EXPECT_EQ(form->menuBar()->actions().back(), form->mmAbout);
    EXPECT_TRUE(form->mmAbout->isEnabled());
    for (const QAction* action : form->pmRichEdit->actions())
        EXPECT_TRUE(action->isEnabled());
}

TEST_F(WindowTest, PopupCommandsReachTheAnalysisArea)
{
    // The text is a single line on purpose: selectedText() joins paragraphs with a Unicode
    // separator instead of a newline, so longer text would not compare equal as it stands.
    form->meAnalysis->setPlainText(QStringLiteral("first line"));
    form->miSelectAll->trigger();
    EXPECT_EQ(form->meAnalysis->textCursor().selectedText(), QStringLiteral("first line"));
    form->miCenter->trigger();
    // alignment() can carry vertical flags too; the mask leaves only the horizontal part to
    // compare.
    EXPECT_EQ(form->meAnalysis->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// The expected states after one event.
struct States {
    // The step table fills these by position, so the order here is the order of its columns. save
    // stands for the Save menu and Показатели together, while the three after it are the entries
    // inside that menu, which have states of their own.
    bool data, chart12, chart3, save, saveAnalysis, saveChart12, saveChart3, workShown;
    results::ChartView front;
};

enum class Event { None, AboutOk, AboutAgainAndOk, Load, Chart3, Chart12 };

struct Step {
    const char* name;
    Event event;
    States after;
};

constexpr auto Front12 = results::ChartView::Charts12;
constexpr auto Front3 = results::ChartView::Chart3;

// One window goes through all the steps, so each row starts from the state the row before it left.
// Moving or inserting a step changes what the later rows must expect.
TEST_F(WindowTest, CommandStatesChangeOnlyAtTheFiveEvents)
{
    const QString file = writeFile(QStringLiteral("a.txt"),
                                   resultsBytes("s", "f", {Task{"1", {attempt(3, 500)}}, Task{"2", {attempt(3, 500)}},
                                                           Task{"3", {attempt(3, 500)}}}));
    // The "loaded" row, read across: Data on; Chart [1-2] off because those charts are already in
    // front; Chart [3] on; Save on; inside it Analysis and Chart [1-2] on and Chart [3] off, as
    // that chart is not in front; the work panel shown. At start-up the entries inside Save are on
    // although the menu itself is off.
    const std::vector<Step> steps = {
        {"start-up", Event::None, {false, false, false, false, true, true, true, false, Front12}},
        // Chosen while disabled, the view commands do nothing.
        {"Chart [3] while disabled", Event::Chart3, {false, false, false, false, true, true, true, false, Front12}},
        {"About OK", Event::AboutOk, {true, false, false, false, true, true, true, false, Front12}},
        {"About again, OK again", Event::AboutAgainAndOk, {true, false, false, false, true, true, true, false, Front12}},
        {"loaded", Event::Load, {true, false, true, true, true, true, false, true, Front12}},
        {"Chart [3]", Event::Chart3, {true, true, false, true, true, false, true, true, Front3}},
        {"Chart [1-2]", Event::Chart12, {true, false, true, true, true, true, false, true, Front12}},
        {"Chart [3] again", Event::Chart3, {true, true, false, true, true, false, true, true, Front3}},
        // A load returns to charts 1 and 2 even when chart 3 was in front.
        {"loaded with chart 3 in front", Event::Load, {true, false, true, true, true, true, false, true, Front12}},
        {"About OK after loading", Event::AboutAgainAndOk, {true, false, true, true, true, true, false, true, Front12}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        switch (step.event) {
        case Event::None:
            break;
        case Event::AboutOk:
            // The box has not been opened here; click() needs the button enabled, not visible.
            pressAboutOk();
            break;
        case Event::AboutAgainAndOk:
            chooseAbout();
            pressAboutOk();
            break;
        case Event::Load:
            load(file);
            break;
        case Event::Chart3:
            form->mmChart3->trigger();
            break;
        case Event::Chart12:
            form->mmChart12->trigger();
            break;
        }
        const States& s = step.after;
        EXPECT_EQ(form->mmOpen->isEnabled(), s.data);
        EXPECT_EQ(form->mmChart12->isEnabled(), s.chart12);
        EXPECT_EQ(form->mmChart3->isEnabled(), s.chart3);
        EXPECT_EQ(form->mmSave->menuAction()->isEnabled(), s.save);
        // Показатели is Save's companion.
        EXPECT_EQ(form->mmIndices->isEnabled(), s.save);
        EXPECT_EQ(form->mmSaveAnalysis->isEnabled(), s.saveAnalysis);
        EXPECT_EQ(form->mmSaveChart12->isEnabled(), s.saveChart12);
        EXPECT_EQ(form->mmSaveChart3->isEnabled(), s.saveChart3);
        EXPECT_EQ(!form->paWork->isHidden(), s.workShown);
        EXPECT_EQ(results::chartsInFront(form->chartSet()), s.front);
        EXPECT_TRUE(form->mmAbout->isEnabled());
    }
    // Errors go to the recording message box of the fixture, so an empty list means that neither
    // load reported one.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(WindowTest, ViewSwitchesKeepChartsButtonsAndMarks)
{
    pressAboutOk();
    // Task 2 has no attempts, while tasks 1 and 3 differ in length, 4 and 6 responses, so the
    // counts at the end tell their points apart.
    load(writeFile(QStringLiteral("a.txt"), resultsBytes("s", "f", {Task{"1", {attempt(4, 500, {2})}}, Task{"2", {}},
                                                                     Task{"3", {attempt(6, 700)}}})));
    QToolButton* button = form->chartSet().buttons().button(3, 1);
    button->click();
    // Checked before any switch, so that the checks below show the marks being kept and not merely
    // present.
    ASSERT_TRUE(form->chartSet().table().at(3, 1).point->marksVisible());
    // The load left charts 1 and 2 in front, so each of these three commands is enabled when
    // triggered and really changes the view. The last one ends on chart 3.
    form->mmChart3->trigger();
    form->mmChart12->trigger();
    form->mmChart3->trigger();
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(form->chartSet().table().at(3, 1).point->marksVisible());
    EXPECT_EQ(form->chartSet().table().at(3, 1).point->count(), 6);
    EXPECT_EQ(form->chartSet().table().at(1, 1).point->count(), 4);
}

} // namespace
} // namespace vizode::app
