// vizode-batch: the command line, the table, the outputs of a run over the sample files
// (the same whatever the number of jobs), failures, replacing and name clashes. The
// program itself is run for what only a process shows (exit status, help, silence when
// not on a terminal); the rest runs in this process.

#include "BatchRun.h"
#include "PersonTable.h"
#include "GiflibDecode.h"
#include "QtFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include <sys/resource.h>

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
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(csvField(in), out) << in;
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
                                       "\"Макс., мс\""));
    // Task 1 of subject 1043: 25 responses, one wrong (a sequence error: 8 picked for 9),
    // 47479 ms; the title line of the file gives Tcp= 1.899 SD= 0.597 V= 31.
    const QString file1043 = QDir::toNativeSeparators(data() + QStringLiteral("/subject-1043.txt"));
    EXPECT_EQ(lines[1], file1043
                  + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,1,1,25,1,0,1,47479,1899.16,1728.0,596.57,"
                                   "31.41,1144,3671"));
    // Task 3 over all its attempts (only one): 49 responses, 18 picked for 7 (sequence)
    // and 15 for -10 (colour).
    EXPECT_TRUE(lines.contains(file1043
                               + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,3,все,49,2,1,1,105725,"
                                                "2157.65,2117.0,445.09,20.63,1326,3385")))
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
        "x.txt,\"Иванов, И.И.\",f,ok,2.500,-0.250,,,1,0,,1,0,0,0,,,1250.00,-250.00,,28.3,,,\r\n";
    EXPECT_EQ(personTableRow("x.txt", twoTasks, "ok"), expected);
    EXPECT_EQ(personTableRow("x.txt", emptyTask3, "ok"), expected);
    EXPECT_EQ(personTableFailedRow("a,b.txt", "File not found."),
              "\"a,b.txt\",,,File not found.,,,,,,,,,,,,,,,,,,,,\r\n");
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
                       "\"Среднее 2, мс\",\"Среднее 3, мс\",\"V 1, %\",\"V 2, %\",\"V 3, %\",\"Темп 3, %\""),
        file(QStringLiteral("broken.txt")) + QStringLiteral(",,,Invalid numeric input.") + QString(20, u','),
        // T3 - (T1 + T2) = 105.725 - (47.479 + 33.734); task 3 ends 0.7 % slower per
        // response than it began (20911 ms over 9 against 23067 ms over 10).
        file(QStringLiteral("subject-1043.txt"))
            + QStringLiteral(",1043 Петров П.П. 15.12.2026 10:42,1043,ok,47.479,33.734,105.725,24.512,1,0,2,0,1,0,0,1,1,"
                             "1899.16,1405.58,2157.65,31.4,25.2,20.6,0.7"),
        // Task 1 and 2 count their second attempt.
        file(QStringLiteral("subject-1057.txt"))
            + QStringLiteral(",1057 Смирнова Е.А. 15.12.2026 11:20,1057,ok,42.800,35.631,123.327,44.896,0,1,3,0,0,0,1,1,2,"
                             "1712.00,1484.62,2516.88,27.2,29.2,18.7,-8.3"),
        // Task 2 counts its third attempt, task 3 its second.
        file(QStringLiteral("subject-1061.txt"))
            + QStringLiteral(",1061 Кузнецов Д.С. 16.12.2026 09:05,1061,ok,38.987,26.855,97.278,31.436,0,0,1,0,0,0,0,1,0,"
                             "1559.48,1118.96,1985.27,26.9,22.4,30.4,6.7"),
        QDir::toNativeSeparators(absent) + QStringLiteral(",,,File not found.") + QString(20, u','),
    };
    EXPECT_EQ(lines, expected);
}

// With the pictures and reports, a file whose outputs exist and may not be replaced
// keeps its figures in the table and says why it failed.
TEST_F(BatchTest, TableGoesWithEveryOtherOutput)
{
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    writeBytes(out + QStringLiteral("/1057 Vizode.pdf"), "old");
    const RunResult r = run({QStringLiteral("--out"), out, QStringLiteral("--gif"), QStringLiteral("--pdf"),
                             QStringLiteral("--csv"), path(QStringLiteral("t.csv")), QStringLiteral("--table"),
                             path(QStringLiteral("p.csv")), data()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/1043 Vizode3.gif")));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("t.csv"))).contains("subject-1061.txt"));
    const QStringList lines =
        QString::fromUtf8(fileBytes(path(QStringLiteral("p.csv")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QString exists = QStringLiteral(",1057,файл %1 уже есть; заменить: --force.,42.800,")
                               .arg(QDir::toNativeSeparators(out + QStringLiteral("/1057 Vizode.pdf")));
    EXPECT_TRUE(lines[2].contains(exists)) << lines[2].toStdString();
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

TEST_F(BatchTest, OutputsDoNotDependOnTheNumberOfJobs)
{
    // Many files, so that the jobs really overlap.
    const QByteArray sample = fileBytes(data() + QStringLiteral("/subject-1061.txt"));
    for (int i = 0; i < 12; ++i) {
        QByteArray copy = sample;
        const qsizetype secondLine = copy.indexOf('\r') + 2;
        copy.insert(secondLine, QByteArray::number(i));
        writeBytes(data() + QStringLiteral("/more-%1.TXT").arg(i), copy);
    }
    const RunResult one = run({QStringLiteral("--gif"), QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--out"),
                               path(QStringLiteral("one")), QStringLiteral("--csv"), path(QStringLiteral("one.csv")), data()});
    const RunResult four = run({QStringLiteral("--gif"), QStringLiteral("--jobs"), QStringLiteral("4"), QStringLiteral("--out"),
                                path(QStringLiteral("four")), QStringLiteral("--csv"), path(QStringLiteral("four.csv")), data()});
    ASSERT_EQ(one.status, 0) << one.messages.toStdString();
    ASSERT_EQ(four.status, 0) << four.messages.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("one.csv"))), fileBytes(path(QStringLiteral("four.csv"))));
    const QStringList names = QDir(path(QStringLiteral("one"))).entryList(QDir::Files);
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(names, QDir(path(QStringLiteral("four"))).entryList(QDir::Files));
    for (const QString& name : names)
        EXPECT_EQ(fileBytes(path(QStringLiteral("one/") + name)), fileBytes(path(QStringLiteral("four/") + name)))
            << name.toStdString();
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

TEST_F(BatchTest, ExistingOutputsAreReplacedOnlyWithForce)
{
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    writeBytes(out + QStringLiteral("/1043 Vizode.pdf"), "old");
    writeBytes(path(QStringLiteral("t.csv")), "old table");
    const QString file = data() + QStringLiteral("/subject-1043.txt");

    RunResult r = run({QStringLiteral("--out"), out, file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.messages.contains(QStringLiteral("--force"))) << r.messages.toStdString();
    EXPECT_EQ(fileBytes(out + QStringLiteral("/1043 Vizode.pdf")), QByteArray("old"));
    // Nothing of that file is written when one of its outputs exists.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/1043 Vizode12.gif")));

    r = run({QStringLiteral("--csv"), path(QStringLiteral("t.csv")), file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fileBytes(path(QStringLiteral("t.csv"))), QByteArray("old table"));

    r = run({QStringLiteral("--force"), QStringLiteral("--out"), out, QStringLiteral("--csv"), path(QStringLiteral("t.csv")),
             QStringLiteral("--pdf"), file});
    EXPECT_EQ(r.status, 0) << r.messages.toStdString();
    EXPECT_TRUE(fileBytes(out + QStringLiteral("/1043 Vizode.pdf")).startsWith("%PDF-"));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("t.csv"))).startsWith("\xEF\xBB\xBF"));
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

TEST(BatchProgramTest, HelpUsageAndSilenceOffTheTerminal)
{
    QProcess program;
    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("Использование: vizode-batch"));

    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM), {QStringLiteral("--jobs"), QStringLiteral("x")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("--jobs"));

    QTemporaryDir dir;
    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM),
                  {QStringLiteral("--csv"), dir.filePath(QStringLiteral("t.csv")), QStringLiteral(VIZODE_SAMPLES_DIR)});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    // Not a terminal: only the summary, no progress.
    const QByteArray errors = program.readAllStandardError();
    EXPECT_FALSE(errors.contains('\r'));
    EXPECT_TRUE(errors.contains("файлов 3, готово 3"));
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
    const qint64 inputSize = QFileInfo(input).size();
    lines.clear();

    QProcess program;
    program.start(QStringLiteral(VIZODE_BATCH_PROGRAM),
                  {QStringLiteral("--out"), dir.filePath(QStringLiteral("out")), QStringLiteral("--csv"),
                   dir.filePath(QStringLiteral("t.csv")), QStringLiteral("--gif"), QStringLiteral("--pdf"), input});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LE(qint64(usage.ru_maxrss) * 1024, 2 * inputSize + 64 * 1024 * 1024);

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
