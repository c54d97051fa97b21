// Our GIF path against giflib, side by side in one run, on the pictures the program
// saves: a chart at capture size and at 4K, and a photo-like picture with far more
// colours than the histogram holds.
//
//   Whole/...  24-bit rows in memory -> complete GIF bytes in memory. Ours goes
//              through TGIFImage (a 24-bit TBitmap assigned and saved to a stream);
//              giflib splits the rows into planes, runs GifQuantizeBuffer and writes
//              with EGifOpen over a memory sink, EGifPutScreenDesc/ImageDesc/PutLine.
//   Quantise/  the colour reduction alone (ReduceByFrequency / GifQuantizeBuffer).
//   Lzw/...    the LZW coding alone of the same 8-bit indices (LzwEncodeRaster /
//              EGifPutLine into memory).
// After the table a summary prints giflib's CPU time divided by ours for each pair
// (CPU time, because the machine may be shared while it runs).

#include "BenchScenes.h"

#include "Bitmap.h"
#include "GifImage.h"
#include "Lzw.h"
#include "Quantiser.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vizode::gif::bench {
namespace {

struct Prepared {
    std::string name;
    Scene scene;
    TBitmap bitmap;                  // the scene as a 24-bit bitmap, for TGIFImage
    std::vector<uint8_t> bottomUp24; // the scene as 24-bit DIB rows
    std::vector<uint8_t> indices8;   // our palette indices, 8-bit DIB rows (bottom-up)
    std::vector<uint8_t> indicesTopDown; // the same indices, width per row, top row first
    std::vector<uint8_t> palette;    // 256 x BGR0
};

Prepared prepare(std::string name, Scene scene)
{
    Prepared p;
    p.name = std::move(name);
    p.scene = std::move(scene);
    const int w = p.scene.width, h = p.scene.height;
    p.bitmap = TBitmap(w, h, PixelFormat::Rgb24);
    for (int y = 0; y < h; ++y)
        std::memcpy(p.bitmap.scanLine(y), p.scene.rows.data() + p.scene.stride() * static_cast<std::size_t>(y),
                    p.scene.stride());
    p.bottomUp24 = p.scene.bottomUp();

    BitmapInfoHeader header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 24;
    std::vector<uint8_t> work = p.bottomUp24;
    p.palette.assign(1024, 0);
    ReduceByFrequency(header, p.palette.data(), work.data(), work.data(), 256, 0xFF, 0xFF, 0xFF);
    const std::size_t stride8 = RowStride(w, 8);
    p.indices8.assign(work.begin(), work.begin() + static_cast<long>(stride8 * static_cast<std::size_t>(h)));
    p.indicesTopDown.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(p.indicesTopDown.data() + static_cast<std::size_t>(w) * y,
                    p.indices8.data() + stride8 * static_cast<std::size_t>(h - 1 - y), static_cast<std::size_t>(w));
    return p;
}

// ---------------------------------------------------------------------------------
// giflib side.

int writeToVector(GifFileType* file, const GifByteType* data, int count)
{
    auto* sink = static_cast<std::vector<uint8_t>*>(file->UserData);
    sink->insert(sink->end(), data, data + count);
    return count;
}

// Writes a single-image GIF of the top-down indices with the given colour map.
void giflibWrite(std::vector<uint8_t>& sink, int width, int height, const GifByteType* indices,
                 const GifColorType* colours)
{
    int error = 0;
    GifFileType* file = EGifOpen(&sink, writeToVector, &error);
    if (!file)
        throw std::runtime_error("EGifOpen failed");
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK
        && EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(file, const_cast<GifByteType*>(indices) + static_cast<std::size_t>(width) * y, width)
            == GIF_OK;
    ok = EGifCloseFile(file, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    if (!ok)
        throw std::runtime_error("giflib failed to write");
}

struct GiflibPlanes {
    std::vector<GifByteType> red, green, blue, output;
    GifColorType colours[256];
};

// Splits 24-bit rows into the three planes GifQuantizeBuffer takes, then quantises.
void giflibQuantise(const Scene& scene, GiflibPlanes& planes)
{
    const std::size_t n = static_cast<std::size_t>(scene.width) * scene.height;
    planes.red.resize(n);
    planes.green.resize(n);
    planes.blue.resize(n);
    planes.output.resize(n);
    std::size_t i = 0;
    for (int y = 0; y < scene.height; ++y) {
        const uint8_t* p = scene.rows.data() + scene.stride() * static_cast<std::size_t>(y);
        for (int x = 0; x < scene.width; ++x, ++i, p += 3) {
            planes.blue[i] = p[0];
            planes.green[i] = p[1];
            planes.red[i] = p[2];
        }
    }
    int size = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(scene.width), static_cast<unsigned>(scene.height), &size,
                          planes.red.data(), planes.green.data(), planes.blue.data(), planes.output.data(),
                          planes.colours)
        != GIF_OK)
        throw std::runtime_error("GifQuantizeBuffer failed");
}

// ---------------------------------------------------------------------------------
// The benchmarks.

void wholeOurs(benchmark::State& state, const Prepared* p)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        TGIFImage image;
        image.Assign(&p->bitmap);
        MemoryStream out;
        image.SaveToStream(out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

void wholeGiflib(benchmark::State& state, const Prepared* p)
{
    GiflibPlanes planes;
    std::size_t bytes = 0;
    for (auto _ : state) {
        giflibQuantise(p->scene, planes);
        std::vector<uint8_t> sink;
        giflibWrite(sink, p->scene.width, p->scene.height, planes.output.data(), planes.colours);
        bytes = sink.size();
        benchmark::DoNotOptimize(sink.data());
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

void quantiseOurs(benchmark::State& state, const Prepared* p)
{
    BitmapInfoHeader header;
    header.biWidth = p->scene.width;
    header.biHeight = p->scene.height;
    header.biBitCount = 24;
    std::vector<uint8_t> work(p->bottomUp24.size());
    std::vector<uint8_t> palette(1024);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), p->bottomUp24.data(), work.size());
        state.ResumeTiming();
        ReduceByFrequency(header, palette.data(), work.data(), work.data(), 256, 0xFF, 0xFF, 0xFF);
        benchmark::DoNotOptimize(work.data());
    }
}

void quantiseGiflib(benchmark::State& state, const Prepared* p)
{
    GiflibPlanes planes;
    for (auto _ : state) {
        giflibQuantise(p->scene, planes);
        benchmark::DoNotOptimize(planes.output.data());
    }
}

void lzwOurs(benchmark::State& state, const Prepared* p)
{
    BitmapInfoHeader header;
    header.biWidth = p->scene.width;
    header.biHeight = p->scene.height;
    header.biBitCount = 8;
    std::size_t bytes = 0;
    for (auto _ : state) {
        MemoryStream out;
        LzwEncodeRaster(out, header, false, p->indices8.data(), {});
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["data_bytes"] = static_cast<double>(bytes);
}

void lzwGiflib(benchmark::State& state, const Prepared* p)
{
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {p->palette[4 * i + 2], p->palette[4 * i + 1], p->palette[4 * i]};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> sink;
        giflibWrite(sink, p->scene.width, p->scene.height, p->indicesTopDown.data(), colours);
        bytes = sink.size();
        benchmark::DoNotOptimize(sink.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

// Keeps every run's time so that the ratios can be printed after the table.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
};

} // namespace
} // namespace vizode::gif::bench

int main(int argc, char** argv)
{
    using namespace vizode::gif::bench;
    benchmark::Initialize(&argc, argv);

    const std::vector<Prepared> pictures = [] {
        std::vector<Prepared> list;
        list.push_back(prepare("Chart1023x369", ChartScene(1023, 369)));
        list.push_back(prepare("Chart3840x2160", ChartScene(3840, 2160)));
        list.push_back(prepare("Photo1023x369", PhotoScene(1023, 369)));
        return list;
    }();
    struct Pair {
        const char* kind;
        void (*ours)(benchmark::State&, const Prepared*);
        void (*giflib)(benchmark::State&, const Prepared*);
    };
    const Pair pairs[] = {{"Whole", wholeOurs, wholeGiflib},
                          {"Quantise", quantiseOurs, quantiseGiflib},
                          {"Lzw", lzwOurs, lzwGiflib}};
    for (const Prepared& picture : pictures)
        for (const Pair& pair : pairs) {
            benchmark::RegisterBenchmark((std::string(pair.kind) + "/Ours/" + picture.name).c_str(), pair.ours,
                                         &picture)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string(pair.kind) + "/Giflib/" + picture.name).c_str(),
                                         pair.giflib, &picture)
                ->Unit(benchmark::kMillisecond);
        }

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nSpeed-up over giflib (giflib CPU time / our CPU time):\n");
    for (const Prepared& picture : pictures)
        for (const Pair& pair : pairs) {
            const std::string ours = std::string(pair.kind) + "/Ours/" + picture.name;
            const std::string theirs = std::string(pair.kind) + "/Giflib/" + picture.name;
            const auto o = reporter.times().find(ours), t = reporter.times().find(theirs);
            if (o == reporter.times().end() || t == reporter.times().end() || o->second <= 0)
                continue;
            std::printf("  %-9s %-15s ours %8.3f ms  giflib %8.3f ms  ratio %5.2fx\n", pair.kind,
                        picture.name.c_str(), o->second, t->second, t->second / o->second);
        }
    return 0;
}
