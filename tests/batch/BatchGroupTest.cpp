// The group through the real vizode-batch: the rank columns of a small group with ties
// and files without a value, the group report PDF read back through pdftotext, and
// --compare of two generated examinations.

#include "BatchRun.h"
#include "ResultsFile.h"
#include "SpawnedProcess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizode::batch {
namespace {

using testsupport::attempt;
using testsupport::resultsBytes;
using testsupport::Task;

// Each test writes small results files into its own temporary folder, runs the batch program on
// them as a separate process, and then judges the exit code, the standard error text and the files
// written. The helpers share two things: the folder, which is removed with the fixture, and the
// error text of the latest run.
class BatchGroupTest : public ::testing::Test {
protected:
    // The data subfolder has to exist before the first examination() call, because QFile creates a
    // file but not its parent folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("data")))); }

    // One response per task: the task times are the given milliseconds; 0 leaves task 3 out.
    void examination(const QString& name, const std::string& code, int t1, int t2, int t3)
    {
        // A single response per task makes the task time equal to that response's time, so
        // expected figures follow directly from the arguments.
        std::vector<Task> tasks = {{"1", {attempt(1, t1)}}, {"2", {attempt(1, t2)}}};
        // With t3 at 0 the file holds two tasks only, which leaves both T3 and the switching time
        // without a value.
        if (t3 > 0)
            tasks.push_back({"3", {attempt(1, t3)}});
        // The code goes into the file's contents as well as the subject line, so it can differ
        // from the file name.
        write(QStringLiteral("data/") + name, resultsBytes(code + " x", code, tasks));
    }
    void write(const QString& name, const std::string& bytes)
    {
        QFile file(folder.filePath(name));
        // ASSERT_TRUE returns from this helper only, so after a failed open the test itself
        // continues with the file absent.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    int runProgram(const QStringList& arguments)
    {
        SpawnedProcess program;
        program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), arguments);
        // EXPECT is needed here because the fatal ASSERT form cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(program.waitForFinished(60000));
        // Each run replaces the text of the one before, so check errors before starting another
        // run.
        errors = QString::fromUtf8(program.readAllStandardError());
        return program.exitCode();
    }
    static QString pdfText(const QString& file, bool layout)
    {
        SpawnedProcess tool;
        QStringList arguments = {QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        // With -layout a table row stays together on one text line, which the row checks in the
        // tests depend on.
        if (layout)
            arguments << QStringLiteral("-layout");
        // The final "-" makes pdftotext write to standard output instead of a file beside the PDF.
        tool.start(QStringLiteral("pdftotext"), arguments + QStringList{file, QStringLiteral("-")});
        tool.waitForFinished(60000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    static bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

    QTemporaryDir folder;
    QString errors;
};

TEST_F(BatchGroupTest, RanksOfASmallGroupWithTiesAndAbsentValues)
{
    // T1 1, 2, 2, 3 s; T2 0.5, 0.5, 0.7, 0.9 s; T3 3, 4, -, 5 s; switching 1.5, 1.5, -, 1.1 s.
    examination(QStringLiteral("a.txt"), "a", 1000, 500, 3000);
    examination(QStringLiteral("b.txt"), "b", 2000, 500, 4000);
    examination(QStringLiteral("c.txt"), "c", 2000, 700, 0);
    // Switching time is T3 less T1 and T2: here 5000 - (3000 + 900) = 1100 ms, the lowest of the
    // three files that have one.
    examination(QStringLiteral("d.txt"), "d", 3000, 900, 5000);
    write(QStringLiteral("data/e.txt"), "e\r\ne\r\n\r\n1\r\n1\r\nzz 1 0\r\n"); // cannot be read
    // The table lies outside the data folder, which therefore holds nothing but the five inputs.
    const QString table = folder.filePath(QStringLiteral("t.csv"));
    // The unreadable e.txt turns the exit code into 1, yet the table is still written with a row
    // for every file.
    EXPECT_EQ(runProgram({QStringLiteral("--table"), table, folder.filePath(QStringLiteral("data"))}), 1) << errors.toStdString();

    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first three bytes are dropped before decoding. Skipping empty parts removes the piece
    // after the last line end, leaving the header and five file rows.
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    // This plain split ignores quotes, so a quoted heading with a comma inside falls into two
    // pieces. The four rank headings therefore give eight pieces, and the warning heading is the
    // ninth.
    const QStringList head = lines[0].split(u',');
    const qsizetype first = head.indexOf(QStringLiteral("\"Ранг T1"));
    ASSERT_GT(first, 0) << lines[0].toStdString();
    EXPECT_EQ(head.mid(first), (QStringList{"\"Ранг T1", " %\"", "\"Ранг T2", " %\"", "\"Ранг T3", " %\"",
                                            "\"Ранг переключения", " %\"", "Предупреждение"}));
    // 100 x (below + half the equal ones, the person included) / n; n counts the files
    // with the value: 4 for T1 and T2, 3 for T3 and the switching time.
    const QStringList expected[] = {
        {"12.5", "25.0", "16.7", "66.7"},
        {"50.0", "25.0", "50.0", "66.7"},
        {"50.0", "62.5", "", ""},
        {"87.5", "87.5", "83.3", "16.7"},
        {"", "", "", ""},
    };
    // Rows follow the file order a to e. For c, T2 is 0.7 s with two files below and only itself
    // equal: 100 x (2 + 0.5) / 4 = 62.5. For a, switching is 1.5 s with one below and two equal:
    // 100 x (1 + 1) / 3 = 66.7.
    for (int row = 0; row < 5; ++row) {
        // Counting from the end keeps the rank positions independent of how many pieces the
        // earlier columns split into.
        const QStringList fields = lines[row + 1].split(u',');
        // The four ranks, then the empty warning.
        EXPECT_EQ(fields.mid(fields.size() - 5, 4), expected[row]) << lines[row + 1].toStdString();
    }
}

TEST_F(BatchGroupTest, SummaryReportHasTheFiguresOfEveryIndex)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext missing";
    examination(QStringLiteral("a.txt"), "a", 1000, 500, 3000);
    examination(QStringLiteral("b.txt"), "b", 2000, 500, 4000);
    // Without a third task, c counts towards T1 but not towards T3 or switching, hence n of 4 and
    // 3 in the rows below.
    examination(QStringLiteral("c.txt"), "c", 2000, 700, 0);
    examination(QStringLiteral("d.txt"), "d", 3000, 900, 5000);
    write(QStringLiteral("data/e.txt"), "e\r\ne\r\n\r\n1\r\n1\r\nzz 1 0\r\n");
    // Nothing has created the out folder yet; the program has to make it.
    const QString summary = folder.filePath(QStringLiteral("out/group.pdf"));
    EXPECT_EQ(runProgram({QStringLiteral("--summary"), summary, folder.filePath(QStringLiteral("data"))}), 1);
    // Only the report: no pictures or reports of the files.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("out"))).entryList(QDir::Files), QStringList{"group.pdf"});

    // The row lambda takes the first line that starts with the label and a space, and splits what
    // follows into figures. A missing label yields an empty list, so the comparison fails rather
    // than passing unnoticed.
    const QString text = pdfText(summary, true);
    EXPECT_TRUE(text.contains(QStringLiteral("Обследований: 4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Файлов не учтено (не прочитаны): 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Invalid numeric input. — файлов: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Время переключения T3 − (T1 + T2): распределение")));
    const auto row = [&](const QString& label) {
        for (const QString& line : text.split(u'\n'))
            if (line.trimmed().startsWith(label + u' '))
                return line.trimmed().mid(label.size()).split(u' ', Qt::SkipEmptyParts);
        return QStringList();
    };
    // n, mean, SD, median, Q1, Q3, min, max. T1 1, 2, 2, 3 s: SD sqrt(2/3) = 0.82,
    // Q1 at position 0.75: 1.75 s, Q3 2.25 s (one decimal, half away from zero).
    EXPECT_EQ(row(QStringLiteral("T1, с")), (QStringList{"4", "2.0", "0.8", "2.0", "1.8", "2.3", "1.0", "3.0"}));
    // T3 3, 4, 5 s of three files.
    EXPECT_EQ(row(QStringLiteral("T3, с")), (QStringList{"3", "4.0", "1.0", "4.0", "3.5", "4.5", "3.0", "5.0"}));
    // Switching 1.5, 1.5, 1.1 s: mean 1.3667, median 1.5, Q1 1.3, Q3 1.5; SD 0.231.
    EXPECT_EQ(row(QStringLiteral("Переключение, с")),
              (QStringList{"3", "1.4", "0.2", "1.5", "1.3", "1.5", "1.1", "1.5"}));

    // A summary that exists stays without --force.
    EXPECT_EQ(runProgram({QStringLiteral("--summary"), summary, folder.filePath(QStringLiteral("data"))}), 1);
    // The first run also ended with 1 because of e.txt, so the exit code cannot prove the refusal;
    // this message does.
    EXPECT_TRUE(errors.contains(QStringLiteral("уже есть; заменить: --force"))) << errors.toStdString();
}

TEST_F(BatchGroupTest, CompareWritesOnePdfOfTwoExaminations)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext missing";
    // The codes differ from the file names on purpose of the checks below: the PDF name and the
    // warning must show 1043 and 1057, not a and b.
    examination(QStringLiteral("a.txt"), "1043", 1000, 500, 3000);
    examination(QStringLiteral("b.txt"), "1057", 1500, 500, 2500);
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_EQ(runProgram({QStringLiteral("--compare"), folder.filePath(QStringLiteral("data/a.txt")),
                          folder.filePath(QStringLiteral("data/b.txt")), QStringLiteral("--out"), out}),
              0)
        << errors.toStdString();
    // Different subjects bring a warning on standard error, while the exit code stays 0 and the
    // PDF is still written.
    EXPECT_TRUE(errors.contains(QStringLiteral("Внимание: сравниваются разные испытуемые («1043» и «1057»)."))) ;
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"1043 - 1057 Vizode.pdf"});
    const QString text = pdfText(out + QStringLiteral("/1043 - 1057 Vizode.pdf"), true);
    EXPECT_TRUE(text.contains(QStringLiteral("Внимание: сравниваются разные испытуемые")));
    bool found = false;
    // T1 goes from 1.0 to 1.5 s, a difference of +0.5 and a change of 0.5 / 1.0 = +50.0 percent.
    // The label itself splits into two parts at its space. If several lines match, the last one
    // decides.
    for (const QString& line : text.split(u'\n'))
        if (line.trimmed().startsWith(QStringLiteral("T1, с")))
            found = line.split(u' ', Qt::SkipEmptyParts) == QStringList{"T1,", "с", "1.0", "1.5", "+0.5", "+50.0"};
    EXPECT_TRUE(found) << text.toStdString();

    // A file that cannot be read: its message, nothing written.
    EXPECT_EQ(runProgram({QStringLiteral("--compare"), folder.filePath(QStringLiteral("data/a.txt")),
                          folder.filePath(QStringLiteral("none.txt")), QStringLiteral("--out"),
                          folder.filePath(QStringLiteral("out2"))}),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("none.txt: File not found."))) << errors.toStdString();
    // The output folder must not even be created when one of the two files fails to load.
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("out2"))).exists());
}

// These cases call parseOptions directly, so they need neither files nor a process; the names in
// them are never opened here.
TEST(BatchGroupOptionsTest, CompareTakesTwoFilesAndNothingElse)
{
    const struct {
        QStringList arguments;
        QString error; // empty: accepted
    } cases[] = {
        {{"--compare", "a.txt", "b.txt", "--out", "o"}, {}},
        {{"--compare", "a.txt"}, QStringLiteral("параметру --compare нужны два файла")},
        {{"--compare", "a.txt", "b.txt", "c.txt"},
         QStringLiteral("--compare сравнивает только два файла: других файлов и таблиц не нужно")},
        {{"--compare", "a.txt", "b.txt", "--table", "t.csv"},
         QStringLiteral("--compare сравнивает только два файла: других файлов и таблиц не нужно")},
        {{"--summary"}, QStringLiteral("параметру --summary нужно значение")},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseOptions(c.arguments, QStringLiteral("/default"), 1);
        // The whole message is compared, and an accepted command line must leave the error empty.
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(u' ').toStdString();
        if (c.error.isEmpty()) {
            // The optional is checked first because the lines after it dereference it.
            ASSERT_TRUE(parsed.options.has_value());
            EXPECT_EQ(parsed.options->compare, (QStringList{"a.txt", "b.txt"}));
            EXPECT_EQ(parsed.options->outDir, QStringLiteral("o"));
        }
    }
    // --summary alone writes no pictures or reports, like the tables.
    const ParsedOptions summary = parseOptions({"--summary", "g.pdf", "Data"}, QStringLiteral("/default"), 1);
    ASSERT_TRUE(summary.options.has_value());
    // Both flags must be off; either one set makes the expression true and fails the check.
    EXPECT_FALSE(summary.options->gif || summary.options->pdf);
}

} // namespace
} // namespace vizode::batch
