// Our GIF path against giflib, side by side in one run, on the pictures the program
// saves: its own charts drawn by the real chart widgets with a sample results file
// (Save > Chart [1-2] and Save > Chart [3], at capture size and at 3840 x 2160), a
// screenshot-like picture, a photo-like picture with far more colours than the
// histogram holds, and the plain hand-drawn chart of few colours.
//
//   Whole/...  24-bit rows in memory -> complete GIF bytes in memory. Ours goes
//              through TGIFImage (a 24-bit TBitmap assigned and saved to a stream);
//              giflib splits the rows into planes, runs GifQuantizeBuffer and writes
//              with EGifOpen over a memory sink, EGifPutScreenDesc/ImageDesc/PutLine.
//   Quantise/  the colour reduction alone (ReduceByFrequency / GifQuantizeBuffer).
//   Lzw/...    the LZW coding alone of the same 8-bit indices (LzwEncodeRaster /
//              EGifPutLine into memory).
//   Floor/...  one hash-and-count pass over the 24-bit pixels: the cheapest possible
//              look at every pixel, which no quantiser can beat.
// Before the runs, each whole path is also timed as the first encode of a fresh
// process (the bench started again for one encode: first-touch page faults and
// allocations count, as in an export after a click), and the peak memory our encode
// allocates beyond the bitmap is measured. After the runs both sides are also timed
// encoding in turn, in this process as it is and again with the C library's heap
// thresholds fixed at their defaults. After the table a summary prints, per
// picture, the times and giflib's CPU time divided by ours (CPU time, because the
// machine may be shared while it runs).

#include "BenchScenes.h"
#include "ChartDesign.h"
#include "WidgetScenes.h"

#include "Bitmap.h"
#include "GifImage.h"
#include "Lzw.h"
#include "Quantiser.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------
// Every allocation through operator new is counted, so that the peak memory of an
// encode can be measured.
namespace {
std::size_t g_liveBytes = 0;
std::size_t g_peakBytes = 0;

void* countedAllocation(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    g_liveBytes += malloc_usable_size(block);
    g_peakBytes = std::max(g_peakBytes, g_liveBytes);
    return block;
}

void countedRelease(void* block)
{
    if (block == nullptr)
        return;
    g_liveBytes -= malloc_usable_size(block);
    std::free(block);
}
} // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* block) noexcept { countedRelease(block); }
void operator delete[](void* block) noexcept { countedRelease(block); }
void operator delete(void* block, std::size_t) noexcept { countedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { countedRelease(block); }

namespace vizode::gif::bench {
namespace {

// One encode in a fresh process: the median CPU time and the page faults it took.
struct FirstEncode {
    double milliseconds = 0;
    long pageFaults = 0;
};

struct Prepared {
    std::string name;
    Scene scene;
    TBitmap bitmap;                  // the scene as a 24-bit bitmap, for TGIFImage
    std::vector<uint8_t> bottomUp24; // the scene as 24-bit DIB rows
    std::vector<uint8_t> indices8;   // our palette indices, 8-bit DIB rows (bottom-up)
    std::vector<uint8_t> indicesTopDown; // the same indices, width per row, top row first
    std::vector<uint8_t> palette;    // 256 x BGR0
    std::size_t distinctColours = 0;
    FirstEncode firstOurs;
    FirstEncode firstGiflib;
    double peakBytesPerPixel = 0;
};

std::size_t countDistinct(const Scene& scene)
{
    std::vector<uint32_t> colours;
    colours.reserve(static_cast<std::size_t>(scene.width) * scene.height);
    for (int y = 0; y < scene.height; ++y) {
        const uint8_t* p = scene.rows.data() + scene.stride() * static_cast<std::size_t>(y);
        for (int x = 0; x < scene.width; ++x, p += 3)
            colours.push_back(p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16));
    }
    std::sort(colours.begin(), colours.end());
    return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

TBitmap bitmapOf(const Scene& scene)
{
    TBitmap bitmap(scene.width, scene.height, PixelFormat::Rgb24);
    for (int y = 0; y < scene.height; ++y)
        std::memcpy(bitmap.scanLine(y), scene.rows.data() + scene.stride() * static_cast<std::size_t>(y),
                    scene.stride());
    return bitmap;
}

Prepared prepare(std::string name, Scene scene)
{
    Prepared p;
    p.name = std::move(name);
    p.scene = std::move(scene);
    const int w = p.scene.width, h = p.scene.height;
    p.bitmap = bitmapOf(p.scene);
    p.bottomUp24 = p.scene.bottomUp();
    p.distinctColours = countDistinct(p.scene);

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
// One whole path each, as a single encode.

// The work area our encodes keep between them, as the window keeps one for its exports;
// g_useWorkArea off times encodes without one (plain allocation).
WorkArea g_work;
bool g_useWorkArea = true;

std::size_t encodeOurs(const Prepared& p)
{
    WorkArea* const area = g_useWorkArea ? &g_work : nullptr;
    MemoryStream out(area); // as SaveToFile builds the file's bytes
    TGIFImage image;
    image.WorkMemory = area;
    image.Assign(&p.bitmap);
    image.SaveToStream(out);
    benchmark::DoNotOptimize(out.data());
    return out.size();
}

std::size_t encodeGiflib(const Prepared& p)
{
    GiflibPlanes planes;
    giflibQuantise(p.scene, planes);
    std::vector<uint8_t> sink;
    giflibWrite(sink, p.scene.width, p.scene.height, planes.output.data(), planes.colours);
    benchmark::DoNotOptimize(sink.data());
    return sink.size();
}

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The first encode of a fresh process: the bench starts itself again with
// FirstEncodeFlag, a picture file and a side; that process reads the picture (outside
// the time), runs one encode, and prints the encode's CPU time and page faults. A
// forked child would not do: it shares its parent's memory copy-on-write, so that
// every block it takes from the parent's heap costs it a page copy that no program
// pays on its first export. First touches of memory are what makes a first encode
// slow, so the faults are printed beside the time.
constexpr const char* FirstEncodeFlag = "--first-encode";

void savePicture(const Scene& scene, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    const int32_t size[2] = {scene.width, scene.height};
    const bool ok = std::fwrite(size, sizeof size, 1, file) == 1
        && std::fwrite(scene.rows.data(), 1, scene.rows.size(), file) == scene.rows.size();
    if (std::fclose(file) != 0 || !ok)
        throw std::runtime_error("cannot write " + path);
}

Scene loadPicture(const std::string& path)
{
    Scene scene;
    FILE* file = std::fopen(path.c_str(), "rb");
    int32_t size[2] = {0, 0};
    if (file == nullptr || std::fread(size, sizeof size, 1, file) != 1)
        throw std::runtime_error("cannot read " + path);
    scene.width = size[0];
    scene.height = size[1];
    scene.rows.resize(scene.stride() * static_cast<std::size_t>(scene.height));
    const bool ok = std::fread(scene.rows.data(), 1, scene.rows.size(), file) == scene.rows.size();
    std::fclose(file);
    if (!ok)
        throw std::runtime_error("cannot read " + path);
    return scene;
}

// The child's side: one encode of the picture in path by side ("ours" or "giflib").
int runFirstEncode(const std::string& path, const std::string& side)
{
    Prepared p;
    p.scene = loadPicture(path);
    p.bitmap = bitmapOf(p.scene);
    const long faultsBefore = minorFaults();
    const double start = cpuMilliseconds();
    (side == "ours" ? encodeOurs : encodeGiflib)(p);
    const double elapsed = cpuMilliseconds() - start;
    std::printf("%.4f %ld\n", elapsed, minorFaults() - faultsBefore);
    return 0;
}

// The median of a few fresh processes.
FirstEncode firstEncode(const std::string& self, const std::string& path, const char* side)
{
    std::vector<FirstEncode> runs;
    const std::string command = "'" + self + "' " + FirstEncodeFlag + " '" + path + "' " + side;
    for (int child = 0; child < 9; ++child) {
        FILE* output = popen(command.c_str(), "r");
        if (output == nullptr)
            continue;
        FirstEncode measured;
        const bool got = std::fscanf(output, "%lf %ld", &measured.milliseconds, &measured.pageFaults) == 2;
        if (pclose(output) == 0 && got)
            runs.push_back(measured);
    }
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end(),
              [](const FirstEncode& a, const FirstEncode& b) { return a.milliseconds < b.milliseconds; });
    return runs[runs.size() / 2];
}

// The whole path of both sides timed in alternation, one encode each per round (the
// order swapped every round), for about two seconds of CPU time: the median of each
// side. A machine whose speed drifts while the benchmarks run one after the other
// then changes both sides alike, and the ratio stays put.
struct Alternating {
    double ours = 0;
    double giflib = 0;
};

Alternating alternate(const Prepared& p)
{
    std::vector<double> ours, theirs;
    double spent = 0;
    auto timeOne = [&](std::size_t (*encode)(const Prepared&), std::vector<double>& into) {
        const double start = cpuMilliseconds();
        encode(p);
        const double elapsed = cpuMilliseconds() - start;
        into.push_back(elapsed);
        spent += elapsed;
    };
    for (int round = 0; round < 1000 && (round < 10 || spent < 2000); ++round) {
        if (round % 2 == 0) {
            timeOne(encodeOurs, ours);
            timeOne(encodeGiflib, theirs);
        } else {
            timeOne(encodeGiflib, theirs);
            timeOne(encodeOurs, ours);
        }
    }
    auto median = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    return {median(ours), median(theirs)};
}

// The most memory our encode holds at once beyond what was allocated before it (the
// bitmap), per pixel. The encode starts from an empty work area, as the first one in a
// process does; the blocks the area keeps for the next encode count as held.
double peakExtraBytesPerPixel(const Prepared& p)
{
    g_work.release();
    const std::size_t before = g_liveBytes;
    g_peakBytes = before;
    encodeOurs(p);
    return static_cast<double>(g_peakBytes - before)
        / (static_cast<double>(p.scene.width) * static_cast<double>(p.scene.height));
}

// ---------------------------------------------------------------------------------
// The benchmarks.

void wholeOurs(benchmark::State& state, const Prepared* p)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = encodeOurs(*p);
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

void wholeGiflib(benchmark::State& state, const Prepared* p)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = encodeGiflib(*p);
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

// One pass that hashes every pixel's colour into an open-addressing table and counts
// it: what any histogram quantiser must at least do once. The table is as small as
// the picture's colours allow (at most half full), so that it stays in the caches.
void countingFloor(benchmark::State& state, const Prepared* p)
{
    uint32_t slotBits = 12;
    while ((std::size_t{1} << slotBits) < 2 * p->distinctColours)
        ++slotBits;
    const uint32_t Slots = 1u << slotBits;
    std::vector<uint32_t> keys(Slots), counts(Slots);
    const std::size_t stride = RowStride(p->scene.width, 24);
    for (auto _ : state) {
        std::fill(keys.begin(), keys.end(), 0xFFFFFFFFu);
        for (int y = 0; y < p->scene.height; ++y) {
            const uint8_t* pixel = p->bottomUp24.data() + stride * static_cast<std::size_t>(y);
            for (int x = 0; x < p->scene.width; ++x, pixel += 3) {
                const uint32_t colour = pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16);
                uint32_t slot = (colour * 2654435761u) >> (32 - slotBits);
                while (keys[slot] != colour && keys[slot] != 0xFFFFFFFFu)
                    slot = (slot + 1) & (Slots - 1);
                keys[slot] = colour;
                ++counts[slot];
            }
        }
        benchmark::DoNotOptimize(counts.data());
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
        MemoryStream out(&g_work);
        LzwEncodeRaster(out, header, false, p->indices8.data(), {}, &g_work);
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
    double time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
};

double ratio(double theirs, double ours) { return ours > 0 ? theirs / ours : 0; }

} // namespace
} // namespace vizode::gif::bench

int main(int argc, char** argv)
{
    using namespace vizode::gif::bench;
    if (argc == 4 && std::string(argv[1]) == FirstEncodeFlag)
        return runFirstEncode(argv[2], argv[3]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The window's design font, as the program substitutes it.
    vizode::chart::substituteMissingFonts();
    benchmark::Initialize(&argc, argv);

    const std::string sample = VIZODE_SAMPLES_DIR "/subject-1061.txt";
    std::vector<Prepared> pictures;
    // VIZODE_GIF_BENCH_PICTURES=name,name: only the pictures whose names contain one of
    // the given parts (all when unset), for a quicker look at a few.
    const std::string only = qEnvironmentVariable("VIZODE_GIF_BENCH_PICTURES").toStdString();
    auto add = [&](const std::string& name, const std::function<Scene()>& scene) {
        bool wanted = only.empty();
        for (std::size_t start = 0; !wanted && start <= only.size();) {
            const std::size_t end = std::min(only.find(',', start), only.size());
            const std::string part = only.substr(start, end - start);
            wanted = !part.empty() && name.find(part) != std::string::npos;
            start = end + 1;
        }
        if (wanted)
            pictures.push_back(prepare(name, scene()));
    };
    auto charts = [&](ProgramCharts which, int width, int height, bool marksShown) {
        return [=] { return ProgramChartScene(which, sample, width, height, marksShown); };
    };
    add("Charts12_1023x369", charts(ProgramCharts::Charts12, 1023, 369, false));
    add("Chart3_1023x369", charts(ProgramCharts::Chart3, 1023, 369, false));
    add("Charts12_3840x2160", charts(ProgramCharts::Charts12, 3840, 2160, false));
    add("Chart3_3840x2160", charts(ProgramCharts::Chart3, 3840, 2160, false));
    // The most common real export: the charts with the first attempt's marks shown.
    add("Charts12Marks_1023x369", charts(ProgramCharts::Charts12, 1023, 369, true));
    add("Chart3Marks_1023x369", charts(ProgramCharts::Chart3, 1023, 369, true));
    add("Charts12Marks_3840x2160", charts(ProgramCharts::Charts12, 3840, 2160, true));
    add("Chart3Marks_3840x2160", charts(ProgramCharts::Chart3, 3840, 2160, true));
    add("Screenshot1280x720", [] { return ScreenshotScene(1280, 720); });
    add("Photo1023x369", [] { return PhotoScene(1023, 369); });
    add("PlainChart1023x369", [] { return PlainChartScene(1023, 369); });
    add("PlainChart3840x2160", [] { return PlainChartScene(3840, 2160); });

    // VIZODE_GIF_BENCH_SAVE=folder: the pictures as the first encodes read them, for
    // timing them elsewhere (int32 width and height, then the top-down 24-bit rows).
    if (const char* folder = std::getenv("VIZODE_GIF_BENCH_SAVE")) {
        for (const Prepared& picture : pictures)
            savePicture(picture.scene, (std::filesystem::path(folder) / (picture.name + ".picture")).string());
    }

    // Fresh-process and memory figures first.
    const std::filesystem::path pictureFolder =
        std::filesystem::temp_directory_path() / ("vizode-gif-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(pictureFolder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (Prepared& picture : pictures) {
        const std::string path = (pictureFolder / (picture.name + ".picture")).string();
        savePicture(picture.scene, path);
        picture.firstOurs = firstEncode(self, path, "ours");
        picture.firstGiflib = firstEncode(self, path, "giflib");
    }
    std::filesystem::remove_all(pictureFolder);
    for (Prepared& picture : pictures)
        picture.peakBytesPerPixel = peakExtraBytesPerPixel(picture);

    struct Kind {
        const char* name;
        void (*run)(benchmark::State&, const Prepared*);
    };
    const Kind kinds[] = {{"Whole/Ours", wholeOurs},       {"Whole/Giflib", wholeGiflib},
                          {"Quantise/Ours", quantiseOurs}, {"Quantise/Giflib", quantiseGiflib},
                          {"Floor/Count", countingFloor},  {"Lzw/Ours", lzwOurs},
                          {"Lzw/Giflib", lzwGiflib}};
    for (const Prepared& picture : pictures)
        for (const Kind& kind : kinds)
            benchmark::RegisterBenchmark((std::string(kind.name) + "/" + picture.name).c_str(), kind.run, &picture)
                ->Unit(benchmark::kMillisecond);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<Alternating> alternating;
    for (const Prepared& picture : pictures)
        alternating.push_back(alternate(picture));
    // The same in a heap with the C library's fixed default thresholds, as a small
    // program that has not yet freed a large block has: memory freed at the top of
    // the heap goes back to the system at once, and large blocks are mapped afresh
    // for every request, so each encode faults in what it touches unless it keeps it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    std::vector<Alternating> plainHeap;
    for (const Prepared& picture : pictures)
        plainHeap.push_back(alternate(picture));
    // And there without a work area: every encode allocates its work memory afresh.
    g_useWorkArea = false;
    g_work.release();
    std::vector<Alternating> noArea;
    for (const Prepared& picture : pictures)
        noArea.push_back(alternate(picture));

    std::printf("\nPer picture (CPU ms; x = giflib / ours; whole = the benchmarks above, alternating = the median\n"
                "of encodes of both sides taken in turn, plain heap = the same in a heap of fixed default\n"
                "thresholds, no area = the same without a work area; first = one encode in a fresh process,\n"
                "with the page faults it took; q/f = our quantise / floor, the floor being one hash-and-count\n"
                "pass; peak = our extra bytes per pixel):\n");
    std::printf("%-20s %7s | %-22s | %-22s | %-22s | %-22s | %-22s | %-13s | %-29s | %-22s | %s\n", "picture",
                "colours", "whole: ours giflib x", "alternating: ours gif x", "plain heap: ours gif x",
                "no area: ours gif x", "first: ours giflib x",
                "faults: o g",
                "quantise: ours giflib floor q/f", "lzw: ours giflib x", "peak");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Prepared& p = pictures[i];
        auto t = [&](const char* kind) { return reporter.time(std::string(kind) + "/" + p.name); };
        const double whole = t("Whole/Ours"), wholeTheirs = t("Whole/Giflib");
        const double quantise = t("Quantise/Ours"), floor = t("Floor/Count");
        const double lzw = t("Lzw/Ours"), lzwTheirs = t("Lzw/Giflib");
        const Alternating& turns = alternating[i];
        const Alternating& plain = plainHeap[i];
        const Alternating& bare = noArea[i];
        std::printf("%-20s %7zu | %6.2f %6.2f %6.2fx | %6.2f %6.2f %6.2fx | %6.2f %6.2f %6.2fx | %6.2f %6.2f %6.2fx | "
                    "%6.2f %6.2f %6.2fx | "
                    "%5ld %6ld | %6.2f %6.2f %6.2f %5.2f | %6.2f %6.2f %6.2fx | %4.2f\n",
                    p.name.c_str(), p.distinctColours, whole, wholeTheirs, ratio(wholeTheirs, whole), turns.ours,
                    turns.giflib, ratio(turns.giflib, turns.ours), plain.ours, plain.giflib,
                    ratio(plain.giflib, plain.ours), bare.ours, bare.giflib, ratio(bare.giflib, bare.ours),
                    p.firstOurs.milliseconds,
                    p.firstGiflib.milliseconds, ratio(p.firstGiflib.milliseconds, p.firstOurs.milliseconds),
                    p.firstOurs.pageFaults, p.firstGiflib.pageFaults, quantise, t("Quantise/Giflib"), floor,
                    floor > 0 ? quantise / floor : 0, lzw, lzwTheirs, ratio(lzwTheirs, lzw), p.peakBytesPerPixel);
    }
    return 0;
}
