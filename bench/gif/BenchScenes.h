#pragma once
// Pictures the GIF benchmark saves: chart-like scenes drawn with plain code (white
// ground, grey grid, 2-pixel polylines, 7 x 7 markers with a black outline, text with
// grey anti-aliasing edges) and a photo-like picture of gradients with noise.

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

Scene ChartScene(int width, int height);
Scene PhotoScene(int width, int height);

} // namespace vizode::gif::bench
