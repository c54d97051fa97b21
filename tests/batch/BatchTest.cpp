// vizode-batch: the command line, the table, the outputs of a run over the sample files
// (the same whatever the number of jobs), failures, replacing and name clashes. The
// program itself is run for what only a process shows (exit status, help, silence when
// not on a terminal); the rest runs in this process.

#include "BatchRun.h"
#include "FullFilesystem.h"
#include "PersonTable.h"
#include "GiflibDecode.h"
#include "QtFiles.h"
#include "ResultsFile.h"
#include "SpawnedProcess.h"
#include "UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <tuple>

#include <unistd.h>

namespace vizode::batch {
namespace {

using testsupport::fileBytes;
using testsupport::writeBytes;

// A run in this process; what it says on stderr is captured.
struct RunResult {
    int status = -1;
    QString messages;
};

RunResult run(const QStringList& arguments)
{
    RunResult result;
    const ParsedOptions parsed = parseOptions(arguments, QStringLiteral("/nonexistent-default-out"), 2);
    if (!parsed.options) {
        result.status = 2;
        result.messages = parsed.error;
        return result;
    }
    std::FILE* errors = std::tmpfile();
    BatchStreams streams;
    streams.errors = errors;
    result.status = runBatch(*parsed.options, streams);
    std::rewind(errors);
    QByteArray text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, errors))
        text.append(buffer, qsizetype(n));
    std::fclose(errors);
    result.messages = QString::fromUtf8(text);
    return result;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir().mkpath(data()));
        for (const QString& name : QDir(QStringLiteral(VIZODE_SAMPLES_DIR)).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QStringLiteral(VIZODE_SAMPLES_DIR "/") + name, data() + u'/' + name));
    }
    QString data() const { return folder.filePath(QStringLiteral("data")); }
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

TEST(BatchOptionsTest, WrongUsageIsRefused)
{
    const QStringList wrong[] = {
        {},
        {QStringLiteral("--out")},
        {QStringLiteral("--csv"), QStringLiteral("")},
        {QStringLiteral("--jobs"), QStringLiteral("0"), QStringLiteral("x")},
        {QStringLiteral("--jobs=abc"), QStringLiteral("x")},
        {QStringLiteral("--frobnicate"), QStringLiteral("x")},
        {QStringLiteral("--gif=yes"), QStringLiteral("x")},
        {QStringLiteral("--csv"), QStringLiteral("t.csv")},
        {QStringLiteral("--table"), QStringLiteral("x")},
        {QStringLiteral("--table="), QStringLiteral("x")},
        // Both tables under one name: one would replace the other.
        {QStringLiteral("--csv"), QStringLiteral("t.csv"), QStringLiteral("--table"), QStringLiteral("./t.csv"),
         QStringLiteral("x")},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ParsedOptions parsed = parseOptions(arguments, QStringLiteral("/out"), 4);
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

// The message names the first wrong argument as it was typed, whatever follows it.
TEST(BatchOptionsTest, TheFirstWrongArgumentDecidesTheMessage)
{
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"--jobs", "0", "--bogus", "x"}, QStringLiteral("--jobs ждёт число от 1 до 256")},
        {{"--bogus", "--out"}, QStringLiteral("неизвестный параметр --bogus")},
        {{"-help", "x"}, QStringLiteral("неизвестный параметр -help")},
        {{"--gif=yes", "x"}, QStringLiteral("неизвестный параметр --gif=yes")},
        {{"x", "--out"}, QStringLiteral("параметру --out нужно значение")},
        {{"--out=", "x"}, QStringLiteral("параметру --out нужно значение")},
        {{"x", "--compare", "a.txt"}, QStringLiteral("параметру --compare нужны два файла")},
        {{"--compare", "a.txt", "", "x"}, QStringLiteral("параметру --compare нужны два файла")},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseOptions(c.arguments, QStringLiteral("/out"), 4);
        EXPECT_FALSE(parsed.options.has_value()) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.error, c.error) << c.arguments.join(u' ').toStdString();
    }
    // "-" is a path; after "--" every argument is one; "--help=…" asks for the help.
    const ParsedOptions paths = parseOptions({"-", "--", "--jobs"}, QStringLiteral("/out"), 4);
    ASSERT_TRUE(paths.options.has_value()) << paths.error.toStdString();
    EXPECT_EQ(paths.options->paths, (QStringList{"-", "--jobs"}));
    const ParsedOptions help = parseOptions({"--help=all"}, QStringLiteral("/out"), 4);
    ASSERT_TRUE(help.options.has_value());
    EXPECT_TRUE(help.options->help);
}

// A user error keeps its own text; any other exception is a fault of the program, shown
// as the window shows one.
TEST(BatchMessagesTest, UserErrorsAreToldFromFaultsAsInTheWindow)
{
    const QString unexpected = QStringLiteral("Команда не выполнена: непредвиденная ошибка в программе.");
    const struct {
        std::function<void()> fail;
        QString message;
    } cases[] = {
        {[] { throw errors::UserError("File not found"); }, QStringLiteral("File not found.")},
        {[] { throw errors::UserError("Cannot create file /a/b.pdf"); }, QStringLiteral("Cannot create file /a/b.pdf.")},
        {[] { throw std::out_of_range("task index"); },
         unexpected + QStringLiteral("\nСведения для сообщения об ошибке: task index.")},
        {[] { throw std::runtime_error("Cannot create file x"); },
         unexpected + QStringLiteral("\nСведения для сообщения об ошибке: Cannot create file x.")},
        {[] { throw 42; }, unexpected},
    };
    for (const auto& c : cases) {
        QString shown;
        try {
            c.fail();
        } catch (...) {
            shown = failureMessage();
        }
        EXPECT_EQ(shown, c.message);
    }
}

TEST(BatchOptionsTest, DefaultsAndChoices)
{
    struct Case {
        QStringList arguments;
        bool gif, pdf;
        QString csv, out;
        int jobs;
        bool force;
        QStringList paths;
        QString table;
    };
    const Case cases[] = {
        {{QStringLiteral("a.txt")}, true, true, {}, QStringLiteral("/out"), 4, false, {QStringLiteral("a.txt")}, {}},
        {{QStringLiteral("--gif"), QStringLiteral("a")}, true, false, {}, QStringLiteral("/out"), 4, false,
         {QStringLiteral("a")}, {}},
        {{QStringLiteral("--pdf"), QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("a")}, false, true, {},
         QStringLiteral("/out"), 1, false, {QStringLiteral("a")}, {}},
        // The table alone writes no pictures and reports; with --gif it writes both.
        {{QStringLiteral("--csv"), QStringLiteral("t.csv"), QStringLiteral("a")}, false, false, QStringLiteral("t.csv"),
         QStringLiteral("/out"), 4, false, {QStringLiteral("a")}, {}},
        {{QStringLiteral("--csv=t.csv"), QStringLiteral("--gif"), QStringLiteral("--out=o"), QStringLiteral("--force"),
          QStringLiteral("a"), QStringLiteral("--"), QStringLiteral("--b")},
         true, false, QStringLiteral("t.csv"), QStringLiteral("o"), 4, true, {QStringLiteral("a"), QStringLiteral("--b")},
         {}},
        // The table of one row per person likewise, alone or with the other outputs.
        {{QStringLiteral("--table"), QStringLiteral("p.csv"), QStringLiteral("a")}, false, false, {},
         QStringLiteral("/out"), 4, false, {QStringLiteral("a")}, QStringLiteral("p.csv")},
        {{QStringLiteral("--table=p.csv"), QStringLiteral("--csv"), QStringLiteral("t.csv"), QStringLiteral("--pdf"),
          QStringLiteral("a")},
         false, true, QStringLiteral("t.csv"), QStringLiteral("/out"), 4, false, {QStringLiteral("a")},
         QStringLiteral("p.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ParsedOptions parsed = parseOptions(c.arguments, QStringLiteral("/out"), 4);
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error.toStdString();
        EXPECT_EQ(parsed.options->gif, c.gif);
        EXPECT_EQ(parsed.options->pdf, c.pdf);
        EXPECT_EQ(parsed.options->csvFile, c.csv);
        EXPECT_EQ(parsed.options->outDir, c.out);
        EXPECT_EQ(parsed.options->jobs, c.jobs);
        EXPECT_EQ(parsed.options->force, c.force);
        EXPECT_EQ(parsed.options->paths, c.paths);
        EXPECT_EQ(parsed.options->tableFile, c.table);
    }
}

TEST(BatchCsvTest, FieldsAreQuotedAsRfc4180Wants)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"Петров П.П.", "Петров П.П."},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" padded", "\" padded\""},
        {"a;b", "\"a;b\""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(csvField(in), out) << in;
    // With ";" as the separator a comma is an ordinary character (the decimal mark).
    const std::pair<std::string, std::string> semicolonCases[] = {
        {"1100,50", "1100,50"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const auto& [in, out] : semicolonCases)
        EXPECT_EQ(csvField(in, ';'), out) << in;
}

TEST_F(BatchTest, SampleFilesGiveTheirPicturesReportsAndOneTable)
{
    const RunResult r = run({QStringLiteral("--out"), path(QStringLiteral("out")), QStringLiteral("--csv"),
                             path(QStringLiteral("t.csv")), QStringLiteral("--gif"), QStringLiteral("--pdf"), data()});
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    EXPECT_TRUE(r.messages.contains(QStringLiteral("файлов 3, готово 3, с ошибками 0"))) << r.messages.toStdString();
    for (const char* stem : {"1043", "1057", "1061"}) {
        for (const char* suffix : {" Vizode12.gif", " Vizode3.gif", " Vizode.pdf"}) {
            const QString name = path(QStringLiteral("out/") + QLatin1String(stem) + QLatin1String(suffix));
            EXPECT_TRUE(QFileInfo(name).isFile()) << name.toStdString();
        }
        const QByteArray gif = fileBytes(path(QStringLiteral("out/%1 Vizode12.gif").arg(QLatin1String(stem))));
        const auto decoded = gif::testing::DecodeGifWithGiflib(reinterpret_cast<const uint8_t*>(gif.constData()),
                                                               std::size_t(gif.size()));
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width(), 1023);
        EXPECT_EQ(decoded.height(), 369);
    }
    EXPECT_TRUE(fileBytes(path(QStringLiteral("out/1043 Vizode.pdf"))).startsWith("%PDF-"));
    // No temporary files left behind.
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 9);

    const QByteArray csvBytes = fileBytes(path(QStringLiteral("t.csv")));
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(csvBytes.mid(3));
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("Файл,Испытуемый,Основа имени,Задание,Попытка,Ответов,Ошибок,Ошибок цвета,"
                                       "Ошибок последовательности,\"Сумма, мс\","
                                       "\"Среднее, мс\",\"Медиана, мс\",\"Ст. откл., мс\",\"V, %\",\"Мин., мс\","
                                       "\"Макс., мс\",Предупреждение"));
    // Task 1 of subject 1043: 25 responses, one wrong (a sequence error: 8 picked for 9),
    // 47479 ms; the title line of the file gives Tcp= 1.899 SD= 0.597 V= 31.
    const QString file1043 = QDir::toNativeSeparators(data() + QStringLiteral("/subject-1043.txt"));
    EXPECT_EQ(lines[1], file1043
                  + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,1,1,25,1,0,1,47479,1899.16,1728.0,596.57,"
                                   "31.41,1144,3671,"));
    // Task 3 over all its attempts (only one): 49 responses, 18 picked for 7 (sequence)
    // and 15 for -10 (colour).
    EXPECT_TRUE(lines.contains(file1043
                               + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,3,все,49,2,1,1,105725,"
                                                "2157.65,2117.0,445.09,20.63,1326,3385,")))
        << csv.toStdString();
    // Rows in the order of the files.
    int last = -1;
    for (const char* stem : {"1043", "1057", "1061"}) {
        const int at = int(csv.indexOf(QStringLiteral("subject-%1.txt").arg(QLatin1String(stem))));
        EXPECT_GT(at, last);
        last = at;
    }
}

// A row composed directly: absent values are empty fields, texts are quoted as the
// --csv table quotes them, and a task without responses counts as absent.
TEST(PersonTableTest, RowsOfPartialExaminations)
{
    const auto records = [](std::initializer_list<std::array<int32_t, 3>> rs) {
        std::vector<results::ResponseRecord> out;
        for (const auto& r : rs)
            out.push_back({r[0], r[1], uint8_t(r[2])});
        return out;
    };
    const auto task = [](int t, int attempt, std::vector<results::ResponseRecord> responses) {
        report::TaskResponses task;
        task.task = t;
        if (attempt > 0)
            task.attempts[std::size_t(attempt - 1)] = std::move(responses);
        return task;
    };
    // Task 1: a colour error (-2 picked for 2); task 2 only in attempt 3, a negative time.
    report::Examination twoTasks{"Иванов, И.И.", "f", {}};
    twoTasks.tasks.push_back(task(1, 1, records({{1000, 1, 0}, {1500, -2, 1}})));
    twoTasks.tasks.push_back(task(2, 3, records({{-250, -25, 0}})));
    report::Examination emptyTask3 = twoTasks;
    emptyTask3.tasks.push_back(task(3, 0, {}));

    const std::string expected =
        "x.txt,\"Иванов, И.И.\",f,ok,2.500,-0.250,,,1,0,,1,0,0,0,,,1250.00,-250.00,,28.3,,,,\r\n";
    // Records past the end only in an attempt that does not count: no warning.
    EXPECT_EQ(personTableRow("x.txt", twoTasks, "ok", {{2, 1}}, CsvForm{}), expected);
    EXPECT_EQ(personTableRow("x.txt", emptyTask3, "ok", {}, CsvForm{}), expected);
    EXPECT_EQ(personTableFailedRow("a,b.txt", "File not found.", CsvForm{}),
              "\"a,b.txt\",,,File not found.,,,,,,,,,,,,,,,,,,,,,\r\n");
    // The spreadsheet form: ";" and a decimal comma in the numbers only, the warning when
    // a counting attempt lost records.
    const CsvForm excel{';', ','};
    EXPECT_EQ(personTableRow("x.txt", twoTasks, "ok", {{1, 1}}, excel),
              "x.txt;Иванов, И.И.;f;ok;2,500;-0,250;;;1;0;;1;0;0;0;;;1250,00;-250,00;;28,3;;;;"
              "записи за концом данных прочитаны как 0 мс\r\n");
    EXPECT_EQ(personTableFailedRow("a;b.txt", "x", excel), "\"a;b.txt\";;;x;;;;;;;;;;;;;;;;;;;;;\r\n");
}

// The table of one row per person over the samples, a file that breaks mid-way and a
// missing one: every file its row in the order given, the readable ones hand-checked.
TEST_F(BatchTest, TableHasOneRowPerPerson)
{
    writeBytes(data() + QStringLiteral("/broken.txt"), "s\r\nbroken\r\n\r\n1\r\nT\r\n1 0 0\r\nabc 1 0\r\n");
    const QString absent = path(QStringLiteral("absent.txt"));
    const RunResult r = run({QStringLiteral("--table"), path(QStringLiteral("p.csv")), data(), absent});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.messages.contains(QStringLiteral("файлов 5, готово 3, с ошибками 2"))) << r.messages.toStdString();
    // The table alone writes nothing else.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.csv")});

    const QByteArray bytes = fileBytes(path(QStringLiteral("p.csv")));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto file = [&](const QString& name) { return QDir::toNativeSeparators(data() + u'/' + name); };
    const QStringList expected = {
        QStringLiteral("Файл,Испытуемый,Основа имени,Состояние,\"T1, с\",\"T2, с\",\"T3, с\",\"Переключение, с\","
                       "Ошибок 1,Ошибок 2,Ошибок 3,Ошибок цвета 1,Ошибок последовательности 1,Ошибок цвета 2,"
                       "Ошибок последовательности 2,Ошибок цвета 3,Ошибок последовательности 3,\"Среднее 1, мс\","
                       "\"Среднее 2, мс\",\"Среднее 3, мс\",\"V 1, %\",\"V 2, %\",\"V 3, %\",\"Темп 3, %\","
                       "\"Ранг T1, %\",\"Ранг T2, %\",\"Ранг T3, %\",\"Ранг переключения, %\",Предупреждение"),
        file(QStringLiteral("broken.txt")) + QStringLiteral(",,,Invalid numeric input.") + QString(25, u','),
        // T3 - (T1 + T2) = 105.725 - (47.479 + 33.734); task 3 ends 0.7 % slower per
        // response than it began (20911 ms over 9 against 23067 ms over 10).
        file(QStringLiteral("subject-1043.txt"))
            + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,ok,47.479,33.734,105.725,24.512,1,0,2,0,1,0,0,1,1,"
                             "1899.16,1405.58,2157.65,31.4,25.2,20.6,0.7,83.3,50.0,50.0,16.7,"),
        // Task 1 and 2 count their second attempt.
        file(QStringLiteral("subject-1057.txt"))
            + QStringLiteral(",1057 Смирнова Е.А. 15.12.2026 11:20,1057,ok,42.800,35.631,123.327,44.896,0,1,3,0,0,0,1,1,2,"
                             "1712.00,1484.62,2516.88,27.2,29.2,18.7,-8.3,50.0,83.3,83.3,83.3,"),
        // Task 2 counts its third attempt, task 3 its second.
        file(QStringLiteral("subject-1061.txt"))
            + QStringLiteral(",1061 Кузнецов Д.С. 16.12.2026 09:05,1061,ok,38.987,26.855,97.278,31.436,0,0,1,0,0,0,0,1,0,"
                             "1559.48,1118.96,1985.27,26.9,22.4,30.4,6.7,16.7,16.7,16.7,50.0,"),
        QDir::toNativeSeparators(absent) + QStringLiteral(",,,File not found.") + QString(25, u','),
    };
    EXPECT_EQ(lines, expected);
}

// A results file whose lines end in LF alone: its line breaks stay inside the subject
// line, which the tables quote, and the table is still written whole.
TEST_F(BatchTest, FieldsHoldingLineBreaksKeepTheTableWhole)
{
    writeBytes(data() + QStringLiteral("/lf.txt"), "garbage\nmore\n");
    const RunResult r = run({QStringLiteral("--csv"), path(QStringLiteral("t.csv")), QStringLiteral("--table"),
                             path(QStringLiteral("p.csv")), data()});
    // A file without tasks is no failure.
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    EXPECT_FALSE(r.messages.contains(QStringLiteral("Failed to Save Stream"))) << r.messages.toStdString();
    const QByteArray table = fileBytes(path(QStringLiteral("p.csv")));
    // The header, the file of LF line ends quoted with its breaks, and the three samples.
    EXPECT_TRUE(table.contains("lf.txt,\"garbage\nmore\n\",,ok,")) << table.toStdString();
    for (const char* stem : {",1043,ok,", ",1057,ok,", ",1061,ok,"})
        EXPECT_TRUE(table.contains(stem)) << stem;
    EXPECT_EQ(table.count("\r\n"), 5) << table.toStdString();
    EXPECT_TRUE(fileBytes(path(QStringLiteral("t.csv"))).contains(",1061,")) << "the CSV is written too";
}

// With the pictures and reports, a file whose report cannot be written keeps its figures
// in the table and says why it failed.
TEST_F(BatchTest, TableGoesWithEveryOtherOutput)
{
    const QString out = path(QStringLiteral("out"));
    // A folder where the report of 1057 should go.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/1057 Vizode.pdf")));
    const RunResult r = run({QStringLiteral("--out"), out, QStringLiteral("--gif"), QStringLiteral("--pdf"),
                             QStringLiteral("--csv"), path(QStringLiteral("t.csv")), QStringLiteral("--table"),
                             path(QStringLiteral("p.csv")), data()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/1043 Vizode3.gif")));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("t.csv"))).contains("subject-1061.txt"));
    const QStringList lines =
        QString::fromUtf8(fileBytes(path(QStringLiteral("p.csv")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QString failed = QStringLiteral(",1057,Cannot create file %1.,42.800,").arg(out + QStringLiteral("/1057 Vizode.pdf"));
    EXPECT_TRUE(lines[2].contains(failed)) << lines[2].toStdString();
    EXPECT_TRUE(r.messages.contains(failed.mid(6, failed.size() - 14))) << r.messages.toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral(",1061,ok,38.987,")));

    // An existing table is kept without --force, and the run stops before any work.
    const RunResult again = run({QStringLiteral("--table"), path(QStringLiteral("p.csv")), QStringLiteral("--gif"),
                                 QStringLiteral("--out"), path(QStringLiteral("out2")), data()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.messages.contains(QStringLiteral("--force")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out2"))));
    EXPECT_EQ(QString::fromUtf8(fileBytes(path(QStringLiteral("p.csv")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              lines);
}

// The two forms of both tables: RFC 4180 with "," and a decimal point, and --excel with
// ";" and a decimal comma; both with the BOM, both quote a field holding a ";".
TEST_F(BatchTest, TableFormsDifferInSeparatorAndDecimalMarkOnly)
{
    using testsupport::attempt;
    writeBytes(path(QStringLiteral("x.txt")),
               QByteArray::fromStdString(testsupport::resultsBytes(
                   "a;b, c", "x", {{testsupport::Task1Cp1251, {attempt(3, 1000, {2}), attempt(1, 1234)}}})));
    // Attempt 1 picks 2 for 2 at the wrong time: a sequence error. The person's row counts
    // attempt 2: one response of 1234 ms, so no coefficient of variation.
    const struct {
        QStringList options;
        QString header, row, personHeader, personRow;
    } cases[] = {
        {{},
         QStringLiteral("Файл,Испытуемый,Основа имени,Задание,Попытка,Ответов,Ошибок,Ошибок цвета,"
                        "Ошибок последовательности,\"Сумма, мс\",\"Среднее, мс\",\"Медиана, мс\",\"Ст. откл., мс\","
                        "\"V, %\",\"Мин., мс\",\"Макс., мс\",Предупреждение"),
         QStringLiteral(",\"a;b, c\",x,1,1,3,1,0,1,3300,1100.00,1100.0,100.00,9.09,1000,1200,"),
         QStringLiteral("Файл,Испытуемый,Основа имени,Состояние,\"T1, с\","),
         QStringLiteral(",\"a;b, c\",x,ok,1.234,,,,0,,,0,0,,,,,1234.00,,,,,,,50.0,,,,")},
        {{QStringLiteral("--excel")},
         QStringLiteral("Файл;Испытуемый;Основа имени;Задание;Попытка;Ответов;Ошибок;Ошибок цвета;"
                        "Ошибок последовательности;Сумма, мс;Среднее, мс;Медиана, мс;Ст. откл., мс;V, %;Мин., мс;"
                        "Макс., мс;Предупреждение"),
         QStringLiteral(";\"a;b, c\";x;1;1;3;1;0;1;3300;1100,00;1100,0;100,00;9,09;1000;1200;"),
         QStringLiteral("Файл;Испытуемый;Основа имени;Состояние;T1, с;"),
         QStringLiteral(";\"a;b, c\";x;ok;1,234;;;;0;;;0;0;;;;;1234,00;;;;;;;50,0;;;;")},
    };
    const QString file = QDir::toNativeSeparators(path(QStringLiteral("x.txt")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QString table = path(QStringLiteral("t%1.csv").arg(c.options.size()));
        const QString personTable = path(QStringLiteral("p%1.csv").arg(c.options.size()));
        const RunResult r = run(c.options + QStringList{QStringLiteral("--csv"), table, QStringLiteral("--table"),
                                                        personTable, path(QStringLiteral("x.txt"))});
        ASSERT_EQ(r.status, 0) << r.messages.toStdString();
        const QByteArray bytes = fileBytes(table);
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5); // header, attempts 1 and 2, "все", and the empty end
        EXPECT_EQ(lines[0].toStdString(), c.header.toStdString());
        EXPECT_EQ(lines[1].toStdString(), (file + c.row).toStdString());

        const QByteArray personBytes = fileBytes(personTable);
        ASSERT_TRUE(personBytes.startsWith("\xEF\xBB\xBF"));
        const QStringList personLines = QString::fromUtf8(personBytes.mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(personLines.size(), 3); // header, the person, and the empty end
        EXPECT_TRUE(personLines[0].startsWith(c.personHeader)) << personLines[0].toStdString();
        EXPECT_TRUE(personLines[0].endsWith(QStringLiteral("Предупреждение"))) << personLines[0].toStdString();
        EXPECT_EQ(personLines[1].toStdString(), (file + c.personRow).toStdString());
    }
}

// A PDF as a reader sees it: the text of each page, the pages parted by form feeds
// (pdftotext); empty when poppler-utils are missing or the file is no PDF. The bytes
// themselves carry the time of writing.
QByteArray pdfPages(const QString& file)
{
    SpawnedProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit
        || pdftotext.exitCode() != 0)
        return QByteArray();
    return pdftotext.readAllStandardOutput();
}

// Pictures, reports and the table of one run with 1, 2 and 4 jobs: the GIFs and the table
// byte for byte, the reports page for page. Built with ThreadSanitizer (scripts/test
// --tsan), this is also the run that shows the workers share nothing unguarded.
TEST_F(BatchTest, OutputsDoNotDependOnTheNumberOfJobs)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext) not installed";
    // Many files, so that the jobs really overlap.
    const QByteArray sample = fileBytes(data() + QStringLiteral("/subject-1061.txt"));
    for (int i = 0; i < 12; ++i) {
        QByteArray copy = sample;
        const qsizetype secondLine = copy.indexOf('\r') + 2;
        copy.insert(secondLine, QByteArray::number(i));
        writeBytes(data() + QStringLiteral("/more-%1.TXT").arg(i), copy);
    }
    const auto runWith = [&](const QString& jobs) {
        const RunResult result = run({QStringLiteral("--gif"), QStringLiteral("--pdf"), QStringLiteral("--jobs"), jobs,
                                      QStringLiteral("--out"), path(jobs), QStringLiteral("--csv"),
                                      path(jobs + QStringLiteral(".csv")), data()});
        EXPECT_EQ(result.status, 0) << result.messages.toStdString();
    };
    runWith(QStringLiteral("1"));
    const QStringList names = QDir(path(QStringLiteral("1"))).entryList(QDir::Files);
    const QStringList reports = names.filter(QRegularExpression(QStringLiteral("\\.pdf$")));
    EXPECT_EQ(names.size() - reports.size(), 30);
    EXPECT_EQ(reports.size(), 15);
    for (const QString& report : reports)
        EXPECT_FALSE(pdfPages(path(QStringLiteral("1/") + report)).trimmed().isEmpty()) << report.toStdString();
    for (const QString& jobs : {QStringLiteral("2"), QStringLiteral("4")}) {
        SCOPED_TRACE(jobs.toStdString() + " jobs");
        runWith(jobs);
        EXPECT_EQ(fileBytes(path(jobs + QStringLiteral(".csv"))), fileBytes(path(QStringLiteral("1.csv"))));
        EXPECT_EQ(QDir(path(jobs)).entryList(QDir::Files), names);
        for (const QString& name : names) {
            const QString one = path(QStringLiteral("1/") + name);
            const QString other = path(jobs + u'/' + name);
            if (reports.contains(name))
                EXPECT_EQ(pdfPages(other), pdfPages(one)) << name.toStdString();
            else
                EXPECT_EQ(fileBytes(other), fileBytes(one)) << name.toStdString();
        }
    }
}

TEST_F(BatchTest, UnreadableFileIsReportedAndTheOthersGoOn)
{
    writeBytes(data() + QStringLiteral("/broken.txt"), "s\r\nbroken\r\n\r\n1\r\nT\r\n1 0 0\r\nabc 1 0\r\n");
    const RunResult r = run({QStringLiteral("--out"), path(QStringLiteral("out")), QStringLiteral("--csv"),
                             path(QStringLiteral("t.csv")), QStringLiteral("--gif"), data(),
                             path(QStringLiteral("absent.txt"))});
    EXPECT_EQ(r.status, 1);
    const QStringList lines = r.messages.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.messages.toStdString();
    EXPECT_EQ(lines[0], QDir::toNativeSeparators(data() + QStringLiteral("/broken.txt")) + QStringLiteral(": Invalid numeric input."));
    EXPECT_EQ(lines[1], QDir::toNativeSeparators(path(QStringLiteral("absent.txt"))) + QStringLiteral(": File not found."));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("файлов 5, готово 3, с ошибками 2")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/1061 Vizode3.gif"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/broken Vizode12.gif"))));
    EXPECT_FALSE(QString::fromUtf8(fileBytes(path(QStringLiteral("t.csv")))).contains(QStringLiteral("broken")));
}

TEST_F(BatchTest, ExistingOutputsAreKeptWithoutForceAndReplacedWithIt)
{
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    writeBytes(out + QStringLiteral("/1043 Vizode.pdf"), "old");
    writeBytes(path(QStringLiteral("t.csv")), "old table");
    const QString file = data() + QStringLiteral("/subject-1043.txt");

    // A rerun: the existing output stays and is no failure, the missing ones are
    // written, the file's rows go to the table.
    RunResult r = run({QStringLiteral("--gif"), QStringLiteral("--pdf"), QStringLiteral("--out"), out, QStringLiteral("--csv"),
                       path(QStringLiteral("new.csv")), file});
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    EXPECT_TRUE(r.messages.contains(QStringLiteral("с ошибками 0, оставлено прежних файлов 1 (заменить: --force)")))
        << r.messages.toStdString();
    EXPECT_EQ(fileBytes(out + QStringLiteral("/1043 Vizode.pdf")), QByteArray("old"));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/1043 Vizode12.gif")));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/1043 Vizode3.gif")));
    EXPECT_TRUE(QString::fromUtf8(fileBytes(path(QStringLiteral("new.csv")))).contains(QStringLiteral("subject-1043.txt,")));

    // The table named is the run's one result: an existing one is not replaced unasked.
    r = run({QStringLiteral("--csv"), path(QStringLiteral("t.csv")), file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.messages.contains(QStringLiteral("--force"))) << r.messages.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("t.csv"))), QByteArray("old table"));

    r = run({QStringLiteral("--force"), QStringLiteral("--out"), out, QStringLiteral("--csv"), path(QStringLiteral("t.csv")),
             QStringLiteral("--pdf"), file});
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    EXPECT_FALSE(r.messages.contains(QStringLiteral("оставлено"))) << r.messages.toStdString();
    EXPECT_TRUE(fileBytes(out + QStringLiteral("/1043 Vizode.pdf")).startsWith("%PDF-"));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("t.csv"))).startsWith("\xEF\xBB\xBF"));
}

TEST_F(BatchTest, PicturesOnlyOfChartsWhoseTasksTheFileHolds)
{
    using testsupport::attempt;
    using testsupport::Task;
    const Task task{testsupport::Task1Cp1251, {attempt(20, 1000, {3})}};
    struct Case {
        int tasks;
        bool gif12, gif3;
        int notWritten;
    };
    const Case cases[] = {{0, false, false, 2}, {1, true, false, 1}, {2, true, false, 1}, {3, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        const QString stem = QStringLiteral("tasks%1").arg(c.tasks);
        const QString input = path(stem + QStringLiteral(".txt"));
        writeBytes(input, QByteArray::fromStdString(testsupport::resultsBytes(
                              testsupport::SubjectCp1251, stem.toStdString(), std::vector<Task>(std::size_t(c.tasks), task))));
        const QString out = path(QStringLiteral("out-") + stem);
        const RunResult r = run({QStringLiteral("--gif"), QStringLiteral("--pdf"), QStringLiteral("--out"), out, input});
        EXPECT_EQ(r.status, 0) << r.messages.toStdString();
        EXPECT_EQ(QFileInfo::exists(out + u'/' + stem + QStringLiteral(" Vizode12.gif")), c.gif12);
        EXPECT_EQ(QFileInfo::exists(out + u'/' + stem + QStringLiteral(" Vizode3.gif")), c.gif3);
        EXPECT_TRUE(QFileInfo::exists(out + u'/' + stem + QStringLiteral(" Vizode.pdf")));
        EXPECT_EQ(r.messages.contains(QStringLiteral("не записано рисунков графиков без заданий в файле %1").arg(c.notWritten)),
                  c.notWritten > 0)
            << r.messages.toStdString();
        EXPECT_EQ(r.messages.count(u'\n'), 1) << r.messages.toStdString(); // the summary only
    }
}

// Rows for every file that can be read, whatever became of its outputs; records past the
// end of the data are flagged in the table and on stderr without failing the file.
TEST_F(BatchTest, EveryReadableFileHasItsRowsAndRecordsPastTheEndAreFlagged)
{
    using testsupport::attempt;
    std::string bytes = testsupport::resultsBytes(testsupport::SubjectCp1251, "short",
                                                  {{testsupport::Task1Cp1251, {attempt(5, 1000), attempt(2, 900)}}});
    // The last three records (the last of attempt 1, both of attempt 2) are missing.
    for (int i = 0; i < 3; ++i)
        bytes.erase(bytes.rfind("\r\n", bytes.size() - 3) + 2);
    writeBytes(data() + QStringLiteral("/short.txt"), QByteArray::fromStdString(bytes));
    const QString out = path(QStringLiteral("out"));
    // A folder where a picture of 1043 should go: that picture cannot be written.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/1043 Vizode12.gif")));

    const RunResult r = run({QStringLiteral("--gif"), QStringLiteral("--out"), out, QStringLiteral("--csv"),
                             path(QStringLiteral("t.csv")), QStringLiteral("--table"), path(QStringLiteral("p.csv")), data()});
    EXPECT_EQ(r.status, 1);
    const QString shortFile = QDir::toNativeSeparators(data() + QStringLiteral("/short.txt"));
    EXPECT_TRUE(r.messages.contains(shortFile + QStringLiteral(": предупреждение: записи за концом данных прочитаны как 0 мс "
                                                               "(задание 1, попытка 1, с ответа 5)\n")))
        << r.messages.toStdString();
    EXPECT_TRUE(r.messages.contains(QStringLiteral("с ошибками 1, с предупреждениями 1"))) << r.messages.toStdString();

    const QStringList lines =
        QString::fromUtf8(fileBytes(path(QStringLiteral("t.csv"))).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto rowsOf = [&](const QString& file) {
        QStringList rows;
        for (const QString& line : lines)
            if (line.startsWith(file + u','))
                rows << line;
        return rows;
    };
    EXPECT_FALSE(rowsOf(QDir::toNativeSeparators(data() + QStringLiteral("/subject-1043.txt"))).isEmpty());
    const QStringList shortRows = rowsOf(shortFile);
    ASSERT_EQ(shortRows.size(), 3) << lines.join(u'\n').toStdString();
    for (const QString& row : shortRows) {
        SCOPED_TRACE(row.toStdString());
        // Both attempts lost records: every row of the task is flagged.
        EXPECT_TRUE(row.endsWith(QStringLiteral(",записи за концом данных прочитаны как 0 мс")));
    }
    EXPECT_TRUE(shortRows[0].contains(QStringLiteral(",short,1,1,5,0,0,0,4600,")));

    // The table of one row per person: the file whose picture failed keeps its figures
    // beside the message, the short one is flagged (its counting attempt 2 lost records).
    const QStringList people =
        QString::fromUtf8(fileBytes(path(QStringLiteral("p.csv"))).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(people.size(), 5) << people.join(u'\n').toStdString();
    EXPECT_TRUE(people[1].startsWith(shortFile + QStringLiteral(",Иванов И.И.,short,ok,"))) << people[1].toStdString();
    EXPECT_TRUE(people[1].endsWith(QStringLiteral(",записи за концом данных прочитаны как 0 мс")));
    EXPECT_TRUE(people[2].contains(QStringLiteral(",1043,Cannot create file %1.,47.479,")
                                       .arg(out + QStringLiteral("/1043 Vizode12.gif"))))
        << people[2].toStdString();
    EXPECT_TRUE(people[2].endsWith(u','));
}

TEST_F(BatchTest, FilesOfOneStemDoNotOverwriteEachOther)
{
    // The same person twice: the first file in order keeps the names.
    writeBytes(data() + QStringLiteral("/z-repeat.txt"), fileBytes(data() + QStringLiteral("/subject-1057.txt")));
    const RunResult r = run({QStringLiteral("--gif"), QStringLiteral("--out"), path(QStringLiteral("out")), data()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.messages.startsWith(QDir::toNativeSeparators(data() + QStringLiteral("/z-repeat.txt: "))))
        << r.messages.toStdString();
    EXPECT_TRUE(r.messages.contains(QStringLiteral("subject-1057.txt")));
}

// What a folder, a file named twice and a table in a new folder give.
TEST_F(BatchTest, FoldersAndRepeatedFiles)
{
    ASSERT_TRUE(QDir().mkpath(data() + QStringLiteral("/older/deeper")));
    ASSERT_TRUE(QDir().mkpath(data() + QStringLiteral("/archive")));
    writeBytes(data() + QStringLiteral("/older/subject-2000.txt"), fileBytes(data() + QStringLiteral("/subject-1043.txt")));
    const QString table = path(QStringLiteral("new/deeper/t.csv"));
    const QString file = data() + QStringLiteral("/subject-1057.txt");
    const RunResult r = run({QStringLiteral("--csv"), table, data(), file, data() + QStringLiteral("/../data/subject-1057.txt")});
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    const QStringList lines = r.messages.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.messages.toStdString();
    // Said once for both folders, naming the first.
    EXPECT_EQ(lines[0], QStringLiteral("vizode-batch: вложенные папки не просматриваются (2, например %1)")
                            .arg(QDir::toNativeSeparators(data() + QStringLiteral("/archive"))));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("vizode-batch: файлов 3, готово 3,"))) << lines[1].toStdString();
    const QString csv = QString::fromUtf8(fileBytes(table));
    EXPECT_TRUE(csv.contains(QStringLiteral("subject-1057.txt,")));
    EXPECT_FALSE(csv.contains(QStringLiteral("subject-2000")));
    // Every row once: the file named three times is processed once.
    const QStringList rows = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
}

TEST(BatchOptionsTest, CollectsEachFileOnce)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("b.txt")), "x");
    writeBytes(dir.filePath(QStringLiteral("a.TXT")), "x");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub.txt"))));
    // A Cyrillic name, and a link to it that sorts before it: the link's file comes first.
    const QString cyrillic = dir.filePath(QStringLiteral("вера.txt"));
    writeBytes(cyrillic, "x");
    ASSERT_TRUE(QFile::link(cyrillic, dir.filePath(QStringLiteral("link.txt"))));
    QStringList skipped;
    const QStringList files = collectResultsFiles(
        {dir.filePath(QStringLiteral("b.txt")), dir.path(), dir.path() + QStringLiteral("/./a.TXT"),
         dir.filePath(QStringLiteral("absent.txt")), cyrillic, dir.filePath(QStringLiteral("absent.txt"))},
        &skipped);
    EXPECT_EQ(files, (QStringList{dir.filePath(QStringLiteral("b.txt")), dir.filePath(QStringLiteral("a.TXT")),
                                  dir.filePath(QStringLiteral("link.txt")), dir.filePath(QStringLiteral("absent.txt"))}));
    EXPECT_EQ(skipped, QStringList{dir.filePath(QStringLiteral("sub.txt"))});
}

// A cell of a sheet as LibreOffice Calc imported it: a number (its value) or a text.
struct CalcCell {
    bool number = false;
    QString content; // the value of a number, the text of a text
};

// The rows of the first sheet Calc makes of a CSV file with the import settings given
// (separators, quote, character set, first line, column formats, language); empty when
// Calc cannot be run.
std::vector<std::vector<CalcCell>> calcImport(const QString& soffice, const QString& csv, const QString& filterOptions)
{
    QTemporaryDir work;
    SpawnedProcess calc;
    calc.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:") + filterOptions,
                         QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"), work.path(), csv});
    if (!calc.waitForFinished(180000) || calc.exitCode() != 0)
        return {};
    QFile sheet(work.filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".fods")));
    if (!sheet.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::vector<CalcCell>> rows;
    QXmlStreamReader xml(&sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("table-row")) {
            rows.emplace_back();
        } else if (xml.name() == QStringLiteral("table-cell") && !rows.empty()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const int repeated = std::max(1, attributes.value(QStringLiteral("table:number-columns-repeated")).toInt());
            CalcCell cell;
            cell.number = attributes.value(QStringLiteral("office:value-type")) == QStringLiteral("float");
            if (cell.number)
                cell.content = attributes.value(QStringLiteral("office:value")).toString();
            else
                cell.content = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            // A run of empty cells at the end of a row stands for nothing.
            for (int i = 0; i < std::min(repeated, 64); ++i)
                rows.back().push_back(cell);
        }
    }
    return rows;
}

// Both forms of the table as LibreOffice Calc opens them: RFC 4180 split on "," and ";"
// (as Calc in a Russian setting proposes), --excel split on ";" with a decimal comma: no
// row is shifted, the numbers arrive as numbers, the Cyrillic exact.
TEST(BatchCalcTest, BothFormsOpenWithNumbersAsNumbersAndTextsExact)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice Calc (soffice) not installed";
    using testsupport::attempt;
    QTemporaryDir dir;
    // "Сидоров; С.С., 12" in code page 1251: a subject line with both separators.
    const std::string subject = "\xD1\xE8\xE4\xEE\xF0\xEE\xE2; \xD1.\xD1., 12";
    writeBytes(dir.filePath(QStringLiteral("x.txt")),
               QByteArray::fromStdString(testsupport::resultsBytes(
                   subject, "x", {{testsupport::Task1Cp1251, {attempt(3, 1000, {2}), attempt(1, 1234)}}})));
    const struct {
        QStringList options;
        QString filter;
    } cases[] = {
        {{}, QStringLiteral("44/59,34,76,1,,1033")},
        {{QStringLiteral("--excel")}, QStringLiteral("59,34,76,1,,1049")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QString table = dir.filePath(QStringLiteral("t%1.csv").arg(c.options.size()));
        const RunResult r = run(c.options + QStringList{QStringLiteral("--csv"), table, dir.filePath(QStringLiteral("x.txt"))});
        ASSERT_EQ(r.status, 0) << r.messages.toStdString();
        const std::vector<std::vector<CalcCell>> rows = calcImport(soffice, table, c.filter);
        ASSERT_GE(rows.size(), 4u);
        ASSERT_GE(rows[0].size(), 17u);
        EXPECT_EQ(rows[0][0].content, QStringLiteral("Файл"));
        EXPECT_EQ(rows[0][9].content, QStringLiteral("Сумма, мс"));
        EXPECT_EQ(rows[0][16].content, QStringLiteral("Предупреждение"));
        // Task 1, attempt 1: 3 responses, 1 wrong (no colour error, a sequence error),
        // 3300 ms, mean 1100, median 1100, deviation 100, V 9.09 %, 1000 to 1200 ms.
        const std::vector<CalcCell>& row = rows[1];
        ASSERT_GE(row.size(), 16u);
        EXPECT_FALSE(row[1].number);
        EXPECT_EQ(row[1].content, QStringLiteral("Сидоров; С.С., 12"));
        const char* const numbers[] = {"1", "1", "3", "1", "0", "1", "3300", "1100", "1100", "100", "9.09", "1000", "1200"};
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            SCOPED_TRACE(i + 3);
            EXPECT_TRUE(row[i + 3].number) << row[i + 3].content.toStdString();
            EXPECT_EQ(row[i + 3].content, QString::fromLatin1(numbers[i]));
        }
        EXPECT_EQ(rows[3][4].content, QStringLiteral("все"));
    }
}

TEST(BatchProgramTest, HelpUsageAndSilenceOffTheTerminal)
{
    SpawnedProcess program;
    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("Использование: vizode-batch"));

    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vizode-batch \\d+\\.\\d+\\n$"))
                    .match(QString::fromUtf8(program.readAllStandardOutput()))
                    .hasMatch());

    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), {QStringLiteral("--jobs"), QStringLiteral("x")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("--jobs"));

    QTemporaryDir dir;
    // Without a runtime folder in the environment Qt has a note to print; the tool does not.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM),
                  {QStringLiteral("--csv"), dir.filePath(QStringLiteral("t.csv")), QStringLiteral(VIZODE_SAMPLES_DIR)});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    // Not a terminal: only the summary, no progress.
    const QByteArray errors = program.readAllStandardError();
    EXPECT_TRUE(errors.startsWith("vizode-batch: файлов 3, готово 3")) << errors.toStdString();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains('\r'));
}

// Whether a file is a whole output: a GIF giflib decodes in full, a PDF up to its end
// mark, a table up to its last line.
bool isComplete(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    if (path.endsWith(QStringLiteral(".gif")))
        return gif::testing::DecodeGifWithGiflib(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                 std::size_t(bytes.size()))
            .ok;
    if (path.endsWith(QStringLiteral(".pdf")))
        return bytes.startsWith("%PDF-") && bytes.endsWith("%%EOF\n");
    return bytes.startsWith("\xEF\xBB\xBF") && bytes.endsWith("\r\n");
}

// Outputs and table on a filesystem without room for them: complete files or a failure,
// and with --force an earlier output of the same name as it was.
class BatchOnAFullDiskTest : public testsupport::FullFilesystem {
protected:
    void SetUp() override
    {
        testsupport::FullFilesystem::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VIZODE_SAMPLES_DIR "/subject-1043.txt"), input()));
    }
    QString input() const { return data.filePath(QStringLiteral("subject-1043.txt")); }
    QString onDisk(const char* name) const { return QString::fromStdString((m_mount / name).string()); }

    QTemporaryDir data;
};

TEST_F(BatchOnAFullDiskTest, EveryOutputIsWholeOrReportedAndEarlierOnesStay)
{
    const char* const outputs[] = {"1043 Vizode12.gif", "1043 Vizode3.gif", "1043 Vizode.pdf", "p.csv", "t.csv"};
    const testsupport::FullDiskCase cases[] = {
        {false, 0, false},
        {true, 0, false},
        {true, 3 * Page, false}, // a part of the new files fits
        {false, 512 * 1024, true},
        {true, 512 * 1024, true},
    };
    for (const testsupport::FullDiskCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "earlier " << c.earlierFile << ", room " << c.room);
        clear();
        if (c.earlierFile)
            for (const char* name : outputs)
                write(name, std::string("earlier ") + name);
        leaveRoom(c.room);
        const RunResult r = run({QStringLiteral("--gif"), QStringLiteral("--pdf"), QStringLiteral("--force"),
                                 QStringLiteral("--out"), QString::fromStdString(m_mount.string()),
                                 QStringLiteral("--csv"), onDisk("t.csv"), QStringLiteral("--table"), onDisk("p.csv"),
                                 input()});
        EXPECT_EQ(r.status, c.fits ? 0 : 1) << r.messages.toStdString();
        if (c.room == 0) {
            // The first table's head does not fit: the run stops before any other work.
            EXPECT_TRUE(r.messages.contains(QStringLiteral("t.csv: Failed to Save Stream."))) << r.messages.toStdString();
            EXPECT_EQ(r.messages.count(u'\n'), 1) << r.messages.toStdString();
        }
        // Each name holds a whole new file or, where it did not fit, the earlier file as
        // it was, or nothing when there was none.
        std::vector<std::string> expected;
        for (const char* name : outputs) {
            const bool there = std::filesystem::exists(m_mount / name);
            const bool earlier = c.earlierFile && read(name) == std::string("earlier ") + name;
            EXPECT_TRUE(c.fits ? isComplete(onDisk(name)) : (earlier || (there && isComplete(onDisk(name))) || !there))
                << name;
            EXPECT_EQ(there, c.fits || c.earlierFile) << name;
            if (c.room == 0 && c.earlierFile) {
                EXPECT_TRUE(earlier) << name;
            }
            if (there)
                expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        // No temporary file is left beside them.
        EXPECT_EQ(entries(), expected);
    }
}

// Either table alone, small enough for any write buffer, on a disk without room for it.
TEST_F(BatchOnAFullDiskTest, TableThatDoesNotFitIsReportedAndTheEarlierOneStays)
{
    for (const char* option : {"--csv", "--table"}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(::testing::Message() << option << ", earlier " << earlier);
            clear();
            if (earlier)
                write("t.csv", "earlier table");
            leaveRoom(0);
            const RunResult r =
                run({QStringLiteral("--force"), QString::fromLatin1(option), onDisk("t.csv"), input()});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.messages.contains(QStringLiteral("t.csv: Failed to Save Stream."))) << r.messages.toStdString();
            EXPECT_EQ(read("t.csv"), earlier ? "earlier table" : "");
            EXPECT_EQ(entries(), earlier ? std::vector<std::string>{"t.csv"} : std::vector<std::string>{});
        }
    }
}

// SIGINT or SIGTERM in the middle of a long run: the files in flight are finished, no
// temporary file stays, the earlier table stays, one line says how far it came.
TEST(BatchProgramTest, InterruptLeavesOnlyWholeOutputsAndSaysHowFarItCame)
{
    const QByteArray sample = fileBytes(QStringLiteral(VIZODE_SAMPLES_DIR "/subject-1061.txt"));
    const qsizetype secondLine = sample.indexOf('\r') + 2;
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    for (int i = 0; i < 400; ++i) {
        QByteArray copy = sample;
        copy.insert(secondLine, QByteArray::number(i));
        writeBytes(data + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), copy);
    }
    for (const auto& [signal, status, name] : {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QStringLiteral("out-%1").arg(QLatin1String(name)));
        const QString table = dir.filePath(QStringLiteral("t.csv"));
        const QString personTable = dir.filePath(QStringLiteral("p.csv"));
        writeBytes(table, "earlier table");
        writeBytes(personTable, "earlier people");
        SpawnedProcess program;
        program.start(QStringLiteral(VIZODE_BATCH_PROGRAM),
                      {QStringLiteral("--gif"), QStringLiteral("--pdf"), QStringLiteral("--force"), QStringLiteral("--jobs"),
                       QStringLiteral("2"), QStringLiteral("--out"), out, QStringLiteral("--csv"), table,
                       QStringLiteral("--table"), personTable, data});
        ASSERT_TRUE(program.waitForStarted());
        // Wait for the run to be well under way.
        QElapsedTimer clock;
        clock.start();
        while (QDir(out).entryList(QDir::Files).size() < 12 && clock.elapsed() < 60000)
            QThread::msleep(20);
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), status);

        const QStringList lines = QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QRegularExpression said(QStringLiteral("^vizode-batch: прервано \\(%1\\): обработано файлов (\\d+) из 400, "
                                                     "таблица .*t.csv не записана, таблица .*p.csv не записана$")
                                          .arg(QLatin1String(name)));
        const QRegularExpressionMatch match = said.match(lines.back());
        ASSERT_TRUE(match.hasMatch()) << lines.back().toStdString();
        const int doneFiles = match.captured(1).toInt();
        EXPECT_LT(doneFiles, 400);
        // Every file there is a whole output, three for each file done.
        const QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(names.size(), 3 * doneFiles) << names.join(u' ').toStdString();
        for (const QString& file : names) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ Vizode(12\\.gif|3\\.gif|\\.pdf)$")).match(file).hasMatch())
                << file.toStdString();
            EXPECT_TRUE(isComplete(out + u'/' + file)) << file.toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("p.csv"), QStringLiteral("t.csv")}));
        EXPECT_EQ(fileBytes(table), QByteArray("earlier table"));
        EXPECT_EQ(fileBytes(personTable), QByteArray("earlier people"));
    }
}

// A results file with a 50 MB subject line, a 300 KB file stem full of path separators
// and a 300 KB task title, as damaged or hostile files have: the program reads it through
// and writes outputs of ordinary size under a cut, safe name, and its memory does not
// grow with the length of the lines (it read such a file with 2 GB and wrote a 100 MB
// report).
TEST(BatchProgramTest, FiftyMegabyteLinesGiveOutputsOfOrdinarySize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<QByteArray> lines = fileBytes(QStringLiteral(VIZODE_SAMPLES_DIR "/subject-1043.txt")).split('\r');
    ASSERT_GT(lines.size(), 5);
    lines[0] = QByteArray(50 * 1024 * 1024, '\xC8');                 // "И"
    lines[1] = "\n" + QByteArray("\xC6/").repeated(150 * 1024);      // "Ж/"
    lines[4] = "\n" + QByteArray(300 * 1024, '\xD2');                // "Т"
    const QString input = dir.filePath(QStringLiteral("long.txt"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(file.write(i == 0 ? lines[i] : "\r" + lines[i]), lines[i].size() + (i == 0 ? 0 : 1));
    }
    [[maybe_unused]] const qint64 inputSize = QFileInfo(input).size();
    lines.clear();

    SpawnedProcess batch;
    batch.start(QStringLiteral(VIZODE_BATCH_PROGRAM),
                {QStringLiteral("--out"), dir.filePath(QStringLiteral("out")), QStringLiteral("--csv"),
                 dir.filePath(QStringLiteral("t.csv")), QStringLiteral("--gif"), QStringLiteral("--pdf"), input});
    ASSERT_TRUE(batch.waitForStarted());
    ASSERT_TRUE(batch.waitForFinished(300000));
    ASSERT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizer builds keep freed blocks in quarantine and add shadow memory, so
    // their peak says nothing of the program's own.
    EXPECT_LE(batch.peakMemory(), 2 * inputSize + 64 * 1024 * 1024);
#endif

    // The stem as the reader keeps it (999 characters and "…"), with its separators
    // defused and cut to 200 bytes of a file name.
    const QString stem = QStringLiteral("Ж_").repeated(65) + QStringLiteral("Ж…");
    struct Output {
        QString name;
        qint64 largest;
    };
    const Output outputs[] = {
        {QStringLiteral("out/") + stem + QStringLiteral(" Vizode12.gif"), 100 * 1024},
        {QStringLiteral("out/") + stem + QStringLiteral(" Vizode3.gif"), 100 * 1024},
        {QStringLiteral("out/") + stem + QStringLiteral(" Vizode.pdf"), 200 * 1024},
        {QStringLiteral("t.csv"), 64 * 1024},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name.toStdString());
        const QFileInfo info(dir.filePath(output.name));
        ASSERT_TRUE(info.isFile());
        EXPECT_LE(info.size(), output.largest);
    }
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).size(), 3);

    const QByteArray gif = fileBytes(dir.filePath(outputs[0].name));
    const auto decoded = gif::testing::DecodeGifWithGiflib(reinterpret_cast<const uint8_t*>(gif.constData()),
                                                           std::size_t(gif.size()));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width(), 1023);

    // The table holds the texts as the reader kept them.
    const QStringList rows = QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("t.csv"))).mid(3))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 1);
    EXPECT_TRUE(rows[1].startsWith(QDir::toNativeSeparators(input) + u',' + QString(999, u'И') + QStringLiteral("…,")
                                   + QStringLiteral("Ж/").repeated(499) + QStringLiteral("Ж…,1,1,")))
        << rows[1].left(200).toStdString();
}

} // namespace
} // namespace vizode::batch
