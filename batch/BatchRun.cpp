#include "BatchRun.h"

#include "AnalysisDocument.h"
#include "BatchPictures.h"
#include "ChartExport.h"
#include "FileNames.h"
#include "Figures.h"
#include "Report.h"
#include "ResultsReader.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vizode::batch {

namespace {

// The window's rule for shown messages: a full stop after a last character that sorts
// after ".".
QString displayed(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

const char* const CsvHeadings[] = {"Файл", "Испытуемый", "Основа имени", "Задание", "Попытка", "Ответов",
                                   "Ошибок", "Сумма, мс", "Среднее, мс", "Медиана, мс", "Ст. откл., мс",
                                   "V, %", "Мин., мс", "Макс., мс"};

std::string optionalText(const std::optional<double>& value)
{
    return value ? report::formatNumber(*value, 2) : std::string();
}

void appendCsvRow(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

void appendFigureRows(std::string& out, const std::string& file, const report::Examination& examination)
{
    const auto row = [&](int task, const std::string& attempt, const report::Figures& f) {
        appendCsvRow(out, {file, examination.subjectLine, examination.fileStem, std::to_string(task), attempt,
                           std::to_string(f.responses), std::to_string(f.wrongResponses),
                           std::to_string(f.totalTime), report::formatNumber(f.mean, 2),
                           report::formatNumber(f.median, 1), optionalText(f.standardDeviation),
                           optionalText(f.coefficientOfVariation), std::to_string(f.fastest),
                           std::to_string(f.slowest)});
    };
    for (const report::TaskFigures& task : report::examinationFigures(examination)) {
        for (const report::AttemptFigures& attempt : task.attempts)
            row(task.task, std::to_string(attempt.attempt), attempt.figures);
        if (task.overall)
            row(task.task, "все", *task.overall);
    }
}

// Stops the reader once lines 1 and 2 are known.
struct StemKnown {};
class StemSink final : public results::ResultsSink {
public:
    std::string fileStem;
    void subjectRead(const std::string&, const std::string& stem) override
    {
        fileStem = results::decodeCp1251(stem);
        throw StemKnown{};
    }
    void taskStarted(int) override {}
    void taskTitleRead(int, const std::string&) override {}
    void attemptFound(int, int) override {}
    void responseRead(int, int, int, const results::ResponseRecord&) override {}
};

// The FileStem of a results file; empty when it cannot be read (reading it again later
// reports why).
QString fileStemOf(const QString& path)
{
    StemSink sink;
    try {
        results::readResultsFile(QFile::encodeName(path).toStdString(), sink);
    } catch (const StemKnown&) {
        return QString::fromStdString(sink.fileStem);
    } catch (const std::exception&) {
    }
    return QString::fromStdString(sink.fileStem);
}

// What one file gave: its CSV rows, or the line that says why it failed.
struct Outcome {
    std::string csvRows;
    QString error; // empty: success
};

class FileFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
        throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(name).toStdString());
    const QByteArray bytes = analysis::readAnalysisBytes(file);
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(analysis::analysisDefaultFont());
    analysis::setAnalysisContent(document.get(), bytes);
    return document;
}

Outcome processFile(const Job& job, const QString& path, const QString& claimedBy, gif::WorkArea& gifWork)
{
    Outcome outcome;
    try {
        const report::Examination examination = report::readExamination(QFile::encodeName(path).toStdString());
        if (!job.options.csvFile.isEmpty())
            appendFigureRows(outcome.csvRows, QDir::toNativeSeparators(path).toStdString(), examination);
        if (!job.options.gif && !job.options.pdf)
            return outcome;

        if (!claimedBy.isEmpty())
            throw FileFailed(QStringLiteral("имена выходных файлов совпадают с файлом %1 (та же вторая строка)")
                                 .arg(QDir::toNativeSeparators(claimedBy))
                                 .toStdString());
        const QString stem = dialogs::safeFileStem(QString::fromStdString(examination.fileStem));
        const QString gif12 = job.outDir + stem + exporting::exportNameSuffix(exporting::ChartPicture::Charts12);
        const QString gif3 = job.outDir + stem + exporting::exportNameSuffix(exporting::ChartPicture::Chart3);
        const QString pdf = job.outDir + stem + QStringLiteral(" Vizode.pdf");
        QStringList targets;
        if (job.options.gif)
            targets << gif12 << gif3;
        if (job.options.pdf)
            targets << pdf;
        if (!job.options.force) {
            for (const QString& target : targets)
                if (QFileInfo::exists(target))
                    throw FileFailed(QStringLiteral("файл %1 уже есть; заменить: --force")
                                         .arg(QDir::toNativeSeparators(target))
                                         .toStdString());
        }

        const std::array<chart::ChartContent, 3> charts = chartContents(examination, *job.stage);
        if (job.options.gif) {
            exporting::writeGifFile(charts12Picture(charts, examination, *job.stage), gif12, &gifWork);
            exporting::writeGifFile(chart3Picture(charts, examination, *job.stage), gif3, &gifWork);
        }
        if (job.options.pdf) {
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
    } catch (const std::exception& error) {
        outcome.csvRows.clear();
        outcome.error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + displayed(QString::fromUtf8(error.what()));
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

} // namespace

std::string csvField(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos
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
        "  --jobs N       сколько файлов обрабатывать одновременно (по умолчанию: число ядер)\n"
        "  --force        заменять существующие файлы\n"
        "  -h, --help     эта справка\n"
        "\n"
        "Код выхода: 0 — все файлы обработаны, 1 — были ошибки, 2 — неверный вызов.\n");
}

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
        } else if (name == QStringLiteral("--gif") && !value) {
            gifAsked = true;
        } else if (name == QStringLiteral("--pdf") && !value) {
            pdfAsked = true;
        } else if (name == QStringLiteral("--force") && !value) {
            options.force = true;
        } else if (name == QStringLiteral("--out") || name == QStringLiteral("--csv")) {
            const std::optional<QString> v = takeValue();
            if (!v || v->isEmpty())
                return fail(QStringLiteral("параметру %1 нужно значение").arg(name));
            (name == QStringLiteral("--out") ? options.outDir : options.csvFile) = *v;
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
    if (options.help) {
        parsed.options = options;
        return parsed;
    }
    if (options.paths.isEmpty())
        return fail(QStringLiteral("не указан ни один файл или папка"));
    // --gif and --pdf choose; with neither, both, unless only the table was asked for.
    if (gifAsked || pdfAsked) {
        options.gif = gifAsked;
        options.pdf = pdfAsked;
    } else if (!options.csvFile.isEmpty()) {
        options.gif = options.pdf = false;
    }
    parsed.options = options;
    return parsed;
}

QStringList collectResultsFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        // Names only, one at a time: a listing of thousands of entries would hold every
        // entry's details at once.
        const QDir dir(path);
        QStringList wanted;
        QDirIterator entries(path, QDir::Files | QDir::Hidden);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
                wanted << name;
        }
        // Byte order of the names: the same on every machine and locale.
        std::sort(wanted.begin(), wanted.end());
        for (const QString& name : wanted)
            files << dir.filePath(name);
    }
    return files;
}

int runBatch(const BatchOptions& options, const BatchStreams& streams)
{
    const QStringList files = collectResultsFiles(options.paths);
    const bool writesFiles = options.gif || options.pdf;

    // The table is opened first: a table that cannot be written stops the run before
    // any work is done.
    std::unique_ptr<QSaveFile> csv;
    if (!options.csvFile.isEmpty()) {
        if (!options.force && QFileInfo::exists(options.csvFile)) {
            print(streams.errors, QStringLiteral("vizode-batch: файл %1 уже есть; заменить: --force\n")
                                      .arg(QDir::toNativeSeparators(options.csvFile)));
            return 1;
        }
        csv = std::make_unique<QSaveFile>(options.csvFile);
        if (!csv->open(QIODevice::WriteOnly)) {
            print(streams.errors, QStringLiteral("vizode-batch: %1\n")
                                      .arg(displayed(QStringLiteral("Cannot create file %1").arg(options.csvFile))));
            return 1;
        }
        std::string head = "\xEF\xBB\xBF";
        appendCsvRow(head, std::vector<std::string>(std::begin(CsvHeadings), std::end(CsvHeadings)));
        csv->write(head.data(), static_cast<qint64>(head.size()));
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
    std::vector<QString> claimedBy(static_cast<std::size_t>(files.size()));
    if (writesFiles) {
        std::map<QString, QString> owners;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString stem = dialogs::safeFileStem(fileStemOf(files[i]));
            const auto [it, inserted] = owners.emplace(stem, files[i]);
            if (!inserted)
                claimedBy[static_cast<std::size_t>(i)] = it->second;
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
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            gif::WorkArea gifWork; // this worker's own, kept from file to file
            for (qsizetype i = next++; i < files.size(); i = next++) {
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] { return i < flushed + aheadLimit; });
                }
                Outcome outcome = processFile(job, files[i], claimedBy[static_cast<std::size_t>(i)], gifWork);
                const std::lock_guard lock(mutex);
                done.emplace(i, std::move(outcome));
                ready.notify_one();
            }
        });
    }

    // The results in the order of the files, whenever they finish.
    int failed = 0;
    bool csvFailed = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgress = -1000;
    for (qsizetype i = 0; i < files.size(); ++i) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return done.count(i) != 0; });
            outcome = std::move(done.at(i));
            done.erase(i);
            flushed = i + 1;
        }
        room.notify_all();
        if (!outcome.error.isEmpty()) {
            ++failed;
            if (streams.showProgress)
                print(streams.errors, QStringLiteral("\r\033[K"));
            print(streams.errors, outcome.error + u'\n');
        }
        if (csv && !outcome.csvRows.empty()
            && csv->write(outcome.csvRows.data(), static_cast<qint64>(outcome.csvRows.size()))
                != static_cast<qint64>(outcome.csvRows.size()))
            csvFailed = true;
        if (streams.showProgress && (clock.elapsed() - lastProgress >= 200 || i + 1 == files.size())) {
            lastProgress = clock.elapsed();
            const double seconds = std::max(0.001, clock.elapsed() / 1000.0);
            const double rate = double(i + 1) / seconds;
            print(streams.errors, QStringLiteral("\r\033[K%1 из %2 файлов, %3 файл/с, осталось %4")
                                      .arg(i + 1)
                                      .arg(files.size())
                                      .arg(rate, 0, 'f', 1)
                                      .arg(durationText(double(files.size() - i - 1) / rate)));
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (streams.showProgress)
        print(streams.errors, QStringLiteral("\r\033[K"));

    if (csv) {
        if (csvFailed || !csv->commit()) {
            csv->cancelWriting();
            print(streams.errors, QStringLiteral("vizode-batch: %1: Failed to Save Stream.\n")
                                      .arg(QDir::toNativeSeparators(options.csvFile)));
            csvFailed = true;
        }
    }
    print(streams.errors, QStringLiteral("vizode-batch: файлов %1, готово %2, с ошибками %3 (%4 с)\n")
                              .arg(files.size())
                              .arg(files.size() - failed)
                              .arg(failed)
                              .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return failed > 0 || csvFailed ? 1 : 0;
}

} // namespace vizode::batch
