// Speed and memory of vizode-batch over generated results files: a timed driver (each
// run is minutes of real files, not a micro-benchmark). It writes N random valid results
// files into a temporary folder and runs the batch in this process:
//   1. CSV only over the files, and the table of one row per person (--table) only,
//      files per second;
//   2. pictures and reports with --jobs 1 and --jobs 2, files per second and the ratio;
//   3. resident memory after a run of M files and after one of 10 M (CSV only, and the
//      full run when --full-memory is given), the ratio printed.
//   4. with --group-memory, the growth of peak resident memory per file between groups of
//      20 000 and 100 000 files, for --summary with --table and for --csv alone.
// Usage: batch_bench [--csv-files N] [--full-files N] [--memory-files M] [--full-memory]
//                    [--plain-heap] [--group-pdf FILE] [--group-memory]
// The CSV figures include --summary with --table (files per second); --group-pdf keeps
// the group report of M generated files.
// Page faults per file are printed for the full runs; --plain-heap leaves the C library's
// heap settings as they are, to compare with the settings vizode-batch makes.
// --fresh-runs K: instead of all the above, K rounds of the full run (GIF + PDF of
// --full-files files, --jobs 1 and 2) each in a fresh process as a user starts the tool,
// with the heap as vizode-batch sets it and with the library's defaults in turn; time and
// page faults per file of every run, then the medians.

#include "BatchPlatform.h"
#include "BatchRun.h"
#include "ChartDesign.h"

#include <QApplication>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

// Code page 1251 bytes of a few Cyrillic words: "Испытуемый", "Задание".
const std::string Subject = "\xC8\xF1\xEF\xFB\xF2\xF3\xE5\xEC\xFB\xE9";
const std::string Task = "\xC7\xE0\xE4\xE0\xED\xE8\xE5";

// One random valid results file: three tasks, one to three attempts of 20 to 60
// responses, some wrong.
std::string resultsFile(int index, std::mt19937& random)
{
    std::uniform_int_distribution<int> time(600, 4000);
    std::uniform_int_distribution<int> count(20, 60);
    std::uniform_int_distribution<int> attempts(1, 3);
    std::uniform_int_distribution<int> wrong(0, 19);
    std::string file = Subject + " " + std::to_string(index) + " 15.12.2026 10:42\r\n" + std::to_string(100000 + index)
        + "\r\ngenerated\r\n3\r\n";
    for (int t = 1; t <= 3; ++t) {
        file += Task + " " + std::to_string(t) + ": T=" + std::to_string(t * 40) + "\r\n";
        int counts[3] = {0, 0, 0};
        const int n = attempts(random);
        for (int a = 0; a < n; ++a)
            counts[a] = count(random);
        file += std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " + std::to_string(counts[2]) + "\r\n";
        for (int a = 0; a < 3; ++a)
            for (int i = 1; i <= counts[a]; ++i)
                file += std::to_string(time(random)) + " " + std::to_string(i) + " " + (wrong(random) == 0 ? "1" : "0")
                    + "\r\n";
    }
    return file;
}

void generate(const QString& folder, int files)
{
    QDir().mkpath(folder);
    std::mt19937 random(20261216);
    for (int i = 0; i < files; ++i) {
        std::ofstream out(QFile::encodeName(folder + QStringLiteral("/r%1.txt").arg(i, 6, 10, QLatin1Char('0'))).toStdString(),
                          std::ios::binary);
        out << resultsFile(i, random);
    }
}

// Resident memory now, in KiB.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Peak resident memory of this process so far, in KiB.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Clears the peak, so that the next peak is the next run's.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Page faults of this process so far.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

long lastRunFaults = 0;

// Files per second of one run; lastRunFaults holds its page faults.
double run(const QString& input, int files, const QString& out, const QString& csv, bool pictures, int jobs,
           const QString& table = QString(), const QString& summary = QString())
{
    QDir(out).removeRecursively();
    if (!csv.isEmpty())
        QFile::remove(csv);
    if (!table.isEmpty())
        QFile::remove(table);
    if (!summary.isEmpty())
        QFile::remove(summary);
    vizode::batch::BatchOptions options;
    options.paths = {input};
    options.outDir = out;
    options.gif = options.pdf = pictures;
    options.csvFile = csv;
    options.tableFile = table;
    options.summaryFile = summary;
    options.jobs = jobs;
    options.force = true;
    std::FILE* sink = std::fopen("/dev/null", "w");
    vizode::batch::BatchStreams streams;
    streams.errors = sink;
    QElapsedTimer clock;
    const long faultsBefore = pageFaults();
    clock.start();
    const int status = vizode::batch::runBatch(options, streams);
    const double seconds = clock.nsecsElapsed() / 1e9;
    lastRunFaults = pageFaults() - faultsBefore;
    std::fclose(sink);
    if (status != 0)
        std::printf("  (run failed with status %d)\n", status);
    return files / seconds;
}

int option(const QStringList& arguments, const QString& name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The full runs of --fresh-runs, each in a child process of this program started with
// --one-full-run: the child prints milliseconds and page faults per file of its one run.
int freshRuns(const QStringList& arguments, int rounds, int files)
{
    QTemporaryDir work;
    const QString input = work.filePath(QStringLiteral("files"));
    generate(input, files);
    std::printf("full runs (GIF + PDF) of %d files, each in a fresh process, %d rounds, %d cores\n", files, rounds,
                QThread::idealThreadCount());
    struct Figures {
        std::vector<double> milliseconds, faults;
    };
    Figures figures[2][2]; // [plain heap][jobs - 1]
    for (int round = 0; round < rounds; ++round)
        for (const int jobs : {1, 2})
            for (const bool plain : {false, true}) {
                QStringList childArguments = {QStringLiteral("--one-full-run"), input, QStringLiteral("--jobs"),
                                              QString::number(jobs), QStringLiteral("--full-files"),
                                              QString::number(files)};
                if (plain)
                    childArguments << QStringLiteral("--plain-heap");
                QProcess child;
                child.start(arguments.front(), childArguments);
                if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                    std::printf("  the run failed: %s\n", child.readAllStandardError().constData());
                    return 1;
                }
                double milliseconds = 0;
                double faults = 0;
                if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &milliseconds, &faults) != 2)
                    return 1;
                std::printf("  --jobs %d, %-28s %6.2f ms/file, %6.1f page faults/file\n", jobs,
                            plain ? "the library's default heap:" : "heap as vizode-batch sets it:", milliseconds,
                            faults);
                figures[plain][jobs - 1].milliseconds.push_back(milliseconds);
                figures[plain][jobs - 1].faults.push_back(faults);
            }
    for (const int jobs : {1, 2})
        for (const bool plain : {false, true})
            std::printf("median, --jobs %d, %-28s %6.2f ms/file, %6.1f page faults/file\n", jobs,
                        plain ? "the library's default heap:" : "heap as vizode-batch sets it:",
                        median(figures[plain][jobs - 1].milliseconds), median(figures[plain][jobs - 1].faults));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vizode::chart::substituteMissingFonts();
    const QStringList arguments = QApplication::arguments();
    const int csvFiles = option(arguments, QStringLiteral("--csv-files"), 4000);
    const int fullFiles = option(arguments, QStringLiteral("--full-files"), 120);
    const int memoryFiles = option(arguments, QStringLiteral("--memory-files"), 1000);
    const bool fullMemory = arguments.contains(QStringLiteral("--full-memory"));
    // The heap as vizode-batch sets it, unless the library's defaults are asked for.
    const bool plainHeap = arguments.contains(QStringLiteral("--plain-heap"));
    if (!plainHeap)
        vizode::batch::keepFreedMemory();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--one-full-run")); at >= 0 && at + 1 < arguments.size()) {
        QTemporaryDir work;
        const double rate = run(arguments[at + 1], fullFiles, work.filePath(QStringLiteral("out")), QString(), true,
                                option(arguments, QStringLiteral("--jobs"), 1));
        std::printf("%.3f %.1f\n", 1000.0 / rate, double(lastRunFaults) / fullFiles);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--fresh-runs")))
        return freshRuns(arguments, option(arguments, QStringLiteral("--fresh-runs"), 5), fullFiles);
    std::printf("heap: %s\n", plainHeap ? "the C library's defaults (--plain-heap)" : "as vizode-batch sets it");

    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("t.csv"));
    const QString out = work.filePath(QStringLiteral("out"));

    const QString many = work.filePath(QStringLiteral("many"));
    generate(many, csvFiles);
    const double csvRate = run(many, csvFiles, out, csv, false, 2);
    std::printf("CSV only, %d files, --jobs 2: %.0f files/s (target at least 2000)\n", csvFiles, csvRate);
    const double tableRate = run(many, csvFiles, out, QString(), false, 2, work.filePath(QStringLiteral("p.csv")));
    std::printf("--table only, %d files, --jobs 2: %.0f files/s (target at least 2000)\n", csvFiles, tableRate);
    const double groupRate = run(many, csvFiles, out, QString(), false, 2, work.filePath(QStringLiteral("p.csv")),
                                 work.filePath(QStringLiteral("g.pdf")));
    std::printf("--summary with --table, %d files, --jobs 2: %.0f files/s (target at least 1500)\n", csvFiles,
                groupRate);
    // The group of --memory-files files, its report kept where --group-pdf says.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--group-pdf")); at >= 0 && at + 1 < arguments.size()) {
        const QString group = work.filePath(QStringLiteral("group"));
        generate(group, memoryFiles);
        run(group, memoryFiles, out, QString(), false, 2, work.filePath(QStringLiteral("p.csv")), arguments[at + 1]);
        std::printf("group report of %d files: %s\n", memoryFiles, qPrintable(arguments[at + 1]));
        QDir(group).removeRecursively();
    }

    if (arguments.contains(QStringLiteral("--group-memory"))) {
        // Each run's peak from a cleared peak, the freed memory of the run before given
        // back: the difference between the two groups is what the run keeps per file.
        const QString smallGroup = work.filePath(QStringLiteral("g-small"));
        const QString largeGroup = work.filePath(QStringLiteral("g-large"));
        generate(smallGroup, 20000);
        generate(largeGroup, 100000);
        const auto peakOf = [&](const QString& group, int files, bool summary) {
            malloc_trim(0);
            resetPeak();
            const double rate = summary ? run(group, files, out, QString(), false, 2, work.filePath(QStringLiteral("p.csv")),
                                              work.filePath(QStringLiteral("g.pdf")))
                                        : run(group, files, out, csv, false, 2);
            return std::pair<long, double>(peakResidentKiB(), rate);
        };
        for (const bool summary : {true, false}) {
            peakOf(smallGroup, 20000, summary); // what is made once is there before measuring
            const auto [smallPeak, smallRate] = peakOf(smallGroup, 20000, summary);
            const auto [largePeak, largeRate] = peakOf(largeGroup, 100000, summary);
            std::printf("%s: peak resident %ld KiB for 20 000 files, %ld KiB for 100 000, %.0f bytes per file "
                        "(target at most 200 for --summary --table); %.0f and %.0f files/s\n",
                        summary ? "--summary with --table" : "--csv alone", smallPeak, largePeak,
                        double(largePeak - smallPeak) * 1024.0 / 80000.0, smallRate, largeRate);
        }
        QDir(smallGroup).removeRecursively();
        QDir(largeGroup).removeRecursively();
    }

    const QString few = work.filePath(QStringLiteral("few"));
    generate(few, fullFiles);
    const double one = run(few, fullFiles, out, QString(), true, 1);
    const long oneFaults = lastRunFaults;
    const double two = run(few, fullFiles, out, QString(), true, 2);
    const long twoFaults = lastRunFaults;
    std::printf("GIF + PDF, %d files: --jobs 1 %.1f files/s, --jobs 2 %.1f files/s (target at least 30), ratio %.2f "
                "(target at least 1.8)\n",
                fullFiles, one, two, two / one);
    std::printf("  page faults per file: --jobs 1 %.0f, --jobs 2 %.0f\n", double(oneFaults) / fullFiles,
                double(twoFaults) / fullFiles);

    // Memory: one small run first, so that what is made once (fonts, caches) is there.
    const auto memory = [&](bool pictures, int files) {
        const QString small = work.filePath(QStringLiteral("m-small"));
        const QString large = work.filePath(QStringLiteral("m-large"));
        generate(small, files);
        generate(large, files * 10);
        run(small, files, out, csv, pictures, 2);
        run(small, files, out, csv, pictures, 2);
        const long after = residentKiB();
        malloc_trim(0);
        const long afterTrimmed = residentKiB();
        run(large, files * 10, out, csv, pictures, 2);
        const long afterLarge = residentKiB();
        malloc_trim(0);
        const long afterLargeTrimmed = residentKiB();
        std::printf("%s: resident %ld KiB after %d files, %ld KiB after %d files, ratio %.3f (target within 1.2)\n",
                    pictures ? "GIF + PDF + CSV" : "CSV only", after, files, afterLarge, files * 10,
                    double(afterLarge) / double(after));
        // Freed memory that the allocator keeps (the peak of the folder listing, which
        // holds every name at once) given back: what stays is what the run still holds.
        std::printf("  the same with freed memory returned (malloc_trim): %ld KiB, %ld KiB, ratio %.3f\n",
                    afterTrimmed, afterLargeTrimmed, double(afterLargeTrimmed) / double(afterTrimmed));
        QDir(small).removeRecursively();
        QDir(large).removeRecursively();
    };
    memory(false, memoryFiles);
    if (fullMemory)
        memory(true, memoryFiles);
    else
        memory(true, std::max(1, fullFiles / 4));
    return 0;
}
