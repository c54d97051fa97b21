// The Data command end to end: the open dialog, the charts filled from the file, the
// companion analysis, the state event, and what stays after a cancel or a failure.

#include "WindowFixture.h"

#include "ChartViews.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QToolButton>

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport; // results files: resultsBytes, Task, attempt

// A companion in RTF: "Анализ" in code page 1251, then a bold word.
const std::string CompanionRtf =
    "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fmodern\\fcharset204 Courier New;}}"
    "\\f0 \\'c0\\'ed\\'e0\\'eb\\'e8\\'e7 {\\b first}\\par}";

class DataCommandTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        pressAboutOk();
    }

    // Tasks and attempts are numbered from 1 to 3 in these helpers, unlike the points of a series,
    // which are indexed from 0.
    results::ChartSet& charts() { return form->chartSet(); }
    int points(int t, int a) { return charts().table().at(t, a).point->count(); }
    QStringList titleOf(int t) { return charts().chart(t)->title(); }

    // Three full tasks, with a companion analysis.
    QString writeFirstFile()
    {
        // The companion shares the file name "first", while the stem written inside the results
        // file is "1234". That keeps the two apart: the analysis is found by file name, and
        // FileStem() comes from the contents. The empty second attempt of task 1 gives the tests a
        // gap between two filled attempts.
        writeFile(QStringLiteral("first.rtf"), CompanionRtf);
        return writeFile(QStringLiteral("first.txt"),
                         resultsBytes(SubjectCp1251, "1234",
                                      {Task{Task1Cp1251, {attempt(25, 1000, {5}), {}, attempt(3, 800)}},
                                       Task{"old 2", {attempt(25, 900)}},
                                       Task{"old 3", {attempt(50, 1200), attempt(50, 1100, {10})}}}));
    }

    // The defaulted comparison covers each field, so one added here is compared without further
    // work once states() fills it.
    struct StateSnapshot {
        bool data, chart12, chart3, save, saveChart12, saveChart3, work;
        results::ChartView front;
        bool operator==(const StateSnapshot&) const = default;
    };
    StateSnapshot states()
    {
        // The values are matched to the fields by position, and seven of them are bool, so a
        // swapped pair would compile and go unnoticed. isHidden() is used for the work panel
        // because isVisible() would also depend on whether its parent window is shown.
        return {form->mmOpen->isEnabled(),        form->mmChart12->isEnabled(),
                form->mmChart3->isEnabled(),      form->mmSave->menuAction()->isEnabled(),
                form->mmSaveChart12->isEnabled(), form->mmSaveChart3->isEnabled(),
                !form->paWork->isHidden(),        results::chartsInFront(charts())};
    }
};

TEST_F(DataCommandTest, OpenDialogSettings)
{
    // An empty answer plays the cancelled dialog; its settings are recorded before the answer is
    // given, so no file is needed.
    load(std::nullopt);
    ASSERT_EQ(dialogs.openCalls.size(), 1u);
    const dialogs::FileDialogSettings& s = dialogs.openCalls.front();
    EXPECT_EQ(s.title, QStringLiteral("Данные по методике \"Шульте-Горбова\""));
    EXPECT_EQ(s.filter, QStringLiteral("Data Files (*.txt)|*.TXT"));
    EXPECT_EQ(s.initialDir, form->ExeDir() + QStringLiteral("Data"));
    EXPECT_TRUE(form->ExeDir().endsWith(u'/'));
    EXPECT_TRUE(s.fileName.isEmpty());
    EXPECT_TRUE(s.hideReadOnly);
    EXPECT_TRUE(s.enableSizing);
    // A missing file can therefore get past the dialog, and the load itself has to report it, as
    // the test with missing.txt checks.
    EXPECT_FALSE(s.fileMustExist);
}

TEST_F(DataCommandTest, SuccessfulLoadFillsTheChartsAndShowsTheWork)
{
    load(writeFirstFile());
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    EXPECT_EQ(form->SubjectLine(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(form->FileStem(), QStringLiteral("1234"));
    EXPECT_EQ(titleOf(1), QStringList{QStringLiteral("Задание 1")});
    EXPECT_EQ(titleOf(3), QStringList{QStringLiteral("old 3")});
    for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(charts().chart(t)->foot(), QStringList{QStringLiteral("Иванов И.И.")});

    // Rows are tasks and columns are attempts, as written by writeFirstFile(). Attempts that are
    // empty or absent count 0, and their buttons must be disabled because there is nothing to
    // show.
    const int counts[3][3] = {{25, 0, 3}, {25, 0, 0}, {50, 50, 0}};
    for (int t = 1; t <= 3; ++t)
        for (int a = 1; a <= 3; ++a) {
            SCOPED_TRACE(::testing::Message() << "task " << t << " attempt " << a);
            EXPECT_EQ(points(t, a), counts[t - 1][a - 1]);
            EXPECT_EQ(charts().table().at(t, a).line->count(), counts[t - 1][a - 1]);
            EXPECT_EQ(charts().buttons().button(t, a)->isEnabled(), counts[t - 1][a - 1] > 0);
        }

    // Response 5 was listed as wrong, so the point at index 4 is blue and its neighbour at index 3
    // is white. The colour for a wrong response depends on the attempt: in attempt 2 of task 3 the
    // tenth response, index 9, is red.
    const chart::Series* wrongAndRight = charts().table().at(1, 1).point;
    EXPECT_EQ(*wrongAndRight->points()[4].colour, QColor(0, 0, 255));
    EXPECT_EQ(*wrongAndRight->points()[3].colour, QColor(255, 255, 255));
    EXPECT_EQ(wrongAndRight->points()[4].label, QStringLiteral("5"));
    EXPECT_EQ(*charts().table().at(3, 2).point->points()[9].colour, QColor(255, 0, 0));
    EXPECT_EQ(charts().chart(2)->bottomLabelAt(0), QStringLiteral("-25"));
    EXPECT_EQ(charts().chart(3)->bottomLabelAt(1), QStringLiteral("1"));
    EXPECT_EQ(charts().chart(3)->bottomLabelAt(2), QStringLiteral("-24"));
    EXPECT_EQ(charts().chart(1)->bottomAxisIncrement(), 1);

    // Trimmed because the \par at the end of the RTF can leave an empty paragraph behind the
    // words.
    EXPECT_EQ(form->meAnalysis->toPlainText().trimmed(), QStringLiteral("Анализ first"));
    EXPECT_FALSE(form->paWork->isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DataCommandTest, CancelledLoadChangesNothingNotEvenTheCursor)
{
    load(writeFirstFile());
    // Selects chart 3 after the load, so the snapshot also holds a view that a reset would lose.
    form->mmChart3->trigger();
    const StateSnapshot before = states();
    const QString text = form->meAnalysis->toPlainText();

    // Override cursors form a stack for the whole application. A cross put there first reveals an
    // hourglass left on top or a restore without a matching set, either of which would change what
    // the check below finds.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    load(std::nullopt);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes the test's own cursor off again, as it would otherwise stay for the tests that follow.
    QGuiApplication::restoreOverrideCursor();

    EXPECT_EQ(dialogs.openCalls.size(), 2u);
    EXPECT_TRUE(states() == before);
    EXPECT_EQ(form->meAnalysis->toPlainText(), text);
    EXPECT_EQ(points(1, 1), 25);
    EXPECT_EQ(titleOf(1), QStringList{QStringLiteral("Задание 1")});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DataCommandTest, InvalidNumberMidwayKeepsWhatWasReadAndChangesNoState)
{
    load(writeFirstFile());
    form->mmChart3->trigger();
    const StateSnapshot before = states();
    const QString analysisBefore = form->meAnalysis->toPlainText();

    // Task 2 breaks at its fourth response; its own companion must not be loaded.
    std::string bytes = resultsBytes("second subject", "second", {Task{"new 1", {attempt(2, 300)}},
                                                                  Task{"new 2", {attempt(6, 300)}},
                                                                  Task{"new 3", {attempt(2, 300)}}});
    const std::string fourth = "600 4 0\r\n";
    // The times go 300, 400, 500, 600, so this line is the fourth response. The search starts at
    // "new 2" to tie the damage to task 2, leaving three good responses before it.
    const std::size_t at = bytes.find(fourth, bytes.find("new 2"));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, fourth.size(), "600 4 zero\r\n");
    // This companion does exist, so an unchanged analysis shows that the load stopped before
    // reaching it, not that there was nothing to read.
    writeFile(QStringLiteral("second.rtf"), "{\\rtf1 second companion\\par}");
    load(writeFile(QStringLiteral("second.txt"), bytes));

    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid numeric input.")});
    EXPECT_EQ(captions, QStringList{QStringLiteral("ZUNT.Vizode.An")});
    // The stem and subject are already those of the new file: they are taken over before the tasks
    // are read and are not rolled back.
    EXPECT_EQ(form->FileStem(), QStringLiteral("second"));
    EXPECT_EQ(form->SubjectLine(), QStringLiteral("second subject"));
    // Task 1 complete, task 2 retitled and partly plotted, task 3 untouched.
    EXPECT_EQ(titleOf(1), QStringList{QStringLiteral("new 1")});
    EXPECT_EQ(points(1, 1), 2);
    // The first file had three points here. A task that is read replaces its whole chart,
    // including attempts the new file does not have.
    EXPECT_EQ(points(1, 3), 0);
    EXPECT_EQ(titleOf(2), QStringList{QStringLiteral("new 2")});
    EXPECT_EQ(charts().chart(2)->foot(), QStringList{QStringLiteral("second subject")});
    // Six responses were written, but the fourth is broken, so the three before it stay plotted.
    EXPECT_EQ(points(2, 1), 3);
    EXPECT_EQ(titleOf(3), QStringList{QStringLiteral("old 3")});
    EXPECT_EQ(points(3, 1), 50);
    EXPECT_EQ(points(3, 2), 50);
    // The analysis, the command states and the view stay as they were.
    EXPECT_EQ(form->meAnalysis->toPlainText(), analysisBefore);
    EXPECT_TRUE(states() == before);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass is restored";
}

TEST_F(DataCommandTest, FailureBeforeAnyLoadLeavesTheWorkHidden)
{
    load(folder.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("File not found.")});
    EXPECT_TRUE(form->paWork->isHidden());
    // Data must remain available, so that the user can choose another file after the failure.
    EXPECT_TRUE(form->mmOpen->isEnabled());
    EXPECT_FALSE(form->mmChart3->isEnabled());
    EXPECT_FALSE(form->mmSave->menuAction()->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DataCommandTest, ShorterSecondFileKeepsTheLaterChartsOfTheFirst)
{
    load(writeFirstFile());
    // Checks the button of attempt 2 in chart 3, which also turns on the marks; the second file
    // has no task 3, so both must outlast the load.
    charts().buttons().button(3, 2)->click();
    load(writeFile(QStringLiteral("short.txt"), resultsBytes("short", "s", {Task{"only 1", {{}, attempt(4, 400)}}})));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(titleOf(1), QStringList{QStringLiteral("only 1")});
    // Attempt 1 of the new task is empty, so the 25 points of the first file must be gone from it.
    EXPECT_EQ(points(1, 1), 0);
    EXPECT_EQ(points(1, 2), 4);
    // Chart 1's attempt 1 and 3 buttons stay enabled although the new file has none.
    EXPECT_TRUE(charts().buttons().button(1, 1)->isEnabled());
    EXPECT_TRUE(charts().buttons().button(1, 3)->isEnabled());
    EXPECT_EQ(titleOf(2), QStringList{QStringLiteral("old 2")});
    EXPECT_EQ(titleOf(3), QStringList{QStringLiteral("old 3")});
    // The foot is written together with its chart, so charts 2 and 3 go on naming the subject
    // whose data they show.
    EXPECT_EQ(charts().chart(3)->foot(), QStringList{QStringLiteral("Иванов И.И.")});
    EXPECT_EQ(points(3, 2), 50);
    // The button and the marks survive the load.
    EXPECT_TRUE(charts().buttons().button(3, 2)->isChecked());
    EXPECT_TRUE(charts().table().at(3, 2).point->marksVisible());
    // No companion beside it: the area is emptied.
    EXPECT_TRUE(form->meAnalysis->toPlainText().isEmpty());
}

TEST_F(DataCommandTest, FileWithoutTasksStillCompletesTheLoad)
{
    load(writeFile(QStringLiteral("none.txt"), resultsBytes("nobody", "0", {})));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(form->paWork->isHidden());
    EXPECT_TRUE(form->mmChart3->isEnabled());
    // With no task read, nothing retitles the chart, and it keeps the title it had before the
    // load.
    EXPECT_EQ(titleOf(3), QStringList{QStringLiteral("TChart")});
    EXPECT_EQ(form->SubjectLine(), QStringLiteral("nobody"));
}

TEST_F(DataCommandTest, SaveAnalysisProposesANameThatStaysInTheResultsFolder)
{
    // Followed from left to right, the two leading dots and the first slash give "___", the next
    // two dots stay, and the remaining slashes become underscores: "___.._etc_passwd".
    load(writeFile(QStringLiteral("odd.txt"), resultsBytes("s", "../../etc/passwd", {})));
    ASSERT_TRUE(messages.isEmpty());
    form->mmSaveAnalysis->trigger();
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_EQ(dialogs.saveCalls.front().fileName,
              form->ExeDir() + QStringLiteral("Results/___.._etc_passwd Vizode.rtf"));
    EXPECT_EQ(form->FileStem(), QStringLiteral("../../etc/passwd")) << "the stem itself is kept as read";
}

// Scans for 7 x 7 markers: a black outline whose 5 x 5 inside is all one colour.
int countMarkers(const QImage& image, QRgb inside)
{
    int found = 0;
    // The + 6 keeps the 7 x 7 window inside the image: with a height of 369 the last y is 362,
    // whose bottom row is 368.
    for (int y = 0; y + 6 < image.height(); ++y)
        for (int x = 0; x + 6 < image.width(); ++x) {
            bool ok = true;
            // ok stands in both loop conditions, so the first wrong pixel ends the whole window. A
            // marker partly covered by another or by the line is not counted, which means the test
            // data must keep its markers apart.
            for (int dy = 0; dy < 7 && ok; ++dy)
                for (int dx = 0; dx < 7 && ok; ++dx) {
                    const bool border = dx == 0 || dy == 0 || dx == 6 || dy == 6;
                    // The mask drops the alpha byte on both sides, since qRgb() sets it to 255 and
                    // only the colour is of interest.
                    const QRgb pixel = image.pixel(x + dx, y + dy) & 0xFFFFFF;
                    ok = pixel == ((border ? qRgb(0, 0, 0) : inside) & 0xFFFFFF);
                }
            found += ok ? 1 : 0;
        }
    return found;
}

TEST_F(DataCommandTest, RenderedChartShowsTheLineAndTheMarkers)
{
    // Ten responses with numbers 3 and 7 wrong must give eight white markers and two blue ones.
    load(writeFile(QStringLiteral("draw.txt"),
                   resultsBytes("draw", "d", {Task{"draw 1", {attempt(10, 1000, {3, 7})}}})));
    ASSERT_TRUE(messages.isEmpty());
    const QImage image = form->ChartSH1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The later checks read fixed pixels and count exact outlines, so the test stops here if the
    // picture was scaled.
    ASSERT_EQ(image.size(), QSize(511, 369));
    EXPECT_EQ(countMarkers(image, qRgb(255, 255, 255)), 8) << "correct responses";
    EXPECT_EQ(countMarkers(image, qRgb(0, 0, 255)), 2) << "wrong responses of attempt 1";
    // The line of attempt 1 has the same blue as its wrong markers, so the total covers both.
    // Beyond the 50 marker pixels more than 400 are required, which at a thickness of two pixels
    // is about 200 pixels of line.
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += (image.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 0, 255) & 0xFFFFFF) ? 1 : 0;
    // Two 5 x 5 marker insides are 50 pixels; the rest is the 2-pixel line.
    EXPECT_GT(blue, 50 + 400);
    // The chart is white beside its title.
    EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
}

} // namespace
} // namespace vizode::app
