// The chart set as designed, the sequence labels and colours, and how the reader's
// callbacks fill the charts.

#include "ChartSetFixture.h"
#include "ResultsFile.h"

#include <QImage>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vizode::results {
namespace {

using testing::ChartSetFixture;
using namespace testsupport; // results files: resultsBytes, Task, attempt

// Expected colours spelled out in numbers, so that the tests do not take them from AttemptColour
// itself: attempts 1 to 3 are blue, red and fuchsia, and white marks a correct response.
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Fuchsia(255, 0, 255);
const QColor White(255, 255, 255);

struct LabelCase {
    int t;
    int i;
    int label;
};

class SequenceLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SequenceLabelTest, GivesTheNumberOfTheGivenSequence)
{
    const LabelCase c = GetParam();
    EXPECT_EQ(SequenceLabel(c.t, c.i), c.label);
}

// The rows follow simple sums. Task 1 gives i. Task 2 gives i - 26, so -25 for 1, 0 for 26 and 34
// for 60. Task 3 gives i / 2 for even i (50 gives 25) and (i + 1) / 2 - 26 for odd i (49 gives -1,
// 51 gives 0). Negative numbers are the red ones.
INSTANTIATE_TEST_SUITE_P(Tasks, SequenceLabelTest,
                         ::testing::ValuesIn(std::vector<LabelCase>{
                             {1, 1, 1}, {1, 2, 2}, {1, 25, 25}, {1, 60, 60},
                             // Task 2 counts the red numbers down and goes on past 25.
                             {2, 1, -25}, {2, 2, -24}, {2, 25, -1}, {2, 26, 0}, {2, 27, 1}, {2, 60, 34},
                             // Task 3 alternates red and black.
                             {3, 1, -25}, {3, 2, 1}, {3, 3, -24}, {3, 4, 2}, {3, 5, -23}, {3, 6, 3},
                             {3, 49, -1}, {3, 50, 25}, {3, 51, 0}, {3, 52, 26},
                         }),
                         [](const ::testing::TestParamInfo<LabelCase>& info) {
                             return "Task" + std::to_string(info.param.t) + "Response" + std::to_string(info.param.i);
                         });

TEST(AttemptColourTest, BlueRedFuchsiaAndWhiteForCorrect)
{
    EXPECT_EQ(AttemptColour(1), Blue);
    EXPECT_EQ(AttemptColour(2), Red);
    EXPECT_EQ(AttemptColour(3), Fuchsia);
    EXPECT_EQ(correctResponseColour(), White);
    // Attempts count from 1 to 3; the nearest numbers on both sides must throw and not fall back
    // on some colour.
    EXPECT_THROW(AttemptColour(0), std::out_of_range);
    EXPECT_THROW(AttemptColour(4), std::out_of_range);
}

TEST(ChartDesignTest, TableIsCompleteAndFollowsTheSeriesOrderOfEachChart)
{
    ChartSetFixture f;
    const AttemptSeriesTable& table = f.set->table();
    ASSERT_TRUE(table.complete());
    const char* lineTitles[] = {"Попытка 1", "Попытка 2", "Попытка 3"};
    const char* pointTitles[] = {"Попытка1т", "Попытка2т", "Попытка3т"};
    for (int t = 1; t <= 3; ++t) {
        chart::ChartWidget* chart = f.set->chart(t);
        ASSERT_EQ(chart->seriesCount(), 6);
        for (int a = 1; a <= 3; ++a) {
            SCOPED_TRACE(::testing::Message() << "task " << t << " attempt " << a);
            const AttemptSeries& pair = table.at(t, a);
            // Lines are series 0 to 2 of a chart and points are 3 to 5, so attempt 3 has its line
            // at 2 and its points at 5.
            EXPECT_EQ(pair.line, chart->series(a - 1));
            EXPECT_EQ(pair.point, chart->series(a + 2));
            EXPECT_EQ(pair.line->kind(), chart::SeriesKind::Line);
            EXPECT_EQ(pair.point->kind(), chart::SeriesKind::Point);
            EXPECT_EQ(pair.line->title(), QString::fromUtf8(lineTitles[a - 1]));
            EXPECT_EQ(pair.point->title(), QString::fromUtf8(pointTitles[a - 1]));
            EXPECT_EQ(pair.line->colour(), AttemptColour(a));
            EXPECT_FALSE(pair.point->marksVisible());
            EXPECT_FALSE(pair.line->marksVisible());
            EXPECT_EQ(pair.line->count(), 0);
        }
    }
    // Table (t, a) is the series of chart t, not of another chart.
    EXPECT_EQ(table.at(2, 3).line, f.chart2->series(2));
    EXPECT_EQ(table.at(2, 3).point, f.chart2->series(5));
}

TEST(ChartDesignTest, SettingsAndTextsBeforeTheFirstLoad)
{
    ChartSetFixture f;
    struct Expected {
        chart::ChartWidget* chart;
        QString title;
        int separation;
        chart::ChartMargins margins;
        QColor markBox;
    };
    // Charts 1 and 2 differ in label separation and mark box colour, and chart 3 has its own
    // margins and title, so there is a full row for each chart.
    const Expected rows[] = {
        {f.chart1, QStringLiteral("Задание 1: Т1=47 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.958 SD= 0.887 V= 45"), 10,
         {3, 10, 4, 4}, QColor(255, 255, 128)},
        {f.chart2, QStringLiteral("Задание 2: Т2=37 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.484 SD= 0.541 V= 36"), 0,
         {3, 10, 4, 4}, QColor(255, 255, 0)},
        {f.chart3, QStringLiteral("TChart"), 10, {2, 5, 4, 4}, QColor(255, 255, 128)},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(row.chart->title(), QStringList{row.title});
        ASSERT_EQ(row.chart->foot().size(), 1);
        EXPECT_FALSE(row.chart->foot().front().isEmpty());
        EXPECT_EQ(row.chart->labelSeparation(), row.separation);
        const chart::ChartMargins m = row.chart->margins();
        EXPECT_EQ(m.left, row.margins.left);
        EXPECT_EQ(m.right, row.margins.right);
        EXPECT_EQ(m.top, row.margins.top);
        EXPECT_EQ(m.bottom, row.margins.bottom);
        EXPECT_EQ(row.chart->markBoxColour(), row.markBox);
    }
    EXPECT_EQ(f.chart3->foot(), QStringList{QStringLiteral("Время ответа, мсек.")});
}

TEST(PlotResponseTest, LineVertexAndMarkerWithTheirLabelsAndColours)
{
    ChartSetFixture f;
    const AttemptSeries& pair = f.set->table().at(2, 2);
    // Response i lands at x = i - 1. The line vertex is labelled with its place in the sequence,
    // here i - 26, and the marker with the number picked. In this first record the picked 25
    // differs from the sequence's -25 and the marker is still white: the flag decides the colour,
    // not a comparison of the two.
    f.set->PlotResponse(2, 2, 1, ResponseRecord{1520, 25, 0});
    f.set->PlotResponse(2, 2, 2, ResponseRecord{980, -7, 1});
    // Only the low bits of the flag arrive here; any nonzero value marks a wrong response.
    f.set->PlotResponse(2, 2, 3, ResponseRecord{700, 23, 255});

    ASSERT_EQ(pair.line->count(), 3);
    ASSERT_EQ(pair.point->count(), 3);
    const struct {
        double y;
        QString sequence;
        QString picked;
        QColor marker;
    } expected[] = {
        {1520, "-25", "25", White},
        {980, "-24", "-7", Red},
        {700, "-23", "23", Red},
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const chart::ChartPoint& vertex = pair.line->points()[k];
        const chart::ChartPoint& marker = pair.point->points()[k];
        EXPECT_EQ(vertex.x, k);
        EXPECT_EQ(vertex.y, expected[k].y);
        EXPECT_EQ(vertex.label, expected[k].sequence);
        EXPECT_FALSE(vertex.colour.has_value()) << "a line vertex is drawn in its series' colour";
        EXPECT_EQ(marker.x, k);
        EXPECT_EQ(marker.y, expected[k].y);
        EXPECT_EQ(marker.label, expected[k].picked);
        ASSERT_TRUE(marker.colour.has_value());
        EXPECT_EQ(*marker.colour, expected[k].marker);
        // The axis shows the sequence, never the picked numbers.
        EXPECT_EQ(f.chart2->bottomLabelAt(k), expected[k].sequence);
    }
    // Nothing else was touched.
    EXPECT_EQ(f.set->table().at(2, 1).line->count(), 0);
    EXPECT_EQ(f.set->table().at(1, 2).point->count(), 0);
}

TEST(PlotResponseTest, AttemptsOfDifferentLengthShareTheAxisUpToTheLongest)
{
    ChartSetFixture f;
    for (int i = 1; i <= 10; ++i)
        f.set->PlotResponse(1, 1, i, ResponseRecord{1000 + i, i, 0});
    // The shorter attempt covers x = 0 to 9 and the longer one x = 0 to 19; their labels agree
    // where both have points, and x = 20 lies past the last response, so it has none.
    for (int i = 1; i <= 20; ++i)
        f.set->PlotResponse(1, 2, i, ResponseRecord{2000 + i, i, 0});
    EXPECT_EQ(f.set->table().at(1, 1).line->count(), 10);
    EXPECT_EQ(f.set->table().at(1, 2).line->count(), 20);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(f.chart1->bottomLabelAt(x), QString::number(x + 1));
    EXPECT_TRUE(f.chart1->bottomLabelAt(20).isEmpty());
}

TEST(PrepareTaskChartTest, EmptiesOnlyTheTasksSeriesAndSetsItsTexts)
{
    ChartSetFixture f;
    for (int t = 1; t <= 3; ++t)
        for (int a = 1; a <= 3; ++a)
            f.set->PlotResponse(t, a, 1, ResponseRecord{500, 1, 0});

    // Each of the nine attempts holds one response by now, so a count of 0 shows that a series was
    // emptied and a count of 1 that it was left alone.
    f.set->PrepareTaskChart(3, QStringLiteral("Задание 3"), QStringLiteral("Иванов"));

    for (int a = 1; a <= 3; ++a) {
        EXPECT_EQ(f.set->table().at(3, a).line->count(), 0);
        EXPECT_EQ(f.set->table().at(3, a).point->count(), 0);
        EXPECT_EQ(f.set->table().at(1, a).line->count(), 1);
        EXPECT_EQ(f.set->table().at(2, a).point->count(), 1);
    }
    EXPECT_EQ(f.chart3->title(), QStringList{QStringLiteral("Задание 3")});
    EXPECT_EQ(f.chart3->foot(), QStringList{QStringLiteral("Иванов")});
    EXPECT_EQ(f.chart3->bottomAxisIncrement(), 1);
}

// Texts of any length in the file reach the charts and the proposed names as the
// reader keeps them: 999 characters and "…".
TEST(ChartSetSinkTest, LongTextsReachTheChartsCut)
{
    ChartSetFixture f;
    SubjectTexts texts;
    ChartSetSink sink(*f.set, texts);
    // Each byte is one Cyrillic letter in code page 1251, so byte counts are character counts. The
    // task title with 1001 is just two over the 999 kept; a cut text is 1000 characters long with
    // its "…".
    const std::string bytes = resultsBytes(std::string(100000, '\xC8'), std::string(5000, '\xC6'),
                                           {Task{std::string(1001, '\xD2'), {attempt(2, 1000)}}});
    readResultsData(bytes, sink);

    const QString cutSubject = QString(999, u'И') + u'…';
    EXPECT_EQ(texts.SubjectLine, cutSubject);
    EXPECT_EQ(texts.FileStem, QString(999, u'Ж') + u'…');
    EXPECT_EQ(f.chart1->title(), QStringList{QString(999, u'Т') + u'…'});
    EXPECT_EQ(f.chart1->foot(), QStringList{cutSubject});
    // Two responses arrive after the long lines, so a cut line is read to its end and does not
    // upset the lines after it.
    EXPECT_EQ(f.set->table().at(1, 1).point->count(), 2);
}

TEST(ChartSetSinkTest, FillsTheChartsOfTheTasksInTheFile)
{
    ChartSetFixture f;
    SubjectTexts texts;
    ChartSetSink sink(*f.set, texts);
    // The list given to attempt names the wrong responses, counted from 1, so wrong response 5 is
    // at index 4 in the checks below. An empty pair of braces is an attempt without responses.
    const std::string bytes = resultsBytes(SubjectCp1251, "1234",
                                           {
                                               Task{Task1Cp1251, {attempt(25, 1000, {5, 10, 15, 20, 25}), {}, attempt(3, 800)}},
                                               Task{"Task 2", {{}, attempt(30, 900, {7, 14, 21, 28})}},
                                           });
    readResultsData(bytes, sink);

    EXPECT_EQ(texts.SubjectLine, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(texts.FileStem, QStringLiteral("1234"));
    EXPECT_EQ(f.chart1->title(), QStringList{QStringLiteral("Задание 1")});
    EXPECT_EQ(f.chart1->foot(), QStringList{QStringLiteral("Иванов И.И.")});
    EXPECT_EQ(f.chart2->title(), QStringList{QStringLiteral("Task 2")});
    EXPECT_EQ(f.chart2->foot(), QStringList{QStringLiteral("Иванов И.И.")});
    EXPECT_EQ(f.chart3->title(), QStringList{QStringLiteral("TChart")}) << "task 3 is not in the file";

    const AttemptSeriesTable& table = f.set->table();
    EXPECT_EQ(table.at(1, 1).point->count(), 25);
    EXPECT_EQ(table.at(1, 2).point->count(), 0);
    EXPECT_EQ(table.at(1, 3).point->count(), 3);
    EXPECT_EQ(table.at(2, 2).line->count(), 30);
    EXPECT_EQ(*table.at(1, 1).point->points()[4].colour, Blue);
    EXPECT_EQ(*table.at(1, 1).point->points()[3].colour, White);
    EXPECT_EQ(*table.at(2, 2).point->points()[6].colour, Red);
    // Index 25 is response 26, where task 2's sequence reaches 26 - 26 = 0.
    EXPECT_EQ(table.at(2, 2).line->points()[25].label, QStringLiteral("0"));

    // Buttons of the attempts with data are enabled, the others stay disabled.
    const bool enabled[3][3] = {{true, false, true}, {false, true, false}, {false, false, false}};
    for (int t = 1; t <= 3; ++t)
        for (int a = 1; a <= 3; ++a)
            EXPECT_EQ(f.set->buttons().button(t, a)->isEnabled(), enabled[t - 1][a - 1])
                << "task " << t << " attempt " << a;
}

// The window's charts and the off-screen charts fill by one rule: a task refilled on the
// screen and the same task filled into its design content draw the same picture, marks
// shown, at the chart's place size.
TEST(ChartFillTest, WindowAndOffScreenChartsOfATaskDrawAlike)
{
    // Makes the same records on each run, with times spread over 13 steps of 37 ms: with base
    // 1000, response 1 takes 1000 + 37 * 7 = 1259 ms and picks 5 - 25 = -20. A wrongEvery of 6
    // makes responses 6, 12, 18 and 24 of 25 wrong.
    const auto records = [](int count, int base, int wrongEvery) {
        std::vector<ResponseRecord> list;
        for (int i = 1; i <= count; ++i)
            list.push_back({base + 37 * ((i * 7) % 13), (i * 5) % 50 - 25, uint8_t(i % wrongEvery == 0 ? 1 : 0)});
        return list;
    };
    // Each earlier attempt is longer than the one that replaces it (40 to 25, 35 to none, 30 to
    // 12), so a point left over from the first fill would show in the picture.
    const std::array<std::vector<ResponseRecord>, 3> before{records(40, 900, 3), records(35, 1100, 4),
                                                            records(30, 700, 5)};
    const std::array<std::vector<ResponseRecord>, 3> attempts{records(25, 1000, 6), {}, records(12, 800, 2)};
    // A new QImage has undefined pixels, so comparing two pictures relies on paintChart covering
    // the whole size. The painter has to let go of the image before it is handed back.
    const auto picture = [](const chart::ChartContent& content, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        chart::paintChart(painter, content, size);
        painter.end();
        return image;
    };

    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        ChartSetFixture f;
        // PlotResponse wants response numbers from 1 while the vectors count from 0, so record 0
        // is response 1. An empty attempt makes no call and relies on PrepareTaskChart having
        // emptied its series.
        const auto fillOnScreen = [&](const std::array<std::vector<ResponseRecord>, 3>& list, const QString& title) {
            f.set->PrepareTaskChart(t, title, QStringLiteral("Иванов И.И."));
            for (int a = 1; a <= 3; ++a)
                for (std::size_t i = 0; i < list[std::size_t(a - 1)].size(); ++i)
                    f.set->PlotResponse(t, a, int(i) + 1, list[std::size_t(a - 1)][i]);
        };
        fillOnScreen(before, QStringLiteral("прежний"));
        fillOnScreen(attempts, QStringLiteral("Задание"));
        // Starts from the plain design, with no widget behind it, and is filled twice like the
        // window's chart, so that refilling is compared as well as filling.
        chart::ChartContent offScreen = chart::designContent(t);
        fillTaskContent(offScreen, t, QStringLiteral("прежний"), QStringLiteral("Иванов И.И."), before);
        fillTaskContent(offScreen, t, QStringLiteral("Задание"), QStringLiteral("Иванов И.И."), attempts);
        for (int a = 1; a <= 3; ++a) {
            // Marks start hidden, so without this step their texts and boxes would not be
            // compared.
            f.set->table().at(t, a).point->setMarksVisible(true);
            offScreen.series[std::size_t(chart::pointSeriesIndex(a))].marksVisible = true;
        }

        const QSize size = chart::chartPlace(t).size();
        EXPECT_EQ(f.set->chart(t)->size(), size);
        EXPECT_TRUE(picture(f.set->chart(t)->content(), size) == picture(offScreen, size));
        // 12 is the new third attempt alone; 30 or 42 would mean that the earlier fill was kept or
        // added to.
        EXPECT_EQ(offScreen.series[std::size_t(chart::pointSeriesIndex(3))].points.size(), 12u);
        // Guards against two equal but unfilled pictures: the result has to differ from the bare
        // design.
        EXPECT_TRUE(picture(offScreen, size) != picture(chart::designContent(t), size));
    }
}

TEST(ChartSetSinkTest, AttemptCountsUpTo255AreDrawnInFull)
{
    ChartSetFixture f;
    SubjectTexts texts;
    ChartSetSink sink(*f.set, texts);
    readResultsData(resultsBytes("s", "f", {Task{"t", {attempt(255, 100)}}}), sink);
    EXPECT_EQ(f.set->table().at(1, 1).line->count(), 255);
    EXPECT_EQ(f.set->table().at(1, 1).point->count(), 255);
    // The last of 255 responses stands at x = 254, and in task 1 its label is its own number.
    EXPECT_EQ(f.chart1->bottomLabelAt(254), QStringLiteral("255"));
}

TEST(ChartSetSinkTest, FailingLineLeavesWhatWasReadBefore)
{
    ChartSetFixture f;
    SubjectTexts texts;
    ChartSetSink sink(*f.set, texts);
    // A first file fills all three charts.
    readResultsData(resultsBytes("old", "old",
                                 {Task{"old 1", {attempt(5, 100)}}, Task{"old 2", {attempt(5, 100)}},
                                  Task{"old 3", {attempt(5, 100)}}}),
                    sink);
    // The second breaks in the fourth response of task 2.
    std::string bytes = resultsBytes("new", "stem",
                                     {Task{"new 1", {attempt(2, 300)}}, Task{"new 2", {attempt(6, 300)}},
                                      Task{"new 3", {attempt(2, 300)}}});
    const std::string fourth = "600 4 0\r\n";
    // The search starts at the second task's title, so that a like line earlier in the file cannot
    // be hit.
    const std::size_t at = bytes.find(fourth, bytes.find("new 2"));
    ASSERT_NE(at, std::string::npos);
    // The letter makes the second number unreadable, while the time before it and the flag after
    // it stay as they were.
    bytes.replace(at, fourth.size(), "600 4z 0\r\n");

    try {
        readResultsData(bytes, sink);
        // Reached only if the load returns normally; FAIL then leaves the test, so the checks
        // below do not run.
        FAIL() << "the load should fail";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.code(), 106);
    }
    // Nothing is rolled back. The stem and task 1 are from the second file, task 2 has its new
    // title and the 3 responses before the broken fourth, and task 3, which was not reached, keeps
    // the title and 5 responses of the first file.
    EXPECT_EQ(texts.FileStem, QStringLiteral("stem"));
    EXPECT_EQ(f.chart1->title(), QStringList{QStringLiteral("new 1")});
    EXPECT_EQ(f.set->table().at(1, 1).line->count(), 2);
    EXPECT_EQ(f.chart2->title(), QStringList{QStringLiteral("new 2")});
    EXPECT_EQ(f.set->table().at(2, 1).line->count(), 3) << "responses before the failing line stay plotted";
    EXPECT_EQ(f.chart3->title(), QStringList{QStringLiteral("old 3")});
    EXPECT_EQ(f.set->table().at(3, 1).line->count(), 5);
}

} // namespace
} // namespace vizode::results
