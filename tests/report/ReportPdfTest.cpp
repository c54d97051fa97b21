// The PDF report checked as a reader sees it: poppler's pdftotext finds the header, every
// task title, the figures and the analysis text (Cyrillic exact), pdffonts lists only
// embedded faces, and the pages show the charts in their colours.

#include "FullFilesystem.h"
#include "PdfTools.h"
#include "Report.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vizode::report {
namespace {

using testing::havePdfTools;
using testing::pdfFonts;
using testing::pdfPage;
using testing::pdfText;

// A chart like the window's: three line series, three point series.
chart::ChartContent sampleChart(const QString& title, const QString& foot, int responses)
{
    chart::ChartContent content;
    content.title = {title};
    content.foot = {foot};
    const QColor colours[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 255)};
    for (int a = 0; a < 3; ++a)
        content.series.push_back({chart::SeriesKind::Line, QString(), colours[a], {}, false});
    for (int a = 0; a < 3; ++a)
        content.series.push_back({chart::SeriesKind::Point, QString(), colours[a], {}, false});
    for (int i = 0; i < responses; ++i) {
        content.series[0].add(1000 + (i * 397) % 1500, QString::number(i + 1));
        const int index = content.series[3].add(1000 + (i * 397) % 1500, QString::number(i + 1),
                                                i == 3 ? colours[0] : QColor(255, 255, 255));
        content.series[3].points[std::size_t(index)].label = QString::number(100 + i);
    }
    content.series[3].marksVisible = true;
    return content;
}

Examination sampleExamination()
{
    Examination e;
    e.subjectLine = "1043 Петров П.П. 15.12.2026 10:42";
    e.fileStem = "1043";
    const char* titles[] = {"Задание 1: Т1=47", "Задание 2: Т2=34", "Задание 3: Т3=106"};
    for (int t = 1; t <= 3; ++t) {
        TaskResponses task;
        task.task = t;
        task.title = titles[t - 1];
        for (int i = 0; i < 10 * t; ++i) {
            ResponseRecord r;
            r.ResponseTime = 1000 + i * 10;
            r.ErrorFlag = i == 0 ? 1 : 0;
            task.attempts[0].push_back(r);
        }
        e.tasks.push_back(task);
    }
    return e;
}

class ReportPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!havePdfTools())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts, pdftoppm) not installed";
        ASSERT_TRUE(folder.isValid());
        examination = sampleExamination();
        content.subjectLine = QString::fromStdString(examination.subjectLine);
        content.resultsFileName = QStringLiteral("subject-1043.txt");
        content.date = QDate(2026, 12, 16);
        for (const TaskResponses& task : examination.tasks)
            content.charts.push_back({task.task, sampleChart(QString::fromStdString(task.title), content.subjectLine,
                                                             task.task == 3 ? 49 : 25)});
        content.figures = examinationFigures(examination);
    }

    QString write(const QString& name)
    {
        const QString path = folder.filePath(name);
        writeReportPdf(content, path);
        return path;
    }

    QTemporaryDir folder;
    Examination examination;
    ReportContent content;
};

TEST_F(ReportPdfTest, TextOfHeaderTitlesFiguresAndAnalysisIsSearchable)
{
    QTextDocument analysis;
    QTextCursor cursor(&analysis);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Вывод: переключаемость внимания в норме. "));
    cursor.insertText(QStringLiteral("Ошибка цвета исправлена."), red);
    content.analysis = &analysis;

    const QString text = pdfText(write(QStringLiteral("report.pdf")));
    for (const QString& wanted :
         {QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), QStringLiteral("subject-1043.txt"),
          QStringLiteral("16.12.2026"), QStringLiteral("Задание 1: Т1=47"), QStringLiteral("Задание 2: Т2=34"),
          QStringLiteral("Задание 3: Т3=106"), QStringLiteral("Вывод: переключаемость внимания в норме."),
          QStringLiteral("Ошибка цвета исправлена."), QStringLiteral("Заданная последовательность чисел"),
          // Task 3, attempt 1: 30 responses, 1 wrong, 1000..1290 ms: total 34350, mean 1145.0.
          QStringLiteral("34350"), QStringLiteral("1145.0")}) {
        EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString();
    }
}

TEST_F(ReportPdfTest, EveryFontIsEmbedded)
{
    const QStringList fonts = pdfFonts(write(QStringLiteral("report.pdf")));
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        // Columns: name, type, encoding, emb, sub, uni, object id.
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
}

TEST_F(ReportPdfTest, FirstPageIsA4WithTheChartsInTheirColours)
{
    const QImage page = pdfPage(write(QStringLiteral("report.pdf")), 1, 72);
    ASSERT_FALSE(page.isNull());
    // A4 at 72 dpi: 595 x 842 points.
    EXPECT_NEAR(page.width(), 595, 1);
    EXPECT_NEAR(page.height(), 842, 1);
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                ++blue;
        }
    // The lines, the blue titles and feet of three charts.
    EXPECT_GT(blue, 500);
}

TEST_F(ReportPdfTest, NoAnalysisNoAnalysisPage)
{
    QTextDocument empty;
    content.analysis = &empty;
    const QString path = write(QStringLiteral("report.pdf"));
    EXPECT_TRUE(pdfPage(path, 2, 20).isNull());
    EXPECT_FALSE(pdfText(path).contains(QStringLiteral("Анализ")));
}

TEST_F(ReportPdfTest, LongAnalysisGoesOnOverPages)
{
    QTextDocument analysis;
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("Строка анализа номер %1\n").arg(i);
    analysis.setPlainText(text);
    content.analysis = &analysis;
    const QString path = write(QStringLiteral("report.pdf"));
    const QString all = pdfText(path);
    EXPECT_TRUE(all.contains(QStringLiteral("Строка анализа номер 1\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("Строка анализа номер 200")));
    EXPECT_FALSE(pdfPage(path, 3, 20).isNull());
}

TEST_F(ReportPdfTest, UnwritableTargetGivesTheCreateError)
{
    try {
        writeReportPdf(content, folder.filePath(QStringLiteral("missing/report.pdf")));
        FAIL() << "no error";
    } catch (const ReportWriteError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Cannot create file ") + folder.filePath(QStringLiteral("missing/report.pdf")));
    }
}

// On a filesystem without room for the report: the whole file or "Failed to Save Stream",
// and an earlier report of that name as it was.
class ReportOnAFullDiskTest : public testsupport::FullFilesystem {};

TEST_F(ReportOnAFullDiskTest, WritesTheWholeFileOrFailsAndKeepsTheEarlierOne)
{
    const Examination examination = sampleExamination();
    // A header alone (within any write buffer) and the full report (beyond it).
    for (const bool full : {false, true}) {
        ReportContent content;
        content.subjectLine = QString::fromStdString(examination.subjectLine);
        content.resultsFileName = QStringLiteral("subject-1043.txt");
        content.date = QDate(2026, 12, 16);
        if (full) {
            for (const TaskResponses& task : examination.tasks)
                content.charts.push_back(
                    {task.task, sampleChart(QString::fromStdString(task.title), content.subjectLine, 25)});
            content.figures = examinationFigures(examination);
        }
        // Only the time of writing differs between two renderings, never the length.
        const std::size_t size = std::size_t(renderReportPdf(content).size());
        const std::string earlier = "%PDF-1.4 the report of yesterday";
        struct Case {
            bool earlierFile;
            std::size_t room;
            bool fits;
        };
        const Case cases[] = {
            {false, 0, false},
            {true, 0, false},
            {true, size / 2 / Page * Page, false}, // part of the new file fits
            {false, size + Page, true},
            {true, size + Page, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << size << " bytes, earlier " << c.earlierFile << ", room " << c.room);
            clear();
            if (c.earlierFile)
                write("r.pdf", earlier);
            leaveRoom(c.room);
            const QString target = QString::fromStdString((m_mount / "r.pdf").string());
            if (c.fits) {
                writeReportPdf(content, target);
                const std::string written = read("r.pdf");
                EXPECT_EQ(written.size(), size);
                EXPECT_TRUE(written.ends_with("%%EOF\n"));
            } else {
                try {
                    writeReportPdf(content, target);
                    ADD_FAILURE() << "reported success; the file holds " << read("r.pdf").size() << " bytes";
                } catch (const ReportWriteError& error) {
                    EXPECT_STREQ(error.what(), "Failed to Save Stream");
                }
                EXPECT_EQ(read("r.pdf"), c.earlierFile ? earlier : std::string());
            }
            EXPECT_EQ(entries(),
                      c.fits || c.earlierFile ? std::vector<std::string>{"r.pdf"} : std::vector<std::string>{});
        }
    }
}

} // namespace
} // namespace vizode::report
