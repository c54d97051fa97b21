// Throughput of the RTF reader and writer on an analysis document of about 2 MB of
// RTF: Cyrillic text in paragraphs of every alignment, with runs of several faces,
// sizes, styles and colours, and a few characters outside code page 1251.

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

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
    // QTextDocument needs a QGuiApplication for its fonts; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
