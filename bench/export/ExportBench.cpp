// One Save > Chart [1-2] of a loaded sample (the 1023 x 369 picture), step by step:
//   Capture      the screen copy of the rectangle
//   ToBitmap     the captured picture into the GIF path's bitmap
//   Rows24       the bitmap read as bottom-up 24-bit rows
//   Quantise     the frequency-histogram reduction to 256 colours
//   Lzw          the LZW coding of the palette indices
//   Write        laying out the GIF and writing it through a temporary file
//   Whole        all of the above in one go, as the command runs them after its dialog
// The dialog and the short wait that lets the screen repaint after it are not counted.
// Runs on the display it is given (DISPLAY), else on the offscreen platform.

#include "ChartDesign.h"
#include "ChartExport.h"
#include "GifImage.h"
#include "ImageToBitmap.h"
#include "KLan.h"
#include "Lzw.h"
#include "Quantiser.h"
#include "ScreenCapture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vizode;

namespace {

// Answers the Data command's dialog with the sample; everything else is cancelled.
class SampleDialogs : public dialogs::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const dialogs::FileDialogSettings&) override
    {
        return QStringLiteral(VIZODE_SAMPLES_DIR "/subject-1061.txt");
    }
    std::optional<QString> saveFile(QWidget*, const dialogs::FileDialogSettings&) override { return std::nullopt; }
    std::optional<dialogs::FontChoice> chooseFont(QWidget*, const dialogs::FontChoice&) override
    {
        return std::nullopt;
    }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
};

// The main window with the sample loaded and on the screen.
struct Window {
    SampleDialogs dialogs;
    app::TForm1 form{&dialogs};
    QTemporaryDir folder;

    Window()
    {
        form.runCommand([this] { form.mmOpenClick(); });
        form.move(20, 20);
        form.show();
        exporting::settleScreen();
    }
    QRect rect() const { return exporting::charts12CaptureRect(*form.centralWidget()); }
    QImage capture() { return exporting::CaptureScreenRect(rect().left(), rect().top(), rect().right() + 1,
                                                           rect().bottom() + 1, &form); }
};

Window* window = nullptr;

gif::BitmapInfoHeader headerFor(int width, int height, int bits)
{
    gif::BitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = uint16_t(bits);
    header.biSizeImage = uint32_t(gif::RowStride(width, bits) * std::size_t(height));
    return header;
}

void BM_Capture(benchmark::State& state)
{
    for (auto _ : state) {
        QImage picture = window->capture();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

void BM_ToBitmap(benchmark::State& state)
{
    const QImage picture = window->capture();
    for (auto _ : state) {
        gif::TBitmap bitmap = exporting::bitmapFromImage(picture);
        benchmark::DoNotOptimize(bitmap.scanLine(0));
    }
}
BENCHMARK(BM_ToBitmap)->Unit(benchmark::kMillisecond);

void BM_Rows24(benchmark::State& state)
{
    const gif::TBitmap bitmap = exporting::bitmapFromImage(window->capture());
    std::vector<uint8_t> rows(gif::RowStride(bitmap.Width(), 24) * std::size_t(bitmap.Height()));
    for (auto _ : state) {
        bitmap.readRows24(rows.data());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Rows24)->Unit(benchmark::kMillisecond);

void BM_Quantise(benchmark::State& state)
{
    const gif::TBitmap bitmap = exporting::bitmapFromImage(window->capture());
    const gif::BitmapInfoHeader header = headerFor(bitmap.Width(), bitmap.Height(), 24);
    std::vector<uint8_t> rows24(header.biSizeImage);
    bitmap.readRows24(rows24.data());
    std::vector<uint8_t> rows8(gif::RowStride(bitmap.Width(), 8) * std::size_t(bitmap.Height()));
    std::vector<uint8_t> palette(1024);
    for (auto _ : state) {
        gif::ReduceByFrequency(header, palette.data(), rows24.data(), rows8.data(), 256, 0xFF, 0xFF, 0xFF);
        benchmark::DoNotOptimize(rows8.data());
    }
}
BENCHMARK(BM_Quantise)->Unit(benchmark::kMillisecond);

void BM_Lzw(benchmark::State& state)
{
    const gif::TBitmap bitmap = exporting::bitmapFromImage(window->capture());
    const gif::BitmapInfoHeader header24 = headerFor(bitmap.Width(), bitmap.Height(), 24);
    std::vector<uint8_t> rows24(header24.biSizeImage);
    bitmap.readRows24(rows24.data());
    const gif::BitmapInfoHeader header8 = headerFor(bitmap.Width(), bitmap.Height(), 8);
    std::vector<uint8_t> rows8(header8.biSizeImage);
    std::vector<uint8_t> palette(1024);
    gif::ReduceByFrequency(header24, palette.data(), rows24.data(), rows8.data(), 256, 0xFF, 0xFF, 0xFF);
    std::size_t coded = 0;
    for (auto _ : state) {
        gif::MemoryStream target;
        gif::LzwEncodeRaster(target, header8, false, rows8.data(), {});
        coded = target.size();
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["coded_bytes"] = double(coded);
}
BENCHMARK(BM_Lzw)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    const gif::TBitmap bitmap = exporting::bitmapFromImage(window->capture());
    gif::TGIFImage image;
    image.Assign(&bitmap);
    gif::MemoryStream first;
    image.SaveToStream(first); // codes the frame once; later saves only lay it out
    const std::string target = QFile::encodeName(window->folder.filePath(QStringLiteral("bench.gif"))).toStdString();
    for (auto _ : state)
        image.SaveToFile(target);
    state.counters["file_bytes"] = double(first.size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_Whole(benchmark::State& state)
{
    const QString target = window->folder.filePath(QStringLiteral("whole.gif"));
    for (auto _ : state)
        exporting::writeGifFile(window->capture(), target);
}
BENCHMARK(BM_Whole)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vizode::chart::substituteMissingFonts();
    benchmark::Initialize(&argc, argv);
    auto shown = std::make_unique<Window>();
    window = shown.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}
