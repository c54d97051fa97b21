// Показатели: the window that the command opens follows each load and each failed load,
// copies its tables exactly as tab-separated text, can be worked with the keyboard
// alone, and lays out its bar charts before painting.

#include "WindowFixture.h"

#include "IndicesWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include <limits>
#include <set>

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport; // results files: resultsBytes, Task, Response

class IndicesWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        pressAboutOk();
    }

    // Task 1: one attempt with a sequence error (3 picked for 2). Task 2: attempt 2,
    // which counts, has a colour error (5 picked for -25). Task 3: two responses.
    QString smallFile()
    {
        return writeFile(QStringLiteral("small.txt"),
                         resultsBytes(SubjectCp1251, "small",
                                      {Task{"1", {{{1000, 1, 0}, {1200, 3, 1}, {800, 3, 0}}}},
                                       Task{"2", {{{900, -25, 0}, {700, -24, 0}}, {{800, 5, 1}, {600, -24, 0}}}},
                                       Task{"3", {{{1500, -25, 0}, {1700, 1, 0}}}}}));
    }

    IndicesWindow* openIndices()
    {
        form->mmIndices->trigger();
        return form->indicesWindow();
    }
};

TEST_F(IndicesWindowTest, CopiesTheTablesAsTabSeparatedText)
{
    load(smallFile());
    IndicesWindow* window = openIndices();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), form.get());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Показатели"));
    EXPECT_EQ(window->heading(), QStringLiteral("Иванов И.И.\nФайл результатов: small.txt"));

    QApplication::clipboard()->clear();
    window->copyButton()->click();
    // Switching: 3.2 - (3.0 + 1.4) s with the counting attempts, 3.2 - (3.0 + 1.6) s with
    // attempts 1; task 2's time falls by 0.2 s, 12.5 % of 1.6 s, from attempt 1 to 2.
    const QString expected = QStringLiteral(
        "Показатели заданий и попыток (время ответа в мс)\n"
        "Задание\tПопытка\tЗасчитана\tОтветов\tОшибок\tОш. цвета\tОш. послед.\tВремя, с\t"
        "Среднее\tМедиана\tСт. откл.\tV, %\tМин.\tМакс.\tТемп, %\n"
        "1\t1\tда\t3\t1\t0\t1\t3.0\t1000.0\t1000.0\t200.0\t20.0\t800\t1200\t—\n"
        "2\t1\t\t2\t0\t0\t0\t1.6\t800.0\t800.0\t141.4\t17.7\t700\t900\t—\n"
        "2\t2\tда\t2\t1\t1\t0\t1.4\t700.0\t700.0\t141.4\t20.2\t600\t800\t—\n"
        "2\tвсе\t\t4\t1\t1\t0\t3.0\t750.0\t750.0\t129.1\t17.2\t600\t900\t—\n"
        "3\t1\tда\t2\t0\t0\t0\t3.2\t1600.0\t1600.0\t141.4\t8.8\t1500\t1700\t—\n"
        "\n"
        "Время выполнения и время переключения, с\n"
        "Показатель\tЗасчитанные попытки\tПопытка 1\tПопытка 2\tПопытка 3\n"
        "T1\t3.0\t3.0\t—\t—\n"
        "T2\t1.4\t1.6\t1.4\t—\n"
        "T3\t3.2\t3.2\t—\t—\n"
        "Переключение T3 − (T1 + T2)\t-1.2\t-1.4\t—\t—\n"
        "\n"
        "Кривая работоспособности засчитанных попыток: этапы по 10 ответов\n"
        "Задание\tПопытка\tЭтап\tОтветов\tВремя этапа, с\tСреднее, мс\n"
        "1\t1\t1-3\t3\t3.0\t1000.0\n"
        "2\t2\t1-2\t2\t1.4\t700.0\n"
        "3\t1\t1-2\t2\t3.2\t1600.0\n"
        "\n"
        "Изменения от попытки к попытке\n"
        "Задание\tПопытки\tВремя, с\tВремя, %\tОшибок\tОшибок, %\n"
        "2\t1 → 2\t-0.2\t-12.5\t1\t—\n");
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // What the tables show is what is copied.
    const QList<QTableWidget*> tables = window->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), qsizetype(window->tables().size()));
    for (qsizetype k = 0; k < tables.size(); ++k) {
        const IndicesTable& table = window->tables()[std::size_t(k)];
        ASSERT_EQ(tables[k]->rowCount(), table.rows.size());
        for (int r = 0; r < tables[k]->rowCount(); ++r)
            for (int c = 0; c < table.rows[r].size(); ++c)
                EXPECT_EQ(tables[k]->item(r, c)->text(), table.rows[r][c]) << k << ' ' << r << ' ' << c;
    }
    std::vector<QString> chartTitles;
    for (const StageBarChart* chart : window->curveCharts())
        chartTitles.push_back(chart->title());
    EXPECT_EQ(chartTitles, (std::vector<QString>{QStringLiteral("Задание 1, попытка 1, с"),
                                                 QStringLiteral("Задание 2, попытка 2, с"),
                                                 QStringLiteral("Задание 3, попытка 1, с")}));
}

TEST_F(IndicesWindowTest, FollowsTheNextLoadAndAFailedOne)
{
    // Opened before any file: enabled only with a loaded file, like Save.
    EXPECT_FALSE(form->mmIndices->isEnabled());
    load(smallFile());
    IndicesWindow* window = openIndices();
    ASSERT_NE(window, nullptr);
    const auto t1Row = [window] { return window->tables().at(1).rows.at(0); };
    EXPECT_EQ(t1Row(), (QStringList{"T1", "3.0", "3.0", "—", "—"}));

    // The next file, with the window open: its figures replace the old ones.
    load(writeFile(QStringLiteral("next.txt"),
                   resultsBytes("next", "next", {Task{"1", {attempt(12, 1000), attempt(2, 500)}}})));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->heading(), QStringLiteral("next\nФайл результатов: next.txt"));
    EXPECT_EQ(t1Row(), (QStringList{"T1", "1.1", "18.6", "1.1", "—"}));
    EXPECT_EQ(window->tables().at(1).rows.at(3), (QStringList{"Переключение T3 − (T1 + T2)", "—", "—", "—", "—"}));

    // A cancelled dialog changes nothing.
    load(std::nullopt);
    EXPECT_EQ(t1Row(), (QStringList{"T1", "1.1", "18.6", "1.1", "—"}));

    // A failed load: nothing to show, nothing to copy; the command stays as Save is.
    load(writeFile(QStringLiteral("broken.txt"), "s\r\nbroken\r\n\r\n1\r\nT\r\n1 0 0\r\nabc 1 0\r\n"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(window->heading(), QStringLiteral("Файл результатов не загружен: показателей нет."));
    EXPECT_TRUE(window->tables().empty());
    EXPECT_TRUE(window->findChildren<QTableWidget*>().isEmpty());
    EXPECT_FALSE(window->copyButton()->isEnabled());
    EXPECT_TRUE(form->mmSave->menuAction()->isEnabled());
    EXPECT_EQ(form->mmIndices->isEnabled(), form->mmSave->menuAction()->isEnabled());

    // Closed and opened again after a good load: the same window with the new figures.
    window->close();
    load(smallFile());
    EXPECT_EQ(openIndices(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(t1Row(), (QStringList{"T1", "3.0", "3.0", "—", "—"}));
}

TEST_F(IndicesWindowTest, KeyboardReachesEveryControl)
{
    load(smallFile());
    IndicesWindow* window = openIndices();
    ASSERT_NE(window, nullptr);
    std::set<QWidget*> wanted{window->copyButton(), window->closeButton()};
    for (QTableWidget* table : window->findChildren<QTableWidget*>())
        wanted.insert(table);

    window->copyButton()->setFocus();
    std::set<QWidget*> reached;
    for (int k = 0; k < 20; ++k) {
        QWidget* current = window->focusWidget();
        ASSERT_NE(current, nullptr);
        reached.insert(current);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(current, &tab);
    }
    for (QWidget* widget : wanted)
        EXPECT_TRUE(reached.count(widget)) << widget->metaObject()->className() << ' '
                                           << widget->accessibleName().toStdString();

    // The copy button answers Space, and Escape closes the window.
    QApplication::clipboard()->clear();
    window->copyButton()->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(window->copyButton(), &space);
    QApplication::sendEvent(window->copyButton(), &spaceUp);
    EXPECT_EQ(QApplication::clipboard()->text(), window->clipboardText());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_FALSE(window->isVisible());
}

// The sample as an examiner opens it: the figures the README quotes.
TEST_F(IndicesWindowTest, SampleShowsItsFigures)
{
    load(QStringLiteral(VIZODE_SAMPLES_DIR "/subject-1043.txt"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    IndicesWindow* window = openIndices();
    ASSERT_NE(window, nullptr);
    const IndicesTable& times = window->tables().at(1);
    EXPECT_EQ(times.rows.at(0).mid(0, 2), (QStringList{"T1", "47.5"}));
    EXPECT_EQ(times.rows.at(1).mid(0, 2), (QStringList{"T2", "33.7"}));
    EXPECT_EQ(times.rows.at(2).mid(0, 2), (QStringList{"T3", "105.7"}));
    EXPECT_EQ(times.rows.at(3).mid(0, 2), (QStringList{"Переключение T3 − (T1 + T2)", "24.5"}));
    // Task 3: one colour and one sequence error, 0.7 % slower at the end.
    const QStringList task3 = window->tables().at(0).rows.at(2);
    EXPECT_EQ(task3.mid(0, 8), (QStringList{"3", "1", "да", "49", "2", "1", "1", "105.7"}));
    EXPECT_EQ(task3.back(), QStringLiteral("0.7"));
}

// A new window over the sample is built, laid out and painted within the 50 ms a
// command may take before it feels slow. The best of three runs counts, so that a
// burst of other work on a shared machine does not decide.
TEST(IndicesWindowSpeedTest, OpensWithinFiftyMilliseconds)
{
    const report::Examination examination = report::readExamination(VIZODE_SAMPLES_DIR "/subject-1043.txt");
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        IndicesWindow window(nullptr);
        window.showExamination(QStringLiteral("subject-1043.txt"), QStringLiteral("1043"), examination);
        window.show();
        window.grab();
        best = std::min(best, clock.elapsed());
    }
    RecordProperty("openMilliseconds", int(best));
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer build runs several times slower by design.
    EXPECT_LE(best, 50);
#endif
}

TEST(StageBarLayoutTest, BarsInProportionFromAZeroBaseline)
{
    struct Expected {
        double top, bottom;
        QString label, value;
    };
    struct Case {
        const char* name;
        std::vector<report::Stage> stages;
        double baseline;
        std::vector<Expected> bars;
    };
    // A 308 x 200 chart with 12-pixel text: the plot is 300 x 156 at (4, 28), a slot of
    // 100 pixels per bar of three.
    const Case cases[] = {
        {"the longest stage fills the plot",
         {{1, 10, 10000}, {11, 10, 20000}, {21, 5, 5000}},
         184,
         {{106, 184, "1-10", "10.0"}, {28, 184, "11-20", "20.0"}, {145, 184, "21-25", "5.0"}}},
        {"a negative stage hangs below zero",
         {{1, 10, -1000}, {11, 10, 3000}, {21, 1, 0}},
         145,
         {{145, 184, "1-10", "-1.0"}, {28, 145, "11-20", "3.0"}, {145, 145, "21-21", "0.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageBarLayout layout = layoutStageBars(c.stages, QSizeF(308, 200), 12);
        EXPECT_EQ(layout.plot, QRectF(4, 28, 300, 156));
        EXPECT_DOUBLE_EQ(layout.baseline, c.baseline);
        ASSERT_EQ(layout.bars.size(), c.bars.size());
        for (std::size_t k = 0; k < c.bars.size(); ++k) {
            const StageBar& bar = layout.bars[k];
            EXPECT_DOUBLE_EQ(bar.bar.top(), c.bars[k].top) << k;
            EXPECT_DOUBLE_EQ(bar.bar.bottom(), c.bars[k].bottom) << k;
            EXPECT_DOUBLE_EQ(bar.bar.left(), 4 + 100.0 * double(k) + 4) << k;
            EXPECT_DOUBLE_EQ(bar.bar.width(), 92) << k;
            EXPECT_EQ(bar.label, c.bars[k].label);
            EXPECT_EQ(bar.value, c.bars[k].value);
            EXPECT_DOUBLE_EQ(bar.labelBox.top(), 184);
        }
    }
    EXPECT_TRUE(layoutStageBars({}, QSizeF(308, 200), 12).bars.empty());
}

} // namespace
} // namespace vizode::app
