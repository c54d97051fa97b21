#pragma once
// Pictures the GIF benchmark draws with plain code: a plain chart (white ground, grey
// grid, 2-pixel polylines, 7 x 7 markers with a black outline, text with grey edges;
// a handful of colours, no real anti-aliasing) and a photo-like picture of gradients
// with noise. The pictures the program really saves are in WidgetScenes.h.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vizode::gif::bench {

// 24-bit pixels, blue, green, red; rows top row first, RowStride(width, 24) apart.
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;

    std::size_t stride() const;
    // The same rows bottom row first, as a 24-bit DIB stores them.
    std::vector<uint8_t> bottomUp() const;
};

Scene PlainChartScene(int width, int height);
Scene PhotoScene(int width, int height);

} // namespace vizode::gif::bench
