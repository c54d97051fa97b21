// The attempt buttons: their design, their group behaviour under real mouse clicks and
// what spSH11Click does with the marks; and the two chart views.

#include "ChartSetFixture.h"
#include "ChartViews.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vizode::results {
namespace {

using testing::ChartSetFixture;

// Each handler run is counted and its button kept, so a test can tell which button's handler ran
// as well as what spSH11Click did to the marks.
class AttemptButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buttons().setClickHandler([this](QToolButton* button) {
            ++handlerRuns;
            lastClicked = button;
            spSH11Click(f.set->table(), buttons(), button);
        });
        // Buttons start disabled and a disabled one ignores clicks, so all nine are switched on
        // before a test uses the mouse.
        for (int t = 1; t <= 3; ++t)
            for (int a = 1; a <= 3; ++a)
                buttons().enable(t, a);
        f.panel.show();
    }

    AttemptButtons& buttons() { return f.set->buttons(); }
    QToolButton* button(int t, int a) { return buttons().button(t, a); }
    bool marks(int t, int a) { return f.set->table().at(t, a).point->marksVisible(); }
    void click(int t, int a) { QTest::mouseClick(button(t, a), Qt::LeftButton); }

    ChartSetFixture f;
    int handlerRuns = 0;
    QToolButton* lastClicked = nullptr;
};

TEST(AttemptButtonsDesignTest, NineDisabledUpButtonsInTheRightMargins)
{
    ChartSetFixture f;
    const QColor captions[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 255)};
    for (int t = 1; t <= 3; ++t) {
        for (int a = 1; a <= 3; ++a) {
            SCOPED_TRACE(::testing::Message() << "task " << t << " attempt " << a);
            QToolButton* b = f.set->buttons().button(t, a);
            EXPECT_EQ(b->parentWidget(), f.set->chart(t));
            // The buttons of a chart share one column, 48 pixels apart: tops at 32, 80 and 128 for
            // attempts 1 to 3, with 23 free pixels between neighbours. Task 3's column is at 986
            // instead of 474.
            EXPECT_EQ(b->geometry(), QRect(t == 3 ? 986 : 474, 32 + 48 * (a - 1), 25, 25));
            EXPECT_EQ(b->text(), QString::number(a));
            EXPECT_TRUE(b->isCheckable());
            EXPECT_FALSE(b->isChecked());
            EXPECT_FALSE(b->isEnabled());
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
            EXPECT_TRUE(b->font().bold());
            EXPECT_EQ(b->font().pixelSize(), 16);
            EXPECT_EQ(b->palette().color(QPalette::Active, QPalette::ButtonText), captions[a - 1]);
            EXPECT_EQ(f.set->buttons().groupIndex(b), t);
            EXPECT_EQ(f.set->buttons().tag(b), a);
        }
    }
}

TEST(AttemptButtonsDesignTest, ClickOnADisabledButtonDoesNothing)
{
    ChartSetFixture f;
    int runs = 0;
    f.set->buttons().setClickHandler([&runs](QToolButton*) { ++runs; });
    f.panel.show();
    QTest::mouseClick(f.set->buttons().button(1, 1), Qt::LeftButton);
    EXPECT_FALSE(f.set->buttons().button(1, 1)->isChecked());
    EXPECT_EQ(runs, 0);
}

// One row of the group's transition table: the buttons down before (0 = none), the
// click, the button down after, and the marks of attempts 1..3 after.
struct Transition {
    const char* name;
    std::vector<int> clicksBefore;
    int click;
    int downAfter;
    std::array<bool, 3> marksAfter;
};

class GroupTransitionTest : public AttemptButtonsTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(GroupTransitionTest, FollowsTheTable)
{
    const Transition& row = GetParam();
    // The three groups run the row in one window, one after another; a later group still starts
    // with its buttons up and marks hidden, because the earlier clicks were on other charts.
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(::testing::Message() << "group " << t);
        for (int a : row.clicksBefore)
            click(t, a);
        // Taken after the leading clicks, so the difference is the tested click alone. A rise by 2
        // would mean that the button pushed up by its neighbour had run its handler too.
        const int runsBefore = handlerRuns;
        click(t, row.click);
        EXPECT_EQ(handlerRuns, runsBefore + 1) << "only the clicked button's handler runs";
        EXPECT_EQ(lastClicked, button(t, row.click));
        for (int a = 1; a <= 3; ++a) {
            EXPECT_EQ(button(t, a)->isChecked(), a == row.downAfter) << "button " << a;
            EXPECT_EQ(marks(t, a), row.marksAfter[a - 1]) << "marks " << a;
        }
    }
}

// ThenOneDownAndUp step by step: 1 goes down and shows its marks, 2 goes down and shows its own, 2
// goes up and hides them, 1 goes down with its marks still shown, and the tested click on 1 hides
// them, which leaves nothing shown.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupTransitionTest,
    ::testing::ValuesIn(std::vector<Transition>{
        {"NoneDownClickK", {}, 2, 2, {false, true, false}},
        {"KDownClickK", {2}, 2, 0, {false, false, false}},
        {"JDownClickK", {1}, 2, 2, {true, true, false}},
        // Then clicking 2 again: nothing down, marks of 1 stay.
        {"AfterJAndKClickKAgain", {1, 2}, 2, 0, {true, false, false}},
        // Two further clicks on 1 (down, then up) hide its marks.
        {"ThenOneDownAndUp", {1, 2, 2, 1}, 1, 0, {false, false, false}},
        {"ThreeAfterOne", {1}, 3, 3, {true, false, true}},
    }),
    [](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.name); });

TEST_F(AttemptButtonsTest, GroupsOfDifferentChartsNeverAffectEachOther)
{
    click(1, 1);
    click(2, 2);
    click(3, 3);
    // Pushes 2 up within task 2's group only; the marks of (2, 2) stay because its handler does
    // not run.
    click(2, 1);
    EXPECT_TRUE(button(1, 1)->isChecked());
    EXPECT_TRUE(button(2, 1)->isChecked());
    EXPECT_FALSE(button(2, 2)->isChecked());
    EXPECT_TRUE(button(3, 3)->isChecked());
    EXPECT_TRUE(marks(1, 1));
    EXPECT_TRUE(marks(2, 2));
    EXPECT_TRUE(marks(3, 3));
}

TEST_F(AttemptButtonsTest, ReleaseOutsideTheButtonChangesNothing)
{
    QToolButton* b = button(1, 2);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // The button is 25 by 25 pixels, so (60, 60) lies outside it, and Qt counts a press as a click
    // only if the release is inside.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(marks(1, 2));
    EXPECT_EQ(handlerRuns, 0);
}

TEST_F(AttemptButtonsTest, MarksOfAnEmptySeriesCanBeShown)
{
    // The attempt must have no points here, or the test would not show that the marks' visibility
    // is kept apart from the points.
    ASSERT_EQ(f.set->table().at(1, 3).point->count(), 0);
    click(1, 3);
    EXPECT_TRUE(marks(1, 3));
}

TEST_F(AttemptButtonsTest, ButtonsAndMarksSurviveRefilling)
{
    click(1, 1);
    // Empties the series of task 1 before the new response goes in; the checked state and the
    // visible marks belong to the button and the series, not to the points.
    f.set->PrepareTaskChart(1, QStringLiteral("new"), QStringLiteral("subject"));
    f.set->PlotResponse(1, 1, 1, ResponseRecord{500, 9, 0});
    EXPECT_TRUE(button(1, 1)->isChecked());
    EXPECT_TRUE(button(1, 1)->isEnabled());
    EXPECT_TRUE(marks(1, 1));
    EXPECT_EQ(f.set->table().at(1, 1).point->points().front().label, QStringLiteral("9"));
}

TEST(ChartViewsTest, SwitchingChangesOnlyTheStackingOrder)
{
    ChartSetFixture f;
    // Freshly created, chart 3 is lowest.
    EXPECT_EQ(chartsInFront(*f.set), ChartView::Charts12);
    f.set->PlotResponse(3, 1, 1, ResponseRecord{700, 1, 1});
    f.set->buttons().enable(3, 1);

    bringChart3ToFront(*f.set);
    EXPECT_EQ(chartsInFront(*f.set), ChartView::Chart3);
    // A widget's children are listed from bottom to top, so the last one is in front. The
    // reference stays tied to the panel's own list.
    const QObjectList& order = f.panel.children();
    EXPECT_EQ(order.back(), f.chart3);

    bringCharts12ToFront(*f.set);
    EXPECT_EQ(chartsInFront(*f.set), ChartView::Charts12);
    EXPECT_EQ(f.panel.children().back(), f.chart2);
    EXPECT_EQ(f.panel.children().indexOf(f.chart1), f.panel.children().size() - 2);

    EXPECT_EQ(f.set->table().at(3, 1).point->count(), 1);
    EXPECT_TRUE(f.set->buttons().button(3, 1)->isEnabled());
}

} // namespace
} // namespace vizode::results
