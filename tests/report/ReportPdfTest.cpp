// The PDF report checked as a reader sees it: poppler's pdftotext finds the header, every
// task title, the figures and the analysis text (Cyrillic exact), pdffonts lists only
// embedded faces, and the pages show the charts in their colours.

#include "FullFilesystem.h"
#include "PdfTools.h"
#include "Report.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vizode::report {
namespace {

using testing::havePdfTools;
using testing::pdfFonts;
using testing::pdfPage;
using testing::pdfLayoutText;
using testing::pdfPageText;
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
    // Every line once: a line cut by a page break would stand on both pages.
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(all.count(QStringLiteral("Строка анализа номер %1\n").arg(i)), 1) << i;
    EXPECT_FALSE(pdfPage(path, 3, 20).isNull());
}

const QString LongSubject = QStringLiteral(
    "1043-А Константинопольская-Преображенская Александра Вениаминовна, ученица 11 «Б» класса гимназии "
    "№ 1543 имени академика Сергея Павловича Королёва, повторное обследование по направлению школьного "
    "психолога 15.12.2026 10:42");

// The number of pages as poppler sees them.
int pageCount(const QString& path)
{
    int pages = 0;
    while (!pdfPage(path, pages + 1, 10).isNull())
        ++pages;
    return pages;
}

TEST_F(ReportPdfTest, LongSubjectLineAndTaskTitleStandWholeOnPageOne)
{
    const QString title = QStringLiteral(
        "Задание 3: Т3=106 — повторное предъявление после перерыва в десять минут, таблица с изменённым "
        "расположением чисел и цветов");
    content.subjectLine = LongSubject;
    content.figures[2].title = title.toStdString();
    for (ReportChart& chart : content.charts)
        chart.content.foot = {LongSubject};
    content.charts[2].content.title = {title};

    const QString page = pdfPageText(write(QStringLiteral("report.pdf")), 1).simplified();
    // Wrapped in the header and in the figures table, every word in its place.
    EXPECT_TRUE(page.contains(LongSubject)) << page.toStdString();
    EXPECT_TRUE(page.contains(title)) << page.toStdString();
    // The chart of task 3 is as wide as the page: its foot shows the whole line too.
    EXPECT_GE(page.count(QStringLiteral("15.12.2026 10:42")), 2);
}

TEST_F(ReportPdfTest, EveryPageHasItsNumberAndLaterPagesTheSubjectLine)
{
    struct Case {
        const char* name;
        QString subject;
        int analysisLines;
        int minimumPages;
    };
    const Case cases[] = {
        {"one page", QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), 0, 1},
        {"short subject line", QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), 150, 3},
        {"long subject line", LongSubject, 150, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument analysis;
        QString text;
        for (int i = 1; i <= c.analysisLines; ++i)
            text += QStringLiteral("Строка %1\n").arg(i);
        analysis.setPlainText(text);
        content.analysis = &analysis;
        content.subjectLine = c.subject;
        const QString path = write(QStringLiteral("report.pdf"));
        const int pages = pageCount(path);
        ASSERT_GE(pages, c.minimumPages);
        for (int n = 1; n <= pages; ++n) {
            SCOPED_TRACE(n);
            const QString page = pdfPageText(path, n);
            EXPECT_TRUE(page.contains(QStringLiteral("стр. %1 из %2").arg(n).arg(pages)));
            if (n == 1)
                continue;
            // The running header: the subject line on one line, cut in the middle when long.
            const QString first = page.left(page.indexOf(u'\n'));
            EXPECT_TRUE(first.startsWith(c.subject.left(20))) << first.toStdString();
            EXPECT_TRUE(first.contains(QStringLiteral("15.12.2026 10:42"))) << first.toStdString();
            EXPECT_EQ(first.contains(QStringLiteral("…")), c.subject == LongSubject) << first.toStdString();
        }
    }
}

TEST_F(ReportPdfTest, AnalysisStartsOnPageOneWhenAFewLinesFitThere)
{
    // Page 1 keeps some room under the figures of this examination: three lines of a
    // normal size fit there, three lines of a very large size do not (one would).
    struct Case {
        const char* name;
        double pointSize;
        int page;
    };
    const Case cases[] = {{"normal size", 10, 1}, {"very large size", 72, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument analysis;
        QTextCursor cursor(&analysis);
        QTextCharFormat format;
        format.setFontPointSize(c.pointSize);
        cursor.insertText(QStringLiteral("Первая\nВторая\nТретья"), format);
        content.analysis = &analysis;
        const QString path = write(QStringLiteral("report.pdf"));
        const QString page = pdfPageText(path, c.page);
        EXPECT_TRUE(page.contains(QStringLiteral("Анализ\n")));
        EXPECT_TRUE(page.contains(QStringLiteral("Первая")));
        if (c.page == 2) {
            const QString first = pdfPageText(path, 1);
            EXPECT_FALSE(first.contains(QStringLiteral("Анализ\n")));
            EXPECT_TRUE(first.contains(QStringLiteral("Задание 3: Т3=106")));
        } else {
            EXPECT_TRUE(pdfPage(path, 2, 10).isNull());
        }
    }
}

TEST_F(ReportPdfTest, FileWithoutTasksSaysSo)
{
    content.charts.clear();
    content.figures.clear();
    const QString path = write(QStringLiteral("report.pdf"));
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Файл результатов не содержит заданий"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1043 Петров П.П. 15.12.2026 10:42")));
    EXPECT_TRUE(text.contains(QStringLiteral("стр. 1 из 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Показатели")));
}

// The block of the method's indices for the sample subject-1043.txt, against figures
// worked out by hand from the file: task times 47479, 33734 and 105725 ms; the one wrong
// response of task 1 (position 9, 8 for 9) a sequence error; task 3's wrong responses at
// position 14 (18 for 7: a sequence error) and 31 (15 for -10: a colour error); task 3's
// stages 23067, 20623, 21249, 19875 and 20911 ms (the last of 9 responses); pace changes (7817/5)/(19849/10),
// (5422/4)/(13722/10) and (20911/9)/(23067/10), less 100 %.
TEST_F(ReportPdfTest, MethodIndicesOfTheSampleUnderTheCharts)
{
    const Examination sample = readExamination(VIZODE_SAMPLES_DIR "/subject-1043.txt");
    content.figures = examinationFigures(sample);
    content.indices = examinationIndices(sample);
    struct Row {
        const char* pattern;
        QString handComputed;
    };
    const ExaminationIndices& indices = *content.indices;
    const auto seconds = [&](int t) { return QString::fromStdString(formatSeconds(*indices.taskTime(t), 1)); };
    const auto pace = [&](int t) {
        return QString::fromStdString(formatTenths(*indices.lastAttempt(t)->paceChangeTenths));
    };
    // The module's own figures, as the block must show them, against the hand-computed ones.
    const Row rows[] = {
        {"Время выполнения T, с\\s+%1", QStringLiteral("47.5 33.7 105.7")},
        {"Ошибки цвета\\s+%1", QStringLiteral("0 0 1")},
        {"Ошибки последовательности\\s+%1", QStringLiteral("1 0 1")},
        {"Темп: последний этап к первому, %\\s+%1", QStringLiteral("-21.2 -1.2 +0.7")},
        {"Время переключения T3 − \\(T1 \\+ T2\\): %1 с", QStringLiteral("24.5")},
        {"%1", QStringLiteral("1–10 11–20 21–30 31–40 41–49")},
    };
    EXPECT_EQ(QStringList({seconds(1), seconds(2), seconds(3)}).join(u' '), rows[0].handComputed);
    EXPECT_EQ(QStringList({pace(1), pace(2), u'+' + pace(3)}).join(u' '), rows[3].handComputed);
    EXPECT_EQ(QString::fromStdString(formatSeconds(*indices.switchingTime, 1)), rows[4].handComputed);

    const QString path = write(QStringLiteral("report.pdf"));
    const QString page = pdfLayoutText(path, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("Показатели методики")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        QString cells = QRegularExpression::escape(row.handComputed);
        cells.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        const QRegularExpression wanted(QString::fromUtf8(row.pattern).arg(cells));
        EXPECT_TRUE(wanted.match(page).hasMatch()) << page.toStdString();
    }
    // The stage times stand above their bars, at the bars' heights.
    const qsizetype blockStart = page.indexOf(QStringLiteral("Показатели методики"));
    const QString block = page.mid(blockStart, page.indexOf(QStringLiteral("Показатели (время")) - blockStart);
    for (const QString& stage : {QStringLiteral("23.1"), QStringLiteral("20.6"), QStringLiteral("21.2"),
                                 QStringLiteral("19.9"), QStringLiteral("20.9")})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\s") + QRegularExpression::escape(stage) + QStringLiteral("\\s"))
                        .match(block)
                        .hasMatch())
            << stage.toStdString();
    // The rules in plain words under the block.
    const QString text = pdfPageText(path, 1).simplified();
    for (const QString& rule : {QStringLiteral("Считается последняя попытка задания, в которой есть ответы"),
                                QStringLiteral("Ошибка цвета — выбрано число другого цвета"),
                                QStringLiteral("Этап — 10 ответов подряд")})
        EXPECT_TRUE(text.contains(rule)) << rule.toStdString();
    // The figures table stays.
    EXPECT_TRUE(text.contains(QStringLiteral("Показатели (время в мс)")));
}

TEST_F(ReportPdfTest, MethodIndicesOfATaskMissingShowADash)
{
    examination.tasks.erase(examination.tasks.begin() + 1); // no task 2
    content.indices = examinationIndices(examination);
    const QString page = pdfLayoutText(write(QStringLiteral("report.pdf")), 1);
    // Task 1: 10 responses of 1000..1090 ms, task 3: 30 of 1000..1290 ms.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Время выполнения T, с\\s+10.5\\s+—\\s+34.4")).match(page).hasMatch())
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Время переключения T3 − (T1 + T2): — (нужны ответы всех трёх заданий)")));
}

TEST_F(ReportPdfTest, FiguresTableGoingOnToANewPageKeepsItsContext)
{
    // Three attempts of task 2 and two of task 3: with the block of indices the table
    // does not fit on page 1.
    const Examination sample = readExamination(VIZODE_SAMPLES_DIR "/subject-1061.txt");
    content.figures = examinationFigures(sample);
    content.indices = examinationIndices(sample);
    const QString path = write(QStringLiteral("report.pdf"));
    const int pages = pageCount(path);
    ASSERT_GE(pages, 2);
    for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE(n);
        const QString page = pdfLayoutText(path, n);
        const qsizetype firstRow = page.indexOf(QStringLiteral("Попытка "));
        if (firstRow < 0)
            continue;
        // Every page of the table has its headings and starts with a task's title.
        const qsizetype headings = page.indexOf(QStringLiteral("Ответов"));
        const qsizetype title = page.indexOf(QStringLiteral("Задание "), headings);
        EXPECT_GE(headings, 0);
        EXPECT_GE(title, 0);
        EXPECT_LT(title, firstRow) << page.toStdString();
    }
    // Task 3's two attempts and their sum stand on one page.
    const QString last = pdfLayoutText(path, pages);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Попытка 1\\s+30\\s+3\\s+65590[^\\n]*\\n\\s*Попытка 2\\s+49"))
                    .match(last)
                    .hasMatch())
        << last.toStdString();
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
        const testsupport::FullDiskCase cases[] = {
            {false, 0, false},
            {true, 0, false},
            {true, size / 2 / Page * Page, false}, // part of the new file fits
            {false, size + Page, true},
            {true, size + Page, true},
        };
        for (const testsupport::FullDiskCase& c : cases) {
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
