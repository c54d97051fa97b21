/*
 * Draws two reproducible pictures, a line chart and a noisy gradient, straight into 24-bit rows in
 * memory. Each scene function starts from a zeroed Scene, wraps it in a Canvas and takes its
 * random numbers from a Sequence with a fixed seed. Every pixel goes through Canvas::set, which
 * clips it and orders its bytes. Successive steps draw from the same Sequence, so adding or
 * reordering a step that takes numbers alters what is drawn after it, and with it the picture
 * being measured.
 */
#include "BenchScenes.h"

#include "Dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vizode::gif::bench {

namespace {

struct Colour {
    uint8_t red, green, blue;
};

constexpr Colour White{255, 255, 255};
constexpr Colour Black{0, 0, 0};
constexpr Colour Grid{192, 192, 192};
constexpr Colour SeriesColours[3] = {{0, 0, 255}, {255, 0, 0}, {0, 160, 0}};

// A small, fixed pseudo-random sequence so that every run draws the same scene.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : m_state(seed) {}
    uint32_t next()
    {
        // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus. The low 8
        // bits are dropped because they repeat with short periods; the result is below 2^24 and
        // fits an int.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Gives 0 to limit - 1; limit must be above zero, since it is the divisor.
    int below(int limit) { return static_cast<int>(next() % static_cast<uint32_t>(limit)); }

private:
    uint32_t m_state;
};

// Holds only a reference, so the Scene must outlive the Canvas.
class Canvas {
public:
    explicit Canvas(Scene& scene) : m_scene(scene) {}

    void set(int x, int y, Colour c)
    {
        // Clipping here lets the shapes run past an edge without checks of their own.
        if (x < 0 || y < 0 || x >= m_scene.width || y >= m_scene.height)
            return;
        uint8_t* p = m_scene.rows.data() + m_scene.stride() * static_cast<std::size_t>(y) + 3 * x;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
    void fill(int left, int top, int width, int height, Colour c)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                set(x, y, c);
    }
    // A line two pixels thick.
    void line(int x0, int y0, int x1, int y1, Colour c)
    {
        // Bresenham's algorithm with dy kept negative. e2 is taken once per step, so that both
        // tests see the same error and a diagonal step can move x and y together. From (0,0) to
        // (2,1) the error starts at 1 and the brush visits (0,0), (1,1), (2,1). Equal end points
        // give a single 2 x 2 dot.
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            fill(x0, y0, 2, 2, c);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    void marker(int cx, int cy, Colour inside)
    {
        // The smaller square leaves a black outline one pixel wide around the centre (cx, cy).
        fill(cx - 3, cy - 3, 7, 7, Black);
        fill(cx - 2, cy - 2, 5, 5, inside);
    }
    // Text as 5 x 8 glyph blobs: dark ink, with grey levels on the pixels next to the
    // ink as font smoothing leaves them.
    void text(int left, int top, int characters, Sequence& random)
    {
        for (int c = 0; c < characters; ++c) {
            bool ink[8][5] = {};
            for (auto& row : ink)
                for (bool& pixel : row)
                    pixel = random.below(100) < 38;
            const int x0 = left + c * 6;
            // The loops reach one pixel beyond the glyph on each side, because the grey edge lies
            // partly outside the 5 x 8 cell.
            for (int y = -1; y <= 8; ++y)
                for (int x = -1; x <= 5; ++x) {
                    const bool on = y >= 0 && y < 8 && x >= 0 && x < 5 && ink[y][x];
                    if (on) {
                        set(x0 + x, top + y, {24, 24, 24});
                        continue;
                    }
                    int neighbours = 0;
                    for (int ny = y - 1; ny <= y + 1; ++ny)
                        for (int nx = x - 1; nx <= x + 1; ++nx)
                            if (ny >= 0 && ny < 8 && nx >= 0 && nx < 5 && ink[ny][nx])
                                ++neighbours;
                    if (neighbours > 0) {
                        // One inked neighbour gives 220, five give 100, and six or more stop at
                        // 96, so an edge stays lighter than the ink at 24.
                        const uint8_t grey = static_cast<uint8_t>(std::max(96, 250 - 30 * neighbours));
                        set(x0 + x, top + y, {grey, grey, grey});
                    }
                }
        }
    }

private:
    Scene& m_scene;
};

Scene emptyScene(int width, int height)
{
    Scene scene;
    scene.width = width;
    scene.height = height;
    // Width must be set before this line, as stride() is computed from it.
    scene.rows.assign(scene.stride() * static_cast<std::size_t>(height), 0);
    return scene;
}

} // namespace

std::size_t Scene::stride() const
{
    return RowStride(width, 24);
}

std::vector<uint8_t> Scene::bottomUp() const
{
    std::vector<uint8_t> flipped(rows.size());
    // Whole rows move, padding included: with height 3, row 0 lands in row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + stride() * static_cast<std::size_t>(height - 1 - y),
                    rows.data() + stride() * static_cast<std::size_t>(y), stride());
    return flipped;
}

Scene PlainChartScene(int width, int height)
{
    Scene scene = emptyScene(width, height);
    Canvas canvas(scene);
    Sequence random(2024);
    canvas.fill(0, 0, width, height, White);

    // Plot area with margins for the title, the axis labels and the foot.
    const int left = 48, top = 28, right = width - 16, bottom = height - 40;
    for (int x = left; x <= right; x += 42)
        canvas.fill(x, top, 1, bottom - top, Grid);
    for (int y = top; y <= bottom; y += 36)
        canvas.fill(left, y, right - left, 1, Grid);
    canvas.fill(left, top, 1, bottom - top + 1, Black);
    canvas.fill(left, bottom, right - left + 1, 1, Black);

    // Three series of response times, a point every 24 pixels.
    for (int series = 0; series < 3; ++series) {
        int previousX = -1, previousY = -1;
        int value = (bottom - top) / 2;
        for (int x = left + 12; x < right - 4; x += 24) {
            // A random walk of -30 to 30 per point, kept 8 pixels inside the plot. std::clamp
            // needs its lower bound not above the upper one, so height must be at least 84 once a
            // point is drawn.
            value = std::clamp(value + random.below(61) - 30, 8, bottom - top - 8);
            const int y = top + value;
            if (previousX >= 0)
                canvas.line(previousX, previousY, x, y, SeriesColours[series]);
            previousX = x;
            previousY = y;
        }
        // A fixed seed per series makes the marker positions independent of how many numbers were
        // drawn before; the next series' lines carry on from the state the markers leave.
        random = Sequence(77 + series);
        value = (bottom - top) / 2;
        for (int x = left + 12; x < right - 4; x += 24) {
            value = std::clamp(value + random.below(61) - 30, 8, bottom - top - 8);
            canvas.marker(x, top + value, random.below(4) == 0 ? SeriesColours[series] : White);
        }
    }

    // Title, axis labels under every grid line, values at the left, the foot line.
    canvas.text(width / 2 - 120, 8, 40, random);
    // A grid line within the last 20 pixels before the right edge of the plot gets no label.
    for (int x = left; x <= right - 20; x += 42)
        canvas.text(x - 6, bottom + 6, 3, random);
    for (int y = top; y <= bottom; y += 36)
        canvas.text(8, y - 4, 5, random);
    canvas.text(16, height - 18, 60, random);
    return scene;
}

Scene PhotoScene(int width, int height)
{
    Scene scene = emptyScene(width, height);
    Canvas canvas(scene);
    Sequence random(99);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            // From -8 to 8, added to red and half of it subtracted from green, so the two shift in
            // opposite directions; blue draws its own noise of -4 to 4.
            const int noise = random.below(17) - 8;
            const int red = static_cast<int>(40 + 200 * u) + noise;
            const int green = static_cast<int>(60 + 150 * v + 30 * std::sin(9 * u)) - noise / 2;
            const int blue = static_cast<int>(128 + 100 * std::cos(5 * (u + v))) + random.below(9) - 4;
            canvas.set(x, y,
                       {static_cast<uint8_t>(std::clamp(red, 0, 255)), static_cast<uint8_t>(std::clamp(green, 0, 255)),
                        static_cast<uint8_t>(std::clamp(blue, 0, 255))});
        }
    return scene;
}

} // namespace vizode::gif::bench
