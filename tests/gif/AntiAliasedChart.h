#pragma once
// A chart as a screen shows it, drawn with plain code: white ground, a light grid,
// three sloping polylines and text-like strokes, all with anti-aliased edges (each
// edge pixel a blend of the ink with what lies under it). Like a real chart capture it
// has long runs of the ground colour and hundreds of distinct colours, so the
// quantiser and the LZW encoder take the paths they take on the program's pictures.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vizode::gif::testing {

struct AntiAliasedChart {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // blue, green, red per pixel, top row first, no fill bytes
};

// One text-like label per pixelsPerLabel pixels.
inline AntiAliasedChart drawAntiAliasedChart(int width, int height, uint32_t seed, int pixelsPerLabel = 900)
{
    AntiAliasedChart chart;
    chart.width = width;
    chart.height = height;
    chart.pixels.assign(3 * static_cast<std::size_t>(width) * height, 255);
    std::mt19937 random(seed);
    // Blends ink over the pixel with coverage 0..1.
    auto blend = [&](int x, int y, const uint8_t ink[3], double coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
            return;
        uint8_t* p = chart.pixels.data() + 3 * (static_cast<std::size_t>(y) * width + x);
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::lround(p[c] + (ink[c] - p[c]) * std::min(coverage, 1.0)));
    };
    const uint8_t grid[3] = {224, 224, 224};
    for (int x = 20; x < width; x += 47)
        for (int y = 0; y < height; ++y)
            blend(x, y, grid, 1.0);
    for (int y = 15; y < height; y += 31)
        for (int x = 0; x < width; ++x)
            blend(x, y, grid, 1.0);
    // Polylines 2 pixels wide: each column's coverage falls off with the distance to the line.
    const uint8_t inks[3][3] = {{255, 0, 0}, {0, 0, 255}, {0, 160, 0}};
    for (int line = 0; line < 3; ++line) {
        const double phase = line * 1.7, amplitude = height / (5.0 + line);
        for (int x = 0; x < width; ++x) {
            const double centre = height / 2.0 + amplitude * std::sin(x * 0.031 + phase) + line * 9;
            for (int y = static_cast<int>(centre) - 3; y <= static_cast<int>(centre) + 3; ++y)
                blend(x, y, inks[line], 1.6 - std::abs(y - centre));
        }
    }
    // Text-like strokes: short dark strokes with soft edges, in rows like labels.
    const uint8_t text[3] = {0, 0, 0};
    for (int label = 0; label < width * height / pixelsPerLabel; ++label) {
        const int x0 = static_cast<int>(random() % static_cast<uint32_t>(width));
        const int y0 = static_cast<int>(random() % static_cast<uint32_t>(height));
        for (int stroke = 0; stroke < 5; ++stroke) {
            const double sx = x0 + stroke * 3.3, slope = (static_cast<int>(random() % 7) - 3) / 4.0;
            for (int y = y0; y < y0 + 8; ++y) {
                const double cx = sx + slope * (y - y0);
                for (int x = static_cast<int>(cx) - 1; x <= static_cast<int>(cx) + 2; ++x)
                    blend(x, y, text, 1.1 - std::abs(x - cx) * 0.7);
            }
        }
    }
    return chart;
}

} // namespace vizode::gif::testing
