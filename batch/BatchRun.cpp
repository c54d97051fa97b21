#include "BatchRun.h"

#include "AnalysisDocument.h"
#include "AnalysisErrors.h"
#include "BatchPictures.h"
#include "BatchPlatform.h"
#include "ChartExport.h"
#include "FileNames.h"
#include "ComparisonReport.h"
#include "Figures.h"
#include "GroupReport.h"
#include "GroupStatistics.h"
#include "Indices.h"
#include "Messages.h"
#include "PersonTable.h"
#include "Report.h"
#include "ResultsReader.h"
#include "SafeFile.h"
#include "UserError.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace vizode::batch {

namespace {

// The window's rule for shown messages: a full stop after a last character that sorts
// after ".".
QString displayed(const std::string& message)
{
    return QString::fromStdString(errors::displayed(message));
}

// A table's bytes could not all be written: "<table>: Failed to Save Stream."
QString failedToSave(const QString& name)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name),
                                        displayed(std::string(errors::FailedToSaveStream)));
}

const char* const CsvHeadings[] = {"Файл", "Испытуемый", "Основа имени", "Задание", "Попытка", "Ответов",
                                   "Ошибок", "Ошибок цвета", "Ошибок последовательности", "Сумма, мс",
                                   "Среднее, мс", "Медиана, мс", "Ст. откл., мс", "V, %", "Мин., мс", "Макс., мс",
                                   "Предупреждение"};

// A number with the form's decimal mark.
std::string numberText(double value, int decimals, const CsvForm& form)
{
    return decimalText(report::formatNumber(value, decimals), form);
}

std::string optionalText(const std::optional<double>& value, const CsvForm& form)
{
    return value ? numberText(*value, 2, form) : std::string();
}

// The attempts whose records run past the end of the data, from the reader.
class PastEndSink final : public results::ResultsSink {
public:
    std::set<std::pair<int, int>> attempts; // task, attempt
    std::optional<std::array<int, 3>> first; // task, attempt, response
    void subjectRead(const std::string&, const std::string&) override {}
    void taskStarted(int) override {}
    void taskTitleRead(int, const std::string&) override {}
    void attemptFound(int, int) override {}
    void responseRead(int, int, int, const results::ResponseRecord&) override {}
    void recordPastEnd(int t, int a, int i) override
    {
        attempts.emplace(t, a);
        if (!first)
            first = std::array<int, 3>{t, a, i};
    }
};

void appendFigureRows(std::string& out, const std::string& file, const report::Examination& examination,
                      const PastEndSink& pastEnd, const CsvForm& form)
{
    const auto row = [&](int task, const std::string& attempt, const report::Figures& f, report::ErrorKinds kinds,
                         bool warned) {
        out += csvRow({file, examination.subjectLine, examination.fileStem, std::to_string(task), attempt,
                       std::to_string(f.responses), std::to_string(f.wrongResponses), std::to_string(kinds.colour),
                       std::to_string(kinds.sequence), std::to_string(f.totalTime), numberText(f.mean, 2, form),
                       numberText(f.median, 1, form), optionalText(f.standardDeviation, form),
                       optionalText(f.coefficientOfVariation, form), std::to_string(f.fastest),
                       std::to_string(f.slowest), warned ? PastEndWarning : ""},
                      form);
    };
    const std::vector<report::TaskFigures> figures = report::examinationFigures(examination);
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const report::TaskFigures& task = figures[k];
        const auto& responses = examination.tasks[k].attempts;
        report::ErrorKinds all;
        bool taskWarned = false;
        for (const report::AttemptFigures& attempt : task.attempts) {
            const report::ErrorKinds kinds =
                report::countErrorKinds(task.task, responses[static_cast<std::size_t>(attempt.attempt - 1)]);
            all.colour += kinds.colour;
            all.sequence += kinds.sequence;
            const bool warned = pastEnd.attempts.count({task.task, attempt.attempt}) != 0;
            taskWarned = taskWarned || warned;
            row(task.task, std::to_string(attempt.attempt), attempt.figures, kinds, warned);
        }
        if (task.overall)
            row(task.task, "все", *task.overall, all, taskWarned);
    }
}

// Keeps line 2 and lets the rest of the file go by. The reader has the whole file in
// memory before it hands over line 1, so reading on to the end costs only the parsing
// of the numbers.
class StemSink final : public results::ResultsSink {
public:
    std::string fileStem;
    void subjectRead(const std::string&, const std::string& stem) override { fileStem = results::decodeCp1251(stem); }
    void taskStarted(int) override {}
    void taskTitleRead(int, const std::string&) override {}
    void attemptFound(int, int) override {}
    void responseRead(int, int, int, const results::ResponseRecord&) override {}
};

// The FileStem of a results file; empty when it cannot be read (reading it again later
// reports why). A file that fails after line 2 still has its stem.
QString fileStemOf(const QString& path)
{
    StemSink sink;
    try {
        results::readResultsFile(QFile::encodeName(path).toStdString(), sink);
    } catch (const std::exception&) {
        // The file's own run reads it again and reports the failure there.
    }
    return QString::fromStdString(sink.fileStem);
}

// What one file gave: its CSV rows and the line that says why it failed, if it did.
struct Outcome {
    std::string csvRows;
    std::string tableRow; // the file's row of the table of one row per person
    // The file's indices for the group (ranks, summary); none when it could not be read.
    std::optional<report::GroupRow> groupRow;
    std::string leftOutReason; // why a file is not in the group
    QString error;   // empty: success
    QString warning; // a line for stderr that does not fail the file
    int kept = 0;    // existing outputs left as they were (no --force)
    int chartsWithoutTasks = 0; // pictures not written: the file holds none of their tasks
};

// A file whose outputs would take the names of an earlier file's.
class OutputNamesTaken : public errors::UserError {
public:
    explicit OutputNamesTaken(const QString& earlierFile)
        : errors::UserError(QStringLiteral("имена выходных файлов совпадают с файлом %1 (та же вторая строка)")
                                .arg(QDir::toNativeSeparators(earlierFile))
                                .toStdString())
    {
    }
};

struct Job {
    const BatchOptions& options;
    const ChartStage* stage; // set when pictures or reports are written
    QString outDir; // ends with "/"
};

// The analysis beside a results file, as the window loads it: RTF, or text when the
// bytes are not RTF; none when there is no regular file of that name.
std::unique_ptr<QTextDocument> companionAnalysis(const QString& resultsFile)
{
    const QString name = dialogs::changeFileExt(resultsFile, QStringLiteral(".rtf"));
    if (!QFileInfo(name).isFile())
        return nullptr;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw analysis::EFOpenError(name);
    const QByteArray bytes = analysis::readAnalysisBytes(file);
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(analysis::analysisDefaultFont());
    analysis::setAnalysisContent(document.get(), bytes);
    return document;
}

bool holdsTask(const report::Examination& examination, int t)
{
    return std::any_of(examination.tasks.begin(), examination.tasks.end(),
                       [t](const report::TaskResponses& task) { return task.task == t; });
}

Outcome processFile(const Job& job, const QString& path, const QString& claimedBy, gif::WorkArea& gifWork)
{
    Outcome outcome;
    const QString shownPath = QDir::toNativeSeparators(path);
    const CsvForm form = csvForm(job.options);
    report::Examination examination;
    // Set once the file has been read whole: a later failure keeps its figures in the
    // table of one row per person.
    bool read = false;
    PastEndSink pastEnd;
    try {
        report::ExaminationSink collect(examination);
        report::BothSinks both(collect, pastEnd);
        results::readResultsFile(QFile::encodeName(path).toStdString(), both);
        if (pastEnd.first)
            outcome.warning = QStringLiteral("%1: предупреждение: %2 (задание %3, попытка %4, с ответа %5)")
                                  .arg(shownPath, QString::fromUtf8(PastEndWarning))
                                  .arg((*pastEnd.first)[0])
                                  .arg((*pastEnd.first)[1])
                                  .arg((*pastEnd.first)[2]);
        // The rows of every file that could be read, whatever becomes of its pictures
        // and report.
        if (!job.options.csvFile.isEmpty())
            appendFigureRows(outcome.csvRows, shownPath.toStdString(), examination, pastEnd, form);
        if (!job.options.tableFile.isEmpty())
            outcome.tableRow = personTableRow(shownPath.toStdString(), examination, "ok", pastEnd.attempts, form);
        if (!job.options.tableFile.isEmpty() || !job.options.summaryFile.isEmpty())
            outcome.groupRow = report::groupRow(report::examinationIndices(examination));
        read = true;
        if (!job.options.gif && !job.options.pdf)
            return outcome;

        if (!claimedBy.isEmpty())
            throw OutputNamesTaken(claimedBy);
        const QString stem = dialogs::safeFileStem(QString::fromStdString(examination.fileStem));
        const QString gif12 = job.outDir + stem + exporting::exportNameSuffix(exporting::ChartPicture::Charts12);
        const QString gif3 = job.outDir + stem + exporting::exportNameSuffix(exporting::ChartPicture::Chart3);
        const QString pdf = job.outDir + stem + QStringLiteral(" Vizode.pdf");
        // A picture of charts whose tasks the file does not hold would show only the
        // charts' design placeholders: it is not written.
        bool writeGif12 = false;
        bool writeGif3 = false;
        if (job.options.gif) {
            writeGif12 = holdsTask(examination, 1) || holdsTask(examination, 2);
            writeGif3 = holdsTask(examination, 3);
            outcome.chartsWithoutTasks = (writeGif12 ? 0 : 1) + (writeGif3 ? 0 : 1);
        }
        bool writePdf = job.options.pdf;
        // Without --force an existing output is kept as it is; the others are written. A
        // folder of that name is no output: writing there fails and says so.
        if (!job.options.force) {
            for (auto [name, wanted] : {std::pair{&gif12, &writeGif12}, std::pair{&gif3, &writeGif3},
                                        std::pair{&pdf, &writePdf}}) {
                const QFileInfo existing(*name);
                if (*wanted && existing.exists() && !existing.isDir()) {
                    *wanted = false;
                    ++outcome.kept;
                }
            }
        }
        if (!writeGif12 && !writeGif3 && !writePdf)
            return outcome;

        const std::array<chart::ChartContent, 3> charts = chartContents(examination, *job.stage);
        if (writeGif12)
            exporting::writeGifFile(charts12Picture(charts, examination, *job.stage), gif12, &gifWork);
        if (writeGif3)
            exporting::writeGifFile(chart3Picture(charts, examination, *job.stage), gif3, &gifWork);
        if (writePdf) {
            const std::unique_ptr<QTextDocument> analysis = companionAnalysis(path);
            report::ReportContent content;
            content.subjectLine = QString::fromStdString(examination.subjectLine);
            content.resultsFileName = report::displayFileName(path);
            content.date = QDate::currentDate();
            for (const report::TaskResponses& task : examination.tasks)
                content.charts.push_back({task.task, charts[static_cast<std::size_t>(task.task - 1)]});
            content.figures = report::examinationFigures(examination);
            content.indices = report::examinationIndices(examination);
            content.analysis = analysis.get();
            report::writeReportPdf(content, pdf);
        }
    } catch (...) {
        const QString message = failureMessage();
        outcome.error = shownPath + QStringLiteral(": ") + message;
        if (!read)
            outcome.leftOutReason = message.toStdString();
        // Every file keeps its row in the table of one row per person; a file read whole
        // keeps its figures beside the message.
        if (!job.options.tableFile.isEmpty()) {
            const std::string file = shownPath.toStdString();
            outcome.tableRow = read ? personTableRow(file, examination, message.toStdString(), pastEnd.attempts, form)
                                    : personTableFailedRow(file, message.toStdString(), form);
        }
    }
    return outcome;
}

QString durationText(double seconds)
{
    const long long s = static_cast<long long>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Opens one of the tables and writes its head; none, with the reason on errors, when it
// exists and may not be replaced or cannot be created. It goes through a temporary file:
// an earlier table stays as it was unless the new one is complete on the disk.
std::unique_ptr<savefile::SafeFile> openTable(const QString& name, const std::string& head, bool force,
                                              std::FILE* errors)
{
    if (!force && QFileInfo::exists(name)) {
        print(errors, QStringLiteral("vizode-batch: файл %1 уже есть; заменить: --force\n")
                          .arg(QDir::toNativeSeparators(name)));
        return nullptr;
    }
    // The table's folder is made like the output folder.
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder)) {
        print(errors, QStringLiteral("vizode-batch: нельзя создать папку %1\n").arg(QDir::toNativeSeparators(folder)));
        return nullptr;
    }
    auto file = std::make_unique<savefile::SafeFile>(QFile::encodeName(name).toStdString());
    if (!file->open()) {
        print(errors, QStringLiteral("vizode-batch: %1\n").arg(displayed(errors::cannotCreateFile(name.toStdString()))));
        return nullptr;
    }
    if (!file->write(head)) {
        file->cancel();
        print(errors, QStringLiteral("vizode-batch: %1\n").arg(failedToSave(name)));
        return nullptr;
    }
    return file;
}

// A table being written, and whether any of its writes has failed.
struct OpenTable {
    QString name;
    std::unique_ptr<savefile::SafeFile> file;
    bool failed = false;

    void write(const std::string& bytes)
    {
        if (file && !failed && !bytes.empty())
            failed = !file->write(bytes);
    }
    // False, with the message on errors, when the table is not saved whole.
    bool commit(std::FILE* errors)
    {
        if (!file)
            return true;
        if (failed || !file->commit()) {
            file->cancel();
            print(errors, QStringLiteral("vizode-batch: %1\n").arg(failedToSave(name)));
            failed = true;
        }
        return !failed;
    }
};

} // namespace

QString failureMessage()
{
    try {
        throw;
    } catch (const errors::UserError& error) {
        return displayed(error.what());
    } catch (const std::exception& error) {
        return displayed(errors::unexpectedError(error.what()));
    } catch (...) {
        return displayed(errors::unexpectedError({}));
    }
}

CsvForm csvForm(const BatchOptions& options)
{
    return options.excel ? CsvForm{';', ','} : CsvForm{};
}

std::string decimalText(std::string number, const CsvForm& form)
{
    std::replace(number.begin(), number.end(), '.', form.decimalMark);
    return number;
}

std::string csvRow(const std::vector<std::string>& fields, const CsvForm& form)
{
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += form.separator;
        row += csvField(fields[i], form.separator);
    }
    row += "\r\n";
    return row;
}

std::string csvField(const std::string& text, char separator)
{
    // ";" always: spreadsheet programs in a Russian setting split on it by default.
    const char special[] = {separator, ';', '"', '\r', '\n', '\0'};
    const bool quote = text.find_first_of(special) != std::string::npos
        || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

QString versionText()
{
    return QStringLiteral("vizode-batch " VIZODE_VERSION "\n");
}

QString usageText()
{
    return QStringLiteral(
        "Использование: vizode-batch [параметры] ПУТЬ...\n"
        "Графики, отчёты и таблица показателей для многих файлов результатов.\n"
        "ПУТЬ: файл результатов или папка (её файлы *.txt в любом регистре).\n"
        "\n"
        "Параметры:\n"
        "  --out ПАПКА    куда писать рисунки и отчёты (по умолчанию: Results рядом с программой)\n"
        "  --gif          только рисунки графиков (\"… Vizode12.gif\", \"… Vizode3.gif\")\n"
        "  --pdf          только отчёты (\"… Vizode.pdf\"); без --gif и --pdf пишутся оба\n"
        "  --csv ФАЙЛ     таблица показателей всех файлов (UTF-8 с BOM, RFC 4180);\n"
        "                 с --csv без --gif и --pdf рисунки и отчёты не пишутся\n"
        "  --table ФАЙЛ   таблица: строка на испытуемого (T1-T3, переключение, ошибки, темп);\n"
        "                 как --csv, без --gif и --pdf рисунки и отчёты не пишутся\n"
        "                 и столбцы рангов в группе (Ранг T1, % … Ранг переключения, %)\n"
        "  --summary ФАЙЛ отчёт по группе (PDF): статистика и диаграммы размаха показателей\n"
        "  --compare A.txt B.txt  только сравнение двух обследований (PDF \"A - B Vizode.pdf\" в --out)\n"
        "  --excel        обе таблицы для табличных программ с русскими настройками:\n"
        "                 разделитель \";\", десятичная запятая\n"
        "  --jobs N       сколько файлов обрабатывать одновременно (по умолчанию: число ядер)\n"
        "  --force        заменять существующие файлы (без него они остаются как есть)\n"
        "  --version      версия программы\n"
        "  -h, --help     эта справка\n"
        "\n"
        "Код выхода: 0 — все файлы обработаны, 1 — были ошибки, 2 — неверный вызов,\n"
        "130 и 143 — прервано (SIGINT, SIGTERM).\n");
}

// The arguments are read here rather than by QCommandLineParser, which cannot give the
// tool's described usage and messages:
// - "--compare A.txt B.txt" takes two values; a QCommandLineParser option takes one, so
//   B.txt would be a positional argument like any other, and "B.txt --compare A.txt" or
//   "--compare A.txt --out o B.txt" could not be told from the described form.
// - Its failures are English sentences ("Missing value after '--out'.", "Unknown options:
//   e, l, p." for "-help", "Unexpected value after '--gif'.") that keep neither the
//   argument as typed ("неизвестный параметр -help", "неизвестный параметр --gif=yes") nor
//   the order of the arguments (a missing value outranks an unknown option whatever
//   stands first), while here the first wrong argument decides the message. Keeping them
//   would need a second scan of the arguments beside the parser.
// - "--help=…" asks for the help here; it refuses it.
ParsedOptions parseOptions(const QStringList& arguments, const QString& defaultOutDir, int defaultJobs)
{
    ParsedOptions parsed;
    BatchOptions options;
    options.outDir = defaultOutDir;
    options.jobs = std::max(1, defaultJobs);
    bool gifAsked = false;
    bool pdfAsked = false;
    bool optionsEnd = false;
    const auto fail = [&parsed](const QString& message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnd || !argument.startsWith(u'-') || argument == QStringLiteral("-")) {
            options.paths << argument;
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        if (const qsizetype eq = argument.indexOf(u'='); argument.startsWith(QStringLiteral("--")) && eq > 0) {
            name = argument.left(eq);
            value = argument.mid(eq + 1);
        }
        const auto takeValue = [&]() -> std::optional<QString> {
            if (value)
                return value;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        if (name == QStringLiteral("--")) {
            optionsEnd = true;
        } else if (name == QStringLiteral("-h") || name == QStringLiteral("--help")) {
            options.help = true;
        } else if (name == QStringLiteral("--version") && !value) {
            options.version = true;
        } else if (name == QStringLiteral("--gif") && !value) {
            gifAsked = true;
        } else if (name == QStringLiteral("--pdf") && !value) {
            pdfAsked = true;
        } else if (name == QStringLiteral("--force") && !value) {
            options.force = true;
        } else if (name == QStringLiteral("--excel") && !value) {
            options.excel = true;
        } else if (name == QStringLiteral("--out") || name == QStringLiteral("--csv")
                   || name == QStringLiteral("--table") || name == QStringLiteral("--summary")) {
            const std::optional<QString> v = takeValue();
            if (!v || v->isEmpty())
                return fail(QStringLiteral("параметру %1 нужно значение").arg(name));
            (name == QStringLiteral("--out") ? options.outDir
                 : name == QStringLiteral("--csv") ? options.csvFile
                 : name == QStringLiteral("--table") ? options.tableFile
                                                     : options.summaryFile) = *v;
        } else if (name == QStringLiteral("--compare") && !value) {
            if (i + 2 >= arguments.size() || arguments[i + 1].isEmpty() || arguments[i + 2].isEmpty())
                return fail(QStringLiteral("параметру --compare нужны два файла"));
            options.compare = {arguments[i + 1], arguments[i + 2]};
            i += 2;
        } else if (name == QStringLiteral("--jobs")) {
            const std::optional<QString> v = takeValue();
            bool ok = false;
            const int jobs = v ? v->toInt(&ok) : 0;
            if (!ok || jobs < 1 || jobs > 256)
                return fail(QStringLiteral("--jobs ждёт число от 1 до 256"));
            options.jobs = jobs;
        } else {
            return fail(QStringLiteral("неизвестный параметр %1").arg(argument));
        }
    }
    if (options.help || options.version) {
        parsed.options = options;
        return parsed;
    }
    if (!options.compare.isEmpty()) {
        if (!options.paths.isEmpty() || !options.csvFile.isEmpty() || !options.tableFile.isEmpty()
            || !options.summaryFile.isEmpty())
            return fail(QStringLiteral("--compare сравнивает только два файла: других файлов и таблиц не нужно"));
        parsed.options = options;
        return parsed;
    }
    if (options.paths.isEmpty())
        return fail(QStringLiteral("не указан ни один файл или папка"));
    // --gif and --pdf choose; with neither, both, unless only the table was asked for.
    if (gifAsked || pdfAsked) {
        options.gif = gifAsked;
        options.pdf = pdfAsked;
    } else if (!options.csvFile.isEmpty() || !options.tableFile.isEmpty() || !options.summaryFile.isEmpty()) {
        options.gif = options.pdf = false;
    }
    // Two tables saved under one name: the second would silently replace the first.
    if (!options.csvFile.isEmpty() && !options.tableFile.isEmpty()
        && QFileInfo(options.csvFile).absoluteFilePath() == QFileInfo(options.tableFile).absoluteFilePath())
        return fail(QStringLiteral("--csv и --table указывают один и тот же файл"));
    parsed.options = options;
    return parsed;
}

void ResultsFileList::append(const QString& path)
{
    m_bytes += QFile::encodeName(path).toStdString();
    m_ends.push_back(m_bytes.size());
    m_folderOf.push_back(NoFolder);
}

void ResultsFileList::beginFolder(const QString& prefix)
{
    m_folders.push_back(QFile::encodeName(prefix).toStdString());
}

void ResultsFileList::appendInFolder(const QString& name)
{
    m_bytes += QFile::encodeName(name).toStdString();
    m_ends.push_back(m_bytes.size());
    m_folderOf.push_back(static_cast<uint32_t>(m_folders.size() - 1));
}

qsizetype ResultsFileList::size() const
{
    return static_cast<qsizetype>(m_ends.size());
}

std::string_view ResultsFileList::nameBytesAt(qsizetype index) const
{
    const auto k = static_cast<std::size_t>(index);
    const std::size_t begin = k == 0 ? 0 : m_ends[k - 1];
    return std::string_view(m_bytes).substr(begin, m_ends[k] - begin);
}

QString ResultsFileList::at(qsizetype index) const
{
    const std::string_view name = nameBytesAt(index);
    const uint32_t folder = m_folderOf[static_cast<std::size_t>(index)];
    QByteArray bytes;
    if (folder != NoFolder)
        bytes = QByteArray::fromStdString(m_folders[folder]);
    bytes.append(name.data(), static_cast<qsizetype>(name.size()));
    return QFile::decodeName(bytes);
}

QStringList ResultsFileList::toStringList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list << at(i);
    return list;
}

void ResultsFileList::keepOnly(const std::vector<bool>& keep)
{
    // In place, front to back: a kept path only ever moves towards the start.
    std::size_t written = 0;
    std::size_t kept = 0;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < m_ends.size(); ++k) {
        const std::size_t end = m_ends[k];
        if (keep[k]) {
            std::memmove(m_bytes.data() + written, m_bytes.data() + begin, end - begin);
            written += end - begin;
            m_folderOf[kept] = m_folderOf[k];
            m_ends[kept++] = written;
        }
        begin = end;
    }
    m_bytes.resize(written);
    m_bytes.shrink_to_fit();
    m_ends.resize(kept);
    m_ends.shrink_to_fit();
    m_folderOf.resize(kept);
    m_folderOf.shrink_to_fit();
}

namespace {

// What makes two paths the same file: the canonical path, or the path as given when it
// names nothing.
QString sameFileKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// FNV-1a over the key's characters: 64 bits, so that equal hashes of different files are
// rare enough to be checked one by one.
uint64_t keyHash(const QString& key)
{
    uint64_t hash = 14695981039346656037ull;
    for (const QChar c : key) {
        hash = (hash ^ (c.unicode() & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (c.unicode() >> 8)) * 1099511628211ull;
    }
    return hash;
}

} // namespace

QStringList collectResultsFiles(const QStringList& paths, QStringList* skippedFolders)
{
    return listResultsFiles(paths, skippedFolders).toStringList();
}

ResultsFileList listResultsFiles(const QStringList& paths, QStringList* skippedFolders)
{
    ResultsFileList files;
    // A file named twice (also as a folder's file or by another spelling of its path) is
    // processed once, where it comes first. Every path is listed first with the hash of
    // its canonical path (8 bytes each, no set of strings); the paths of equal hashes
    // are then compared by their canonical paths, the later one of a pair dropped.
    std::vector<uint64_t> hashes;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files.append(path);
            hashes.push_back(keyHash(sameFileKey(path)));
            continue;
        }
        // Names only, one at a time and kept as bytes: a listing of thousands of entries
        // would hold every entry's details at once.
        const QDir dir(path);
        ResultsFileList wanted;
        QDirIterator entries(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            if (entries.fileInfo().isDir()) {
                if (skippedFolders != nullptr)
                    *skippedFolders << dir.filePath(name);
            } else if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
                wanted.append(name);
            }
        }
        // Byte order of the names: the same on every machine and locale.
        std::vector<uint32_t> order(static_cast<std::size_t>(wanted.size()));
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<uint32_t>(k);
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return wanted.nameBytesAt(a) < wanted.nameBytesAt(b); });
        // The folder's path as QDir joins a name to it ("/" alone for the root).
        files.beginFolder(dir.filePath(QStringLiteral("x")).chopped(1));
        for (const uint32_t k : order) {
            const QString name = wanted.at(k);
            files.appendInFolder(name);
            hashes.push_back(keyHash(sameFileKey(dir.filePath(name))));
        }
    }
    if (skippedFolders != nullptr)
        std::sort(skippedFolders->begin(), skippedFolders->end());

    std::vector<std::pair<uint64_t, uint32_t>> byHash(hashes.size());
    for (std::size_t k = 0; k < hashes.size(); ++k)
        byHash[k] = {hashes[k], static_cast<uint32_t>(k)};
    hashes = std::vector<uint64_t>();
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> keep(byHash.size(), true);
    bool dropped = false;
    for (std::size_t first = 0; first < byHash.size();) {
        std::size_t last = first + 1;
        while (last < byHash.size() && byHash[last].first == byHash[first].first)
            ++last;
        // Within a run of equal hashes the paths come in their order: each is compared
        // with the earlier ones kept.
        std::vector<QString> keptKeys;
        for (std::size_t k = first; k < last && last - first > 1; ++k) {
            const QString key = sameFileKey(files.at(byHash[k].second));
            if (std::find(keptKeys.begin(), keptKeys.end(), key) != keptKeys.end()) {
                keep[byHash[k].second] = false;
                dropped = true;
            } else {
                keptKeys.push_back(key);
            }
        }
        first = last;
    }
    byHash = std::vector<std::pair<uint64_t, uint32_t>>();
    if (dropped)
        files.keepOnly(keep);
    return files;
}

namespace {

// --compare A B: the two examinations compared as one PDF in the output folder, named
// "<stem A> - <stem B> Vizode.pdf" with each stem made safe, as the window proposes it.
int runCompare(const BatchOptions& options, const BatchStreams& streams)
{
    std::array<report::Examination, 2> examinations;
    for (int i = 0; i < 2; ++i) {
        try {
            examinations[static_cast<std::size_t>(i)] = report::readExamination(QFile::encodeName(options.compare[i]).toStdString());
        } catch (...) {
            print(streams.errors,
                  QStringLiteral("%1: %2\n").arg(QDir::toNativeSeparators(options.compare[i]), failureMessage()));
            return 1;
        }
    }
    if (!QDir().mkpath(options.outDir)) {
        print(streams.errors,
              QStringLiteral("vizode-batch: нельзя создать папку %1\n").arg(QDir::toNativeSeparators(options.outDir)));
        return 1;
    }
    const QString name = QDir(options.outDir).filePath(
        dialogs::safeFileStem(QString::fromStdString(examinations[0].fileStem)) + QStringLiteral(" - ")
        + dialogs::safeFileStem(QString::fromStdString(examinations[1].fileStem)) + QStringLiteral(" Vizode.pdf"));
    if (!options.force && QFileInfo::exists(name)) {
        print(streams.errors, QStringLiteral("vizode-batch: файл %1 уже есть; заменить: --force\n")
                                  .arg(QDir::toNativeSeparators(name)));
        return 1;
    }
    const report::ComparisonContent content =
        report::comparisonContent(examinations[0], report::displayFileName(options.compare[0]), examinations[1],
                                  report::displayFileName(options.compare[1]), QDate::currentDate());
    try {
        report::writeComparisonPdf(content, name);
    } catch (...) {
        print(streams.errors, QStringLiteral("vizode-batch: %1\n").arg(failureMessage()));
        return 1;
    }
    if (content.comparison.note)
        print(streams.errors, QString::fromStdString(*content.comparison.note) + u'\n');
    print(streams.errors, QStringLiteral("vizode-batch: сравнение записано: %1\n").arg(QDir::toNativeSeparators(name)));
    return 0;
}

// The rank columns of a row: T1, T2, T3 and the switching time, one decimal, empty
// where the file has no value.
std::string rankFields(const report::GroupStatistics& statistics, std::optional<std::size_t> file, const CsvForm& form)
{
    std::string fields;
    for (const report::GroupIndex& index : report::RankedIndices) {
        fields += form.separator;
        if (!file)
            continue;
        if (const std::optional<int64_t> rank = statistics.rankTenths(*file, index))
            fields += decimalText(report::formatTenths(*rank), form);
    }
    return fields;
}

} // namespace

int runBatch(const BatchOptions& options, const BatchStreams& streams)
{
    if (!options.compare.isEmpty())
        return runCompare(options, streams);
    QStringList skippedFolders;
    const ResultsFileList files = listResultsFiles(options.paths, &skippedFolders);
    const bool writesFiles = options.gif || options.pdf;
    // Once, not per folder: a tree of many folders would otherwise fill the screen.
    if (!skippedFolders.isEmpty())
        print(streams.errors, QStringLiteral("vizode-batch: вложенные папки не просматриваются (%1, например %2)\n")
                                  .arg(skippedFolders.size())
                                  .arg(QDir::toNativeSeparators(skippedFolders.front())));

    // The tables are opened first: a table that cannot be written stops the run before
    // any work is done.
    const CsvForm form = csvForm(options);
    OpenTable csv{options.csvFile, nullptr};
    if (!options.csvFile.isEmpty()) {
        const std::string head =
            "\xEF\xBB\xBF" + csvRow(std::vector<std::string>(std::begin(CsvHeadings), std::end(CsvHeadings)), form);
        csv.file = openTable(options.csvFile, head, options.force, streams.errors);
        if (!csv.file)
            return 1;
    }
    OpenTable table{options.tableFile, nullptr};
    if (!options.tableFile.isEmpty()) {
        table.file = openTable(options.tableFile, personTableHead(form), options.force, streams.errors);
        if (!table.file) {
            if (csv.file)
                csv.file->cancel();
            return 1;
        }
    }

    // The group: every file read adds its indices; the table's rows wait in a spill file
    // until the ranks are known, so that memory holds only the indices.
    report::GroupStatistics group;
    std::vector<bool> inGroup; // per table row: whether its file is in the group
    // Per table row: its length in the spill file. A quoted field may hold a line break
    // (a results file whose lines end in LF alone gives a subject line that holds them),
    // so a row is read back by its length, not up to the next line end.
    std::vector<std::uint32_t> spilledSizes;
    std::map<std::string, std::size_t> leftOutReasons;
    std::size_t leftOut = 0;
    QTemporaryFile spill;
    if (table.file && !spill.open()) {
        print(streams.errors, QStringLiteral("vizode-batch: нельзя создать временный файл для %1\n")
                                  .arg(QDir::toNativeSeparators(options.tableFile)));
        table.file->cancel();
        if (csv.file)
            csv.file->cancel();
        return 1;
    }
    bool spillFailed = false;
    if (!options.summaryFile.isEmpty() && !options.force && QFileInfo::exists(options.summaryFile)) {
        print(streams.errors, QStringLiteral("vizode-batch: файл %1 уже есть; заменить: --force\n")
                                  .arg(QDir::toNativeSeparators(options.summaryFile)));
        for (OpenTable* open : {&csv, &table})
            if (open->file)
                open->file->cancel();
        return 1;
    }

    QString outDir = options.outDir;
    if (writesFiles) {
        if (!QDir().mkpath(outDir)) {
            print(streams.errors, QStringLiteral("vizode-batch: нельзя создать папку %1\n")
                                      .arg(QDir::toNativeSeparators(outDir)));
            return 1;
        }
        if (!outDir.endsWith(u'/'))
            outDir += u'/';
    }

    // Two files of one FileStem would write the same outputs: the first in the order of
    // the files keeps the names, whatever the number of jobs.
    // Only the files whose names are taken are noted, by their place in the list.
    std::map<qsizetype, qsizetype> claimedBy;
    if (writesFiles) {
        std::map<QString, qsizetype> owners;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString stem = dialogs::safeFileStem(fileStemOf(files.at(i)));
            const auto [it, inserted] = owners.emplace(stem, i);
            if (!inserted)
                claimedBy.emplace(i, it->second);
        }
    }

    std::unique_ptr<ChartStage> stage;
    if (writesFiles)
        stage = std::make_unique<ChartStage>();
    const Job job{options, stage.get(), outDir};

    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    std::map<qsizetype, Outcome> done;
    std::atomic<qsizetype> next{0};
    // Workers stay at most this many files ahead of the one written last, so that the
    // results waiting for their turn (and the memory they hold) do not grow with the
    // number of files.
    const qsizetype aheadLimit = 4 * options.jobs + 16;
    qsizetype flushed = 0;
    const int threads = std::max(1, std::min<int>(options.jobs, static_cast<int>(std::max<qsizetype>(1, files.size()))));
    // Set once an interrupt has come: no worker starts another file; the files in flight
    // are finished, so that every output is either complete or was never begun.
    bool stopping = false;
    int running = threads;
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            gif::WorkArea gifWork; // this worker's own, kept from file to file
            for (qsizetype i = next++; i < files.size(); i = next++) {
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] { return i < flushed + aheadLimit || stopping; });
                    if (stopping)
                        break;
                }
                const auto claimed = claimedBy.find(i);
                Outcome outcome = processFile(job, files.at(i),
                                              claimed == claimedBy.end() ? QString() : files.at(claimed->second), gifWork);
                const std::lock_guard lock(mutex);
                done.emplace(i, std::move(outcome));
                ready.notify_one();
            }
            const std::lock_guard lock(mutex);
            --running;
            ready.notify_one();
        });
    }

    // The results in the order of the files, whenever they finish.
    int failed = 0;
    qsizetype handled = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgress = -1000;
    int warned = 0;
    int kept = 0;
    int chartsWithoutTasks = 0;
    const auto take = [&](Outcome& outcome) {
        ++handled;
        for (const QString& line : {outcome.warning, outcome.error}) {
            if (line.isEmpty())
                continue;
            if (streams.showProgress)
                print(streams.errors, QStringLiteral("\r\033[K"));
            print(streams.errors, line + u'\n');
        }
        failed += outcome.error.isEmpty() ? 0 : 1;
        warned += outcome.warning.isEmpty() ? 0 : 1;
        kept += outcome.kept;
        chartsWithoutTasks += outcome.chartsWithoutTasks;
        csv.write(outcome.csvRows);
        if (table.file && !outcome.tableRow.empty()) {
            spillFailed = spillFailed
                || spill.write(outcome.tableRow.data(), static_cast<qint64>(outcome.tableRow.size()))
                    != static_cast<qint64>(outcome.tableRow.size());
            inGroup.push_back(outcome.groupRow.has_value());
            spilledSizes.push_back(static_cast<std::uint32_t>(outcome.tableRow.size()));
        }
        if (outcome.groupRow) {
            group.add(*outcome.groupRow);
        } else if (!outcome.leftOutReason.empty()) {
            ++leftOut;
            ++leftOutReasons[outcome.leftOutReason];
        }
        if (streams.showProgress && (clock.elapsed() - lastProgress >= 200 || handled == files.size())) {
            lastProgress = clock.elapsed();
            const double seconds = std::max(0.001, clock.elapsed() / 1000.0);
            const double rate = double(handled) / seconds;
            print(streams.errors, QStringLiteral("\r\033[K%1 из %2 файлов, %3 файл/с, осталось %4")
                                      .arg(handled)
                                      .arg(files.size())
                                      .arg(rate, 0, 'f', 1)
                                      .arg(durationText(double(files.size() - handled) / rate)));
        }
    };
    bool interrupted = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
            // The signal handler cannot wake this wait, so it looks for an interrupt
            // every tenth of a second.
            while (done.count(i) == 0) {
                if (!stopping && interruptSignal() != 0) {
                    stopping = true;
                    room.notify_all();
                }
                if (stopping && running == 0)
                    break;
                ready.wait_for(lock, std::chrono::milliseconds(100));
            }
            if (done.count(i) == 0) {
                interrupted = true;
                break;
            }
            outcome = std::move(done.at(i));
            done.erase(i);
            flushed = i + 1;
        }
        room.notify_all();
        take(outcome);
    }
    for (std::thread& worker : workers)
        worker.join();
    if (streams.showProgress)
        print(streams.errors, QStringLiteral("\r\033[K"));

    if (interrupted) {
        // Files a worker finished beyond the first one never begun count as done too:
        // their outputs are there.
        for (auto& [index, outcome] : done)
            take(outcome);
        // The outputs of the files handled stay; a table of a part of the files would
        // pass for the whole one, so an earlier table stays instead.
        QString notWritten;
        for (OpenTable* open : {&csv, &table}) {
            if (!open->file)
                continue;
            open->file->cancel();
            notWritten += QStringLiteral(", таблица %1 не записана").arg(QDir::toNativeSeparators(open->name));
        }
        const int signal = interruptSignal();
        print(streams.errors, QStringLiteral("vizode-batch: прервано (%1): обработано файлов %2 из %3%4\n")
                                  .arg(signal == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT"))
                                  .arg(handled)
                                  .arg(files.size())
                                  .arg(notWritten));
        return 128 + signal;
    }
    group.finish();
    if (table.file) {
        // Each spilled row is read back by its length; it ends in CR LF.
        table.failed = table.failed || spillFailed || !spill.flush() || !spill.seek(0);
        std::size_t member = 0;
        for (std::size_t row = 0; row < inGroup.size(); ++row) {
            if (table.failed)
                break;
            const bool in = inGroup[row];
            QByteArray line = spill.read(static_cast<qint64>(spilledSizes[row]));
            if (line.size() != static_cast<qsizetype>(spilledSizes[row]) || !line.endsWith("\r\n")) {
                table.failed = true;
                break;
            }
            line.chop(2);
            // The last field, the warning, is empty or a text without a separator: the
            // ranks go in before it.
            const qsizetype last = line.lastIndexOf(form.separator);
            const std::optional<std::size_t> file = in ? std::optional<std::size_t>(member++) : std::nullopt;
            table.write(line.left(last).toStdString() + rankFields(group, file, form) + line.mid(last).toStdString()
                        + "\r\n");
        }
    }
    const bool csvSaved = csv.commit(streams.errors);
    const bool tableSaved = table.commit(streams.errors);
    bool summarySaved = true;
    if (!options.summaryFile.isEmpty()) {
        report::GroupReportContent content;
        content.statistics = &group;
        content.leftOut = leftOut;
        content.reasons = leftOutReasons;
        content.date = QDate::currentDate();
        try {
            if (!QDir().mkpath(QFileInfo(options.summaryFile).absolutePath()))
                throw errors::UserError(errors::cannotCreateFile(options.summaryFile.toStdString()));
            report::writeGroupPdf(content, options.summaryFile);
        } catch (...) {
            print(streams.errors, QStringLiteral("vizode-batch: %1\n").arg(failureMessage()));
            summarySaved = false;
        }
    }
    // The summary: the counts, then only what happened.
    QString summary = QStringLiteral("vizode-batch: файлов %1, готово %2, с ошибками %3")
                          .arg(files.size())
                          .arg(files.size() - failed)
                          .arg(failed);
    if (warned > 0)
        summary += QStringLiteral(", с предупреждениями %1").arg(warned);
    if (kept > 0)
        summary += QStringLiteral(", оставлено прежних файлов %1 (заменить: --force)").arg(kept);
    if (chartsWithoutTasks > 0)
        summary += QStringLiteral(", не записано рисунков графиков без заданий в файле %1").arg(chartsWithoutTasks);
    print(streams.errors, summary + QStringLiteral(" (%1 с)\n").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return failed > 0 || !csvSaved || !tableSaved || !summarySaved ? 1 : 0;
}

} // namespace vizode::batch
