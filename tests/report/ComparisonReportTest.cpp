// The comparison as shown and printed: the table's texts for two generated examinations
// with known differences, the curves of the counting attempts on one scale, and the PDF
// read back through poppler (text, embedded fonts, vector charts, the note on two people).

#include "ComparisonReport.h"
#include "PdfTools.h"
#include "Report.h"
#include "ResultsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vizode::report {
namespace {

using testsupport::attempt;
using testsupport::resultsBytes;
using testsupport::Task;

// Builds two examinations from generated results bytes and follows them through comparison to
// table rows, chart curves and a PDF. Examinations A and B have hand-computed times and errors, so
// the expected cells can be derived from them on paper. The first two tests check the row texts
// and the curve scaling in memory. The PDF tests pass the same examinations through
// comparisonContent and writeComparisonPdf, then read the file back. Giving A and B different
// codes makes them two people; with the default code they are one.
Examination generated(const std::string& code, const std::string& stem, const std::vector<Task>& tasks)
{
    return examinationFromData(resultsBytes(code + " " + testsupport::SubjectCp1251, stem, tasks));
}

// A: T1 14.5 s (1000..1900 ms), T2 12.5 s, T3 49.0 s with a colour error at 1 and a
// sequence error at 4, switching 22.0 s, pace of task 3 +51.3 %.
Examination examinationA(const std::string& code = "1043")
{
    // Each attempt rises by 100 ms per response, so task 3 runs 1500..3400 ms and sums to 49000.
    // Switching is 49.0 - 14.5 - 12.5 = 22.0 s, so changing any start time here moves several
    // expected cells.
    return generated(code, code + "-a",
                     {{testsupport::Task1Cp1251, {attempt(10, 1000)}},
                      {"2", {attempt(10, 800)}},
                      {"3", {attempt(20, 1500, {1, 4})}}});
}

// B: task 1's second attempt counts (900..1800 ms, T1 13.5 s); task 2 one colour error;
// task 3 1200..3100 ms (T3 43.0 s); switching 17.0 s; pace +60.6 %.
Examination examinationB(const std::string& code = "1043")
{
    // The two attempts of task 1 start at different times so that the tests can tell which one was
    // used: T1 would be 14.5 s from the first and is 13.5 s from the second.
    return generated(code, code + "-b",
                     {{testsupport::Task1Cp1251, {attempt(10, 1000), attempt(10, 900)}},
                      {"2", {attempt(10, 800, {2})}},
                      {"3", {attempt(20, 1200)}}});
}

TEST(ComparisonReportTest, RowsShowValuesDifferencesAndPerCents)
{
    const std::vector<ComparisonRow> rows = comparisonRows(compareExaminations(examinationA(), examinationB()));
    // Looks a row up by label, so the expected list need not hold every row. A missing label is
    // reported with ADD_FAILURE because FAIL returns void and cannot stand in a lambda that
    // returns a row.
    const auto find = [&](const QString& label) {
        for (const ComparisonRow& row : rows)
            if (row.label == label)
                return row;
        ADD_FAILURE() << label.toStdString();
        return ComparisonRow{};
    };
    // Columns are label, A, B, difference and per cent of A. The pace per cent comes from the
    // rounded tenths: 93 / 513 gives 18.1, while the unrounded paces would give 18.2.
    const QStringList expected[] = {
        {"T1, с", "14.5", "13.5", "-1.0", "-6.9"},
        {"T2, с", "12.5", "12.5", "0.0", "0.0"},
        {"T3, с", "49.0", "43.0", "-6.0", "-12.2"},
        {"Переключение, с", "22.0", "17.0", "-5.0", "-22.7"},
        {"Ошибок 2", "0", "1", "+1", "—"},              // no per cent of nothing
        {"Ошибок цвета 2", "0", "1", "+1", "—"},
        {"Ошибок последовательности 3", "1", "0", "-1", "-100.0"},
        {"Среднее 1, мс", "1450.0", "1350.0", "-100.0", "-6.9"},
        {"Темп 3, %", "51.3", "60.6", "+9.3", "+18.1"},
    };
    for (const QStringList& e : expected) {
        const ComparisonRow row = find(e[0]);
        // All five cells are compared at once, so a failure prints the whole row. The extra
        // parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((QStringList{row.label, row.a, row.b, row.difference, row.percent}), e);
    }
    // The lookup above ignores order, so the first and last rows are pinned separately.
    EXPECT_EQ(rows.front().label, QStringLiteral("T1, с"));
    EXPECT_EQ(rows.back().label, QStringLiteral("Темп 3, %"));

    // A task only one file holds: the other's cells and the change are "—".
    const Examination noTask3 = generated("1043", "c", {{"1", {attempt(10, 1000)}}, {"2", {attempt(10, 800)}}});
    for (const ComparisonRow& row : comparisonRows(compareExaminations(examinationA(), noTask3))) {
        if (row.label == QStringLiteral("T3, с") || row.label == QStringLiteral("Переключение, с")) {
            EXPECT_EQ((QStringList{row.b, row.difference, row.percent}), (QStringList{"—", "—", "—"}))
                << row.label.toStdString();
        }
    }
}

TEST(ComparisonReportTest, ChartsDrawTheCountingAttemptsOnOneScale)
{
    const std::vector<ComparisonChart> charts = comparisonCharts(examinationA(), examinationB());
    ASSERT_EQ(charts.size(), 3u);
    const ComparisonChart& task1 = charts[0];
    // The curves are optional, so both must be present before the lines below dereference them.
    ASSERT_TRUE(task1.a && task1.b);
    EXPECT_EQ(task1.a->attempt, 1);
    EXPECT_EQ(task1.b->attempt, 2);
    EXPECT_EQ(task1.a->times.front(), 1000);
    EXPECT_EQ(task1.b->times.front(), 900); // the second attempt, not the first
    EXPECT_EQ(task1.b->times.size(), 10u);
    EXPECT_TRUE(task1.a->legend.startsWith(QStringLiteral("A: 1043 Иванов И.И.")));
    EXPECT_TRUE(task1.b->legend.endsWith(QStringLiteral(", попытка 2")));

    // An empty b stands for a chart without a B curve; low, high and step are the expected axis in
    // milliseconds.
    struct Case {
        std::vector<int32_t> a, b;
        int64_t low, high, step;
    };
    // The ends are multiples of the step: 3400 goes up to 3500, and -150 goes down to -200. A top
    // already on a multiple, such as 50000, gets no extra step, and low stays 0 when all times are
    // positive.
    const Case cases[] = {
        {{1500, 3400}, {1200, 3100}, 0, 3500, 500},  // the higher curve sets the top
        {{700}, {-150}, -200, 800, 200},             // a negative time reaches below 0
        {{0}, {}, 0, 1, 1},                          // nothing to scale still gives an axis
        {{50000}, {100}, 0, 50000, 10000},
    };
    for (const Case& c : cases) {
        ComparisonChart chart;
        chart.a = ComparisonCurve{QStringLiteral("A"), 1, c.a};
        if (!c.b.empty())
            chart.b = ComparisonCurve{QStringLiteral("B"), 1, c.b};
        const ComparisonScale scale = comparisonScale(chart);
        EXPECT_EQ((std::array<int64_t, 3>{scale.low, scale.high, scale.step}),
                  (std::array<int64_t, 3>{c.low, c.high, c.step}))
            << c.a.front();
    }
}

// Each test gets a new fixture and so its own temporary folder, which is deleted with it; the
// fixed file name cannot clash between tests.
class ComparisonPdfTest : public ::testing::Test {
protected:
    QString write(const ComparisonContent& content)
    {
        const QString path = folder.filePath(QStringLiteral("comparison.pdf"));
        writeComparisonPdf(content, path);
        return path;
    }
    QTemporaryDir folder;
};

TEST_F(ComparisonPdfTest, TwoPeopleWithTheirNoteChartsAndTable)
{
    if (!testing::havePdfTools())
        GTEST_SKIP() << "poppler-utils missing";
    const ComparisonContent content = comparisonContent(examinationA("1043"), QStringLiteral("a.txt"),
                                                        examinationB("1057"), QStringLiteral("b.txt"),
                                                        QDate(2026, 12, 17));
    const QString path = write(content);
    const QString text = testing::pdfText(path);
    for (const QString& wanted :
         {QStringLiteral("A: 1043 Иванов И.И."), QStringLiteral("B: 1057 Иванов И.И."),
          QStringLiteral("Файл результатов A: a.txt"), QStringLiteral("Файл результатов B: b.txt"),
          QStringLiteral("Внимание: сравниваются разные испытуемые («1043» и «1057»)."),
          QStringLiteral("Задание 1: время ответа, мс"), QStringLiteral("Задание 3: время ответа, мс"),
          QStringLiteral("A: 1043 Иванов И.И., попытка 1"), QStringLiteral("B: 1057 Иванов И.И., попытка 2"),
          QStringLiteral("17.12.2026")})
        EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString();

    // The table's rows stand on one line each, in order.
    QString table;
    // The layout text of the first three pages is joined, so the check does not depend on which of
    // them holds the table.
    for (int page = 1; page <= 3; ++page)
        table += testing::pdfLayoutText(path, page);
    const QStringList lines = table.split(u'\n');
    // Returns the words of the first line that starts with the label and a space, dropping the
    // padding between columns. The label's own words count too, so "Темп 3, %" takes three entries
    // before its values. No match gives an empty list, which fails the comparison.
    const auto row = [&](const QString& label) {
        for (const QString& line : lines)
            if (line.trimmed().startsWith(label + u' '))
                return line.split(u' ', Qt::SkipEmptyParts);
        return QStringList();
    };
    EXPECT_EQ(row(QStringLiteral("T3,")), (QStringList{"T3,", "с", "49.0", "43.0", "-6.0", "-12.2"}));
    EXPECT_EQ(row(QStringLiteral("Темп 3,")), (QStringList{"Темп", "3,", "%", "51.3", "60.6", "+9.3", "+18.1"}));

    // Vector charts and embedded fonts: no picture in the file, every face embedded.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An embedded raster picture would carry this entry in its dictionary.
    EXPECT_FALSE(file.readAll().contains("/Subtype /Image"));
    const QStringList fonts = testing::pdfFonts(path);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        // Counted from the end because a font type such as "CID TrueType" contains a space. The
        // last five words are embedded, subset, unicode and the two numbers of the object ID.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
}

TEST_F(ComparisonPdfTest, SamePersonHasNoNote)
{
    if (!testing::havePdfTools())
        GTEST_SKIP() << "poppler-utils missing";
    const QString text = testing::pdfText(write(comparisonContent(
        examinationA(), QStringLiteral("a.txt"), examinationB(), QStringLiteral("b.txt"), QDate(2026, 12, 17))));
    // Finding B's heading shows that text was extracted, so the missing note below means
    // something.
    EXPECT_TRUE(text.contains(QStringLiteral("B: 1043 Иванов И.И.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Внимание")));
}

TEST_F(ComparisonPdfTest, AFileThatCannotBeCreatedIsReportedAndNothingIsLeft)
{
    const ComparisonContent content = comparisonContent(examinationA(), QStringLiteral("a.txt"), examinationB(),
                                                        QStringLiteral("b.txt"), QDate(2026, 12, 17));
    // The subfolder is never created, so the file cannot be opened for writing. This test reads no
    // PDF and therefore runs without poppler.
    const QString path = folder.filePath(QStringLiteral("missing/comparison.pdf"));
    try {
        writeComparisonPdf(content, path);
        ADD_FAILURE() << "no error";
    } catch (const ReportWriteError& error) {
        // The message must carry the full path, which is why the exception is caught here instead
        // of only checking its type.
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Cannot create file ") + path);
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace vizode::report
