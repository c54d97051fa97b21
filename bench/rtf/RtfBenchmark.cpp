// The RTF reader and writer, and the analysis area showing what they read.
//
// First a table: each document is read and shown in a process of its own, so that its
// peak memory is its own. A document is put into the real analysis area (AnalysisEdit,
// 1023 x 360 as in the window) the way the companion load does it; "read" is the time
// to build the document, "show" the time until the area has laid out the whole document
// and painted, "edit" the time to type one character into the middle of the first
// paragraph and repaint, all in processor time of the main thread. "peak" is the process's peak resident memory above what it held
// before the file's bytes existed, also as a multiple of the file's size.
//
// Then Google Benchmark: throughput of the reader and writer on an analysis document of
// about 2 MB of RTF: Cyrillic text in paragraphs of every alignment, with runs of several
// faces, sizes, styles and colours, and a few characters outside code page 1251.

#include "AnalysisDocument.h"
#include "AnalysisEdit.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

namespace {

constexpr qsizetype TargetRtfSize = 2 * 1024 * 1024;

std::unique_ptr<QTextDocument> analysisDocument()
{
    auto document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(16);
    document->setDefaultFont(font);
    return document;
}

// Appends one paragraph of mixed formatting; index varies the faces and attributes.
void appendParagraph(QTextCursor& cursor, int index)
{
    static const std::array<Qt::Alignment, 4> alignments = {Qt::AlignLeft, Qt::AlignHCenter,
                                                            Qt::AlignRight, Qt::AlignJustify};
    static const std::array<const char*, 3> families = {"Arial", "Times New Roman", ""};
    static const std::array<QColor, 3> colours = {QColor(), QColor(255, 0, 0), QColor(0, 0, 255)};

    QTextBlockFormat block;
    block.setAlignment(alignments[std::size_t(index % 4)]);
    if (index == 0)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block, QTextCharFormat());

    for (int run = 0; run < 8; ++run) {
        QTextCharFormat format;
        const int variant = index + run;
        if (*families[std::size_t(variant % 3)] != '\0')
            format.setFontFamilies(QStringList{QString::fromLatin1(families[std::size_t(variant % 3)])});
        if (variant % 4 == 1)
            format.setFontPointSize(10 + variant % 7);
        if (variant % 2 == 0)
            format.setFontWeight(QFont::Bold);
        if (variant % 5 == 0)
            format.setFontItalic(true);
        if (variant % 7 == 0)
            format.setFontUnderline(true);
        if (colours[std::size_t(variant % 3)].isValid())
            format.setForeground(colours[std::size_t(variant % 3)]);
        cursor.insertText(run % 4 == 3
                              ? QStringLiteral("Время реакции %1 мс → норма, {ok} \\ 😀 ").arg(variant)
                              : QStringLiteral("Переключение внимания в задании %1: "
                                               "результат выше среднего. ")
                                    .arg(run),
                          format);
    }
}

struct Sample {
    std::unique_ptr<QTextDocument> document;
    QByteArray rtf;
};

const Sample& sample()
{
    static const Sample built = [] {
        Sample result{analysisDocument(), {}};
        QTextCursor cursor(result.document.get());
        int index = 0;
        // Grow in steps, writing between them, until the RTF reaches the target size.
        while (result.rtf.size() < TargetRtfSize) {
            for (int step = 0; step < 500; ++step)
                appendParagraph(cursor, index++);
            result.rtf = vizode::rtf::RtfWriter().write(result.document.get());
        }
        return result;
    }();
    return built;
}

// --- documents for the table --------------------------------------------------------

QByteArray repeated(const QByteArray& piece, qsizetype count, const QByteArray& prefix = "{\\rtf1 ")
{
    QByteArray data = prefix;
    data.reserve(prefix.size() + piece.size() * count + 2);
    for (qsizetype index = 0; index < count; ++index)
        data += piece;
    return data + '}';
}

// One paragraph of runs that alternate between bold and italic.
QByteArray alternatingRuns(int runs)
{
    return repeated("{\\b ab}{\\i cd}", runs / 2);
}

// Runs that each change the font size, cycling through every size RTF allows.
QByteArray sizedRuns(int runs)
{
    QByteArray data("{\\rtf1 ");
    for (int index = 0; index < runs; ++index)
        data += "\\fs" + QByteArray::number(2 + index % 3275) + " x";
    return data + '}';
}

// Groups of hidden text, each with a text of its own, up to size bytes.
QByteArray hiddenGroups(qsizetype size)
{
    QByteArray data("{\\rtf1 ");
    data.reserve(size + 16);
    for (int index = 0; data.size() < size; ++index)
        data += "{\\v " + QByteArray::number(index) + '}';
    return data + '}';
}

// Runs each in a colour of its own.
QByteArray colouredRuns(int runs)
{
    QByteArray data("{\\rtf1{\\colortbl ;");
    for (int index = 0; index < runs; ++index)
        data += "\\red" + QByteArray::number(index & 0xFF) + "\\green" + QByteArray::number((index >> 8) & 0xFF)
            + "\\blue" + QByteArray::number(index >> 16) + ';';
    data += '}';
    for (int index = 0; index < runs; ++index)
        data += "\\cf" + QByteArray::number(index + 1) + " x";
    return data + '}';
}

struct TableDocument {
    const char* name;
    std::function<QByteArray()> make;
};

const std::vector<TableDocument>& tableDocuments()
{
    static const std::vector<TableDocument> documents = {
        {"mixed analysis 3.5 MB", [] { return sample().rtf; }},
        {"1 paragraph, 20 000 runs", [] { return alternatingRuns(20000); }},
        {"1 paragraph, 40 000 runs", [] { return alternatingRuns(40000); }},
        {"1 paragraph, 200 000 runs", [] { return alternatingRuns(200000); }},
        {"100 000 runs of sizes", [] { return sizedRuns(100000); }},
        {"100 000 letters at 1638 pt", [] { return repeated("x ", 50000, "{\\rtf1\\fs3276 "); }},
        {"100 000 runs of colours", [] { return colouredRuns(100000); }},
        {"one word of 1 MB", [] { return repeated("abcdefghij", 100000); }},
        {"plain text, one word of 1 MB", [] { return QByteArray("abcdefghij").repeated(100000); }},
        {"plain text, 2 MB of line breaks", [] { return QByteArray(2 * 1024 * 1024, '\n'); }},
        {"400 000 line breaks", [] { return repeated("a\\line ", 400000); }},
        {"one paragraph of 2 MB of words", [] { return repeated("word ", 400000); }},
        {"200 000 paragraphs", [] { return repeated("ab\\par ", 200000); }},
        {"100 000 paragraphs of 1 letter", [] { return repeated("a\\par ", 100000); }},
        {"100 000 paragraphs of 20 letters", [] { return repeated("abcdefghij abcdefghi\\par ", 100000); }},
        {"50 000 paragraphs, 2 runs each", [] { return repeated("{\\b ab}{\\i cd}\\par ", 50000); }},
        {"100 000 paragraphs, 2 alignments", [] { return repeated("\\qc a\\par\\ql a\\par ", 50000); }},
        {"100 000 paragraphs with a \\line", [] { return repeated("a\\line b\\par ", 100000); }},
        {"plain text, 100 000 lines of 20", [] { return QByteArray("abcdefghij abcdefghi\n").repeated(100000); }},
        {"hidden-text groups 2 MB", [] { return hiddenGroups(2 * 1024 * 1024); }},
        {"hidden-text groups 63 MB", [] { return hiddenGroups(63 * 1024 * 1024); }},
    };
    return documents;
}

qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

void resetPeakMemory()
{
    // Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current one.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The main thread's processor time in milliseconds: the time the window is frozen for,
// less what other programs on a busy machine take from it.
qint64 cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void settle(vizode::analysis::AnalysisEdit& area)
{
    QApplication::processEvents();
    area.document()->documentLayout()->documentSize();
    area.viewport()->repaint();
    QApplication::processEvents();
}

// Reads and shows one document of the table; prints one tab-separated line.
int measureOne(std::string_view name)
{
    const auto& documents = tableDocuments();
    const auto found = std::find_if(documents.begin(), documents.end(),
                                    [&](const TableDocument& document) { return name == document.name; });
    if (found == documents.end())
        return 2;

    vizode::analysis::AnalysisEdit area;
    area.resize(1023, 360);
    area.show();
    settle(area);
    resetPeakMemory();
    const qint64 baseline = statusKilobytes("VmRSS");

    qsizetype fileSize = 0;
    qint64 start = 0;
    qint64 readMs = 0;
    {
        const QByteArray bytes = found->make();
        fileSize = bytes.size();
        start = cpuMilliseconds();
        vizode::analysis::setAnalysisContent(area.document(), bytes);
        readMs = cpuMilliseconds() - start;
    }
    start = cpuMilliseconds();
    settle(area);
    const qint64 showMs = cpuMilliseconds() - start;

    QTextCursor cursor(area.document());
    cursor.setPosition(area.document()->begin().length() / 2);
    area.setTextCursor(cursor);
    start = cpuMilliseconds();
    area.textCursor().insertText(QStringLiteral("x"));
    settle(area);
    const qint64 editMs = cpuMilliseconds() - start;

    const qint64 peak = statusKilobytes("VmHWM") - baseline;
    int longestBlockFragments = 0;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next()) {
        int fragments = 0;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            ++fragments;
        longestBlockFragments = std::max(longestBlockFragments, fragments);
    }
    std::printf("%.2f\t%lld\t%lld\t%lld\t%.1f\t%.1f\t%d\t%d\n", fileSize / 1048576.0, qlonglong(readMs),
                qlonglong(showMs), qlonglong(editMs), peak / 1024.0, peak * 1024.0 / double(fileSize),
                area.document()->blockCount(), longestBlockFragments);
    return 0;
}

void printTable(const char* program)
{
    std::printf("%-34s %8s %8s %8s %8s %9s %7s %9s %10s\n", "document", "MB", "read ms", "show ms",
                "edit ms", "peak MB", "x size", "blocks", "fragments");
    for (const TableDocument& document : tableDocuments()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("--document=") + QString::fromUtf8(document.name)});
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
            std::printf("%-34s over 120 s\n", document.name);
            continue;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\t');
        if (child.exitCode() != 0 || fields.size() != 8) {
            std::printf("%-34s failed\n", document.name);
            continue;
        }
        std::printf("%-34s %8s %8s %8s %8s %9s %7s %9s %10s\n", document.name, fields[0].constData(),
                    fields[1].constData(), fields[2].constData(), fields[3].constData(), fields[4].constData(),
                    fields[5].constData(), fields[6].constData(), fields[7].constData());
        std::fflush(stdout);
    }
}

void BM_RtfRead(benchmark::State& state)
{
    const QByteArray& rtf = sample().rtf;
    for (auto _ : state) {
        auto document = analysisDocument();
        const bool read = vizode::rtf::RtfReader().read(rtf, document.get());
        benchmark::DoNotOptimize(read);
        if (!read)
            state.SkipWithError("the sample was not read as RTF");
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

void BM_RtfWrite(benchmark::State& state)
{
    const QTextDocument* document = sample().document.get();
    qsizetype written = 0;
    for (auto _ : state) {
        const QByteArray rtf = vizode::rtf::RtfWriter().write(document);
        written = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["rtf_bytes"] = double(written);
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The area is a widget, but no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    constexpr std::string_view DocumentOption = "--document=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(DocumentOption))
        return measureOne(std::string_view(argv[1]).substr(DocumentOption.size()));
    bool table = true;
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]).starts_with("--benchmark_filter"))
            table = false;
    }
    if (table)
        printTable(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
