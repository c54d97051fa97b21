// Tests of the frequency-histogram quantiser: palette order, grey fill, nearest
// colours, the mask-reduction sequence, in-place output, and byte identity with a
// step-by-step reference of the histogram algorithm.

#include "Quantiser.h"

#include "AntiAliasedChart.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace vizode::gif {
namespace {

struct Bgr {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    bool operator==(const Bgr&) const = default;
    bool operator<(const Bgr& o) const
    {
        return std::tie(blue, green, red) < std::tie(o.blue, o.green, o.red);
    }
};

// A bottom-up 24-bit picture; pixels are given in memory order (bottom row first),
// fill bytes hold garbage.
struct Picture {
    BitmapInfoHeader header;
    std::vector<uint8_t> rows;
};

Picture makePicture(int width, int height, const std::vector<Bgr>& memoryOrder, uint32_t garbageSeed)
{
    Picture picture;
    picture.header.biWidth = width;
    picture.header.biHeight = height;
    picture.header.biBitCount = 24;
    const std::size_t stride = RowStride(width, 24);
    picture.rows.resize(stride * static_cast<std::size_t>(height));
    std::mt19937 garbage(garbageSeed);
    for (auto& byte : picture.rows)
        byte = static_cast<uint8_t>(garbage());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgr& c = memoryOrder[static_cast<std::size_t>(y) * width + x];
            uint8_t* p = picture.rows.data() + stride * static_cast<std::size_t>(y) + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    return picture;
}

struct Reduced {
    std::vector<uint8_t> palette;                // 1024 bytes
    std::vector<std::vector<uint8_t>> indices;   // per stored row, width indices
    std::vector<uint8_t> rows8;                  // the whole output buffer
};

Reduced reduceSeparately(const Picture& picture, int coloursWanted = 256, uint8_t maskRed = 0xFF,
                         uint8_t maskGreen = 0xFF, uint8_t maskBlue = 0xFF, uint8_t fill = 0xAB)
{
    Reduced result;
    result.palette.assign(1024, 0x5A);
    const std::size_t stride8 = RowStride(picture.header.biWidth, 8);
    result.rows8.assign(stride8 * static_cast<std::size_t>(picture.header.biHeight), fill);
    ReduceByFrequency(picture.header, result.palette.data(), picture.rows.data(), result.rows8.data(),
                      coloursWanted, maskRed, maskGreen, maskBlue);
    for (int y = 0; y < picture.header.biHeight; ++y) {
        const uint8_t* row = result.rows8.data() + stride8 * static_cast<std::size_t>(y);
        result.indices.emplace_back(row, row + picture.header.biWidth);
    }
    return result;
}

// ---------------------------------------------------------------------------------
// Reference: the algorithm written out step by step (slot probing with HashColour, the
// repeated scan for the largest count, the nearest-colour search per entry).
Reduced referenceReduce(const Picture& picture, int coloursWanted, uint8_t maskRed,
                        uint8_t maskGreen, uint8_t maskBlue)
{
    struct Entry {
        uint8_t blue, green, red;
        int32_t pixelCount;
        uint8_t paletteIndex;
    };
    const int width = picture.header.biWidth;
    const int height = picture.header.biHeight;
    const std::size_t stride24 = RowStride(width, 24);
    std::vector<Entry> entries(2049);
    std::vector<int> slots(5191, 0xFFFF);
    int entryCount = 0;

    auto slotOf = [](int r, int g, int b) {
        return static_cast<int>(((r + g) * (g + b) * (b + r)) % 5191);
    };
    auto probe = [&](int r, int g, int b) {
        int slot = slotOf(r, g, b);
        while (slots[slot] != 0xFFFF
               && !(entries[slots[slot]].red == r && entries[slots[slot]].green == g
                    && entries[slots[slot]].blue == b))
            slot = slot == 5190 ? 0 : slot + 1;
        return slot;
    };
    auto count = [&]() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = picture.rows.data() + stride24 * y + 3 * x;
                const int b = p[0] & maskBlue, g = p[1] & maskGreen, r = p[2] & maskRed;
                const int slot = probe(r, g, b);
                if (slots[slot] == 0xFFFF) {
                    if (entryCount == 2049)
                        return false;
                    entries[entryCount] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                                           static_cast<uint8_t>(r), 1, 0};
                    slots[slot] = entryCount++;
                } else {
                    entries[slots[slot]].pixelCount += 1;
                }
            }
        return true;
    };
    while (!count()) {
        if (maskGreen > maskRed)
            maskGreen = static_cast<uint8_t>(maskGreen << 1);
        else if (maskRed > maskBlue)
            maskRed = static_cast<uint8_t>(maskRed << 1);
        else
            maskBlue = static_cast<uint8_t>(maskBlue << 1);
        entryCount = 0;
        std::fill(slots.begin(), slots.end(), 0xFFFF);
    }

    Reduced result;
    result.palette.assign(1024, 0);
    int i = 0;
    while (i < coloursWanted && i < entryCount) {
        int best = 0;
        for (int e = 1; e < entryCount; ++e)
            if (entries[e].pixelCount > entries[best].pixelCount)
                best = e;
        entries[best].paletteIndex = static_cast<uint8_t>(i);
        entries[best].pixelCount = 0;
        result.palette[4 * i] = entries[best].blue;
        result.palette[4 * i + 1] = entries[best].green;
        result.palette[4 * i + 2] = entries[best].red;
        ++i;
    }
    for (; i < 256; ++i) {
        result.palette[4 * i] = 128;
        result.palette[4 * i + 1] = 128;
        result.palette[4 * i + 2] = 128;
    }
    for (int e = 0; e < entryCount; ++e) {
        if (entries[e].pixelCount == 0)
            continue;
        int bestJ = 0, bestDistance = 196608;
        for (int j = 0; j < coloursWanted; ++j) {
            const int dr = entries[e].red - result.palette[4 * j + 2];
            const int dg = entries[e].green - result.palette[4 * j + 1];
            const int db = entries[e].blue - result.palette[4 * j];
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                bestJ = j;
            }
        }
        entries[e].paletteIndex = static_cast<uint8_t>(bestJ);
    }
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = picture.rows.data() + stride24 * y + 3 * x;
            row.push_back(entries[slots[probe(p[2] & maskRed, p[1] & maskGreen, p[0] & maskBlue)]].paletteIndex);
        }
        result.indices.push_back(row);
    }
    return result;
}

Bgr paletteAt(const std::vector<uint8_t>& palette, int i)
{
    return {palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]};
}

void expectGreyFrom(const std::vector<uint8_t>& palette, int first)
{
    for (int i = first; i < 256; ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        ASSERT_EQ(paletteAt(palette, i), (Bgr{128, 128, 128}));
        ASSERT_EQ(palette[4 * i + 3], 0);
    }
}

// ---------------------------------------------------------------------------------
TEST(HashColour, MatchesTheProductRule)
{
    const std::vector<std::tuple<uint8_t, uint8_t, uint8_t, uint16_t>> cases = {
        {0, 0, 0, 0}, {1, 2, 3, 60}, {10, 20, 30, 2899}, {255, 255, 255, 186}};
    for (const auto& [r, g, b, slot] : cases)
        EXPECT_EQ(HashColour(r, g, b), slot) << int(r) << "," << int(g) << "," << int(b);
}

// Few colours: every colour kept, ordered by count, ties by first appearance with
// the picture walked from its bottom row (first in memory) upwards.
TEST(ReduceByFrequency, KeepsFewColoursOrderedByCountThenFirstAppearance)
{
    const Bgr a{10, 20, 30}, b{200, 100, 0}, c{1, 2, 3}, d{255, 255, 255};
    // Memory order (bottom row first): counts a 3, b 2, c 2, d 1; b is met before c.
    const std::vector<Bgr> pixels = {d, b, c, a, //
                                     a, c, b, a};
    const Picture picture = makePicture(4, 2, pixels, 1);
    const Reduced reduced = reduceSeparately(picture);
    EXPECT_EQ(paletteAt(reduced.palette, 0), a);
    EXPECT_EQ(paletteAt(reduced.palette, 1), b);
    EXPECT_EQ(paletteAt(reduced.palette, 2), c);
    EXPECT_EQ(paletteAt(reduced.palette, 3), d);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reduced.palette[4 * i + 3], 0);
    expectGreyFrom(reduced.palette, 4);
    EXPECT_EQ(reduced.indices[0], (std::vector<uint8_t>{3, 1, 2, 0}));
    EXPECT_EQ(reduced.indices[1], (std::vector<uint8_t>{0, 2, 1, 0}));
}

TEST(ReduceByFrequency, OneColourGivesEntryZeroAndGreyElsewhere)
{
    for (int width : {1, 5, 1023}) {
        SCOPED_TRACE(width);
        const Bgr colour{7, 77, 177};
        const Picture picture = makePicture(width, 3, std::vector<Bgr>(static_cast<std::size_t>(width) * 3, colour), 2);
        const Reduced reduced = reduceSeparately(picture);
        EXPECT_EQ(paletteAt(reduced.palette, 0), colour);
        expectGreyFrom(reduced.palette, 1);
        for (const auto& row : reduced.indices)
            EXPECT_EQ(row, std::vector<uint8_t>(static_cast<std::size_t>(width), 0));
    }
}

// More colours than wanted: the most frequent keep their places, the others take the
// nearest palette colour, and an equal distance goes to the lower index.
TEST(ReduceByFrequency, OtherColoursTakeTheNearestPlaceLowerIndexOnTies)
{
    const Bgr a{0, 0, 0}, b{20, 0, 0}, midway{10, 0, 0}, nearB{18, 1, 0}, far{0, 0, 200};
    struct Case {
        const char* name;
        Bgr extra;
        uint8_t expected;
    };
    const std::vector<Case> cases = {{"tie goes to the lower index", midway, 0},
                                     {"nearer to the second", nearB, 1},
                                     {"equal to neither", far, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = makePicture(6, 1, {a, b, a, c.extra, b, a}, 3);
        const Reduced reduced = reduceSeparately(picture, 2);
        EXPECT_EQ(paletteAt(reduced.palette, 0), a);
        EXPECT_EQ(paletteAt(reduced.palette, 1), b);
        expectGreyFrom(reduced.palette, 2);
        EXPECT_EQ(reduced.indices[0], (std::vector<uint8_t>{0, 1, 0, c.expected, 1, 0}));
    }
}

TEST(ReduceByFrequency, KeepsTheMostFrequentOfUpTo2049ColoursExactly)
{
    // 2049 distinct colours; colour k appears 1 + (k % 5) times, so the palette takes
    // the 256 most frequent ones, first appearance breaking ties.
    std::vector<Bgr> pixels;
    std::vector<Bgr> colours;
    for (int k = 0; k < 2049; ++k)
        colours.push_back({static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k * 7)});
    for (int k = 0; k < 2049; ++k)
        for (int n = 0; n <= k % 5; ++n)
            pixels.push_back(colours[static_cast<std::size_t>(k)]);
    const int width = 61;
    while (pixels.size() % width)
        pixels.push_back(colours[4]); // raises colour 4's count further
    const Picture picture = makePicture(width, static_cast<int>(pixels.size() / width), pixels, 4);
    const Reduced reduced = reduceSeparately(picture);
    EXPECT_EQ(paletteAt(reduced.palette, 0), colours[4]);
    // Then the colours with five pixels (k % 5 == 4) in order of appearance.
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(paletteAt(reduced.palette, i), colours[static_cast<std::size_t>(4 + 5 * i)]) << i;
    const Reduced reference = referenceReduce(picture, 256, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(reduced.palette, reference.palette);
    EXPECT_EQ(reduced.indices, reference.indices);
}

// Too many colours: blue's lowest bit is dropped first, then red's, then green's,
// then blue's second bit; the palette holds the masked values.
TEST(ReduceByFrequency, DropsLowBitsBlueFirstThenRedThenGreen)
{
    struct Case {
        const char* name;
        int variantsBlue, variantsRed, variantsGreen; // low-bit variants per channel
        int bases;
        uint8_t expectedMaskRed, expectedMaskGreen, expectedMaskBlue;
    };
    // bases x variants distinct colours; each drop halves one channel's variants.
    const std::vector<Case> cases = {
        {"blue only", 2, 1, 1, 1500, 0xFF, 0xFF, 0xFE},
        {"blue then red", 2, 2, 1, 1500, 0xFE, 0xFF, 0xFE},
        {"blue, red, green", 2, 2, 2, 1500, 0xFE, 0xFE, 0xFE},
        {"second bit of blue", 4, 2, 2, 1200, 0xFE, 0xFE, 0xFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bgr> pixels;
        for (int base = 0; base < c.bases; ++base) {
            // Base colours spaced 4 apart in blue, 2 apart in red and green.
            const int blue = (base % 16) * 16, red = ((base / 16) % 16) * 16, green = (base / 256) * 32;
            for (int vb = 0; vb < c.variantsBlue; ++vb)
                for (int vr = 0; vr < c.variantsRed; ++vr)
                    for (int vg = 0; vg < c.variantsGreen; ++vg)
                        // A channel with variants varies in its low bits; one
                        // without keeps an odd value, to show that it stays exact.
                        pixels.push_back({static_cast<uint8_t>(blue + vb),
                                          static_cast<uint8_t>(green + (c.variantsGreen > 1 ? vg : 1)),
                                          static_cast<uint8_t>(red + (c.variantsRed > 1 ? vr : 1))});
        }
        const int width = 100;
        while (pixels.size() % width)
            pixels.push_back(pixels.front());
        const Picture picture = makePicture(width, static_cast<int>(pixels.size() / width), pixels, 5);
        const Reduced reduced = reduceSeparately(picture);
        bool oddRed = false, oddGreen = false, oddBlue = false;
        for (int i = 0; i < 256; ++i) {
            const Bgr entry = paletteAt(reduced.palette, i);
            ASSERT_EQ(entry.red & c.expectedMaskRed, entry.red) << i;
            ASSERT_EQ(entry.green & c.expectedMaskGreen, entry.green) << i;
            ASSERT_EQ(entry.blue & c.expectedMaskBlue, entry.blue) << i;
            oddRed |= (entry.red & 1) != 0;
            oddGreen |= (entry.green & 1) != 0;
            oddBlue |= (entry.blue & static_cast<uint8_t>(~c.expectedMaskBlue & 0xFF)) != 0;
        }
        // The channels not yet reduced keep their low bits.
        EXPECT_EQ(oddRed, c.expectedMaskRed == 0xFF);
        EXPECT_EQ(oddGreen, c.expectedMaskGreen == 0xFF);
        EXPECT_FALSE(oddBlue);
        const Reduced reference = referenceReduce(picture, 256, 0xFF, 0xFF, 0xFF);
        EXPECT_EQ(reduced.palette, reference.palette);
        EXPECT_EQ(reduced.indices, reference.indices);
    }
}

// rows8 written over rows24: the same indices as into a separate buffer, and the
// fill bytes of the 8-bit rows keep what the memory held before.
TEST(ReduceByFrequency, WritesOverTheInputAndLeavesRowFillAlone)
{
    std::mt19937 random(6);
    for (int width : {1, 2, 3, 4, 5, 1023}) {
        SCOPED_TRACE(width);
        const int height = 7;
        std::vector<Bgr> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.push_back({static_cast<uint8_t>(random() % 3 * 60), static_cast<uint8_t>(random() % 2 * 99),
                              static_cast<uint8_t>(i % 7)});
        const Picture picture = makePicture(width, height, pixels, 7);
        const Reduced separate = reduceSeparately(picture);

        std::vector<uint8_t> shared = picture.rows;
        std::vector<uint8_t> palette(1024);
        ReduceByFrequency(picture.header, palette.data(), shared.data(), shared.data(), 256, 0xFF, 0xFF, 0xFF);
        EXPECT_EQ(palette, separate.palette);
        const std::size_t stride8 = RowStride(width, 8);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = shared.data() + stride8 * static_cast<std::size_t>(y);
            EXPECT_EQ(std::vector<uint8_t>(row, row + width), separate.indices[static_cast<std::size_t>(y)]) << y;
            for (std::size_t x = static_cast<std::size_t>(width); x < stride8; ++x)
                EXPECT_EQ(row[x], picture.rows[stride8 * static_cast<std::size_t>(y) + x]) << y << "," << x;
        }
        // The separate buffer's fill bytes were not touched either.
        for (int y = 0; y < height; ++y)
            for (std::size_t x = static_cast<std::size_t>(width); x < stride8; ++x)
                EXPECT_EQ(separate.rows8[stride8 * static_cast<std::size_t>(y) + x], 0xAB);
    }
    // A picture 1023 pixels wide: 3072-byte input rows, 1024-byte output rows.
    EXPECT_EQ(RowStride(1023, 24), 3072u);
    EXPECT_EQ(RowStride(1023, 8), 1024u);
}

TEST(ReduceByFrequency, EmptyPictureGivesAGreyPalette)
{
    BitmapInfoHeader header;
    header.biBitCount = 24;
    std::vector<uint8_t> palette(1024, 1);
    ReduceByFrequency(header, palette.data(), nullptr, nullptr, 256, 0xFF, 0xFF, 0xFF);
    expectGreyFrom(palette, 0);
}

// ---------------------------------------------------------------------------------
// Byte identity with the reference over many pictures: widths 1..33 with garbage in
// the fill bytes, few to very many colours, several wanted counts and start masks.
struct SweepCase {
    const char* name;
    int colours; // distinct colours drawn from (0: all 2^24)
    int coloursWanted;
    uint8_t maskRed, maskGreen, maskBlue;
};

class QuantiserSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(QuantiserSweep, MatchesTheReference)
{
    const SweepCase& c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.colours + c.coloursWanted));
    std::vector<Bgr> pool;
    for (int i = 0; i < (c.colours ? c.colours : 1); ++i)
        pool.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
    auto drawColour = [&]() -> Bgr {
        if (c.colours == 0)
            return {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        // Skewed towards the first colours, in runs, as pictures are.
        const std::size_t k = std::min<std::size_t>(pool.size() - 1, (random() % pool.size()) * (random() % 4 + 1) / 4);
        return pool[k];
    };
    for (int width = 1; width <= 33; ++width)
        for (int height : {1, 4, 37}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height));
            std::vector<Bgr> pixels;
            while (pixels.size() < static_cast<std::size_t>(width * height)) {
                const Bgr colour = drawColour();
                for (uint32_t n = random() % 5; n > 0 && pixels.size() < static_cast<std::size_t>(width * height); --n)
                    pixels.push_back(colour);
            }
            const Picture picture = makePicture(width, height, pixels, random());
            const Reduced ours = reduceSeparately(picture, c.coloursWanted, c.maskRed, c.maskGreen, c.maskBlue);
            const Reduced reference = referenceReduce(picture, c.coloursWanted, c.maskRed, c.maskGreen, c.maskBlue);
            ASSERT_EQ(ours.palette, reference.palette);
            ASSERT_EQ(ours.indices, reference.indices);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, QuantiserSweep,
    ::testing::Values(SweepCase{"FewColours", 5, 256, 0xFF, 0xFF, 0xFF},
                      SweepCase{"FewColoursTwoWanted", 5, 2, 0xFF, 0xFF, 0xFF},
                      SweepCase{"OneWanted", 40, 1, 0xFF, 0xFF, 0xFF},
                      SweepCase{"ThreeHundredColours", 300, 256, 0xFF, 0xFF, 0xFF},
                      SweepCase{"SixteenWanted", 300, 16, 0xFF, 0xFF, 0xFF},
                      SweepCase{"AllColours", 0, 256, 0xFF, 0xFF, 0xFF},
                      SweepCase{"CoarseStartMasks", 0, 256, 0xF0, 0xF8, 0xFC}),
    [](const auto& info) { return std::string(info.param.name); });

// Large pictures that need several recounts, and chart-like ones.
struct LargeCase {
    const char* name;
    int width, height;
    int kind; // 0: noise over all colours, 1: gradients plus noise, 2: chart, 3: blocks, 4: columns
    uint8_t maskRed = 0xFF, maskGreen = 0xFF, maskBlue = 0xFF;
};

class QuantiserLarge : public ::testing::TestWithParam<LargeCase> {};

TEST_P(QuantiserLarge, MatchesTheReference)
{
    const LargeCase& c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.width + c.kind));
    std::vector<Bgr> pixels;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (c.kind == 0) {
                pixels.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
            } else if (c.kind == 1) {
                const int noise = static_cast<int>(random() % 9) - 4;
                pixels.push_back({static_cast<uint8_t>(std::clamp(x * 255 / c.width + noise, 0, 255)),
                                  static_cast<uint8_t>(std::clamp(y * 255 / c.height - noise, 0, 255)),
                                  static_cast<uint8_t>(std::clamp((x + y) * 127 / (c.width + c.height) + noise, 0, 255))});
            } else if (c.kind == 3) {
                // Blocks of 8 x 8 pixels in over 6000 colours: long runs, and the masks
                // that fit found from the colours counted.
                pixels.push_back({static_cast<uint8_t>(x / 8 * 2), static_cast<uint8_t>(y / 8 * 5),
                                  static_cast<uint8_t>((x / 8 + y / 8) % 256)});
            } else if (c.kind == 4) {
                // The same number of colours in columns one pixel wide: no runs to record.
                pixels.push_back({static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y / 64 * 40),
                                  static_cast<uint8_t>(x / 256 * 60)});
            } else {
                Bgr p{255, 255, 255};
                if (x % 50 == 0 || y % 40 == 0)
                    p = {192, 192, 192};
                if (std::abs(y - (c.height / 2 + (x * 3 / 7) % 40)) < 2)
                    p = {0, 0, 255};
                if (random() % 97 == 0) {
                    const uint8_t grey = static_cast<uint8_t>(random() % 256);
                    p = {grey, grey, grey};
                }
                pixels.push_back(p);
            }
        }
    const Picture picture = makePicture(c.width, c.height, pixels, 9);
    const Reduced ours = reduceSeparately(picture, 256, c.maskRed, c.maskGreen, c.maskBlue);
    const Reduced reference = referenceReduce(picture, 256, c.maskRed, c.maskGreen, c.maskBlue);
    ASSERT_EQ(ours.palette, reference.palette);
    ASSERT_EQ(ours.indices, reference.indices);
}

// Noise and photo-like pictures have more colours than one count keeps: start masks
// that do not keep a channel's top bits (0x7F) take the plain recount path, top-bit
// masks the packed one. Blocks and columns of a few thousand colours are counted once.
INSTANTIATE_TEST_SUITE_P(Pictures, QuantiserLarge,
                         ::testing::Values(LargeCase{"Noise", 301, 127, 0}, LargeCase{"PhotoLike", 1023, 369, 1},
                                           LargeCase{"Chart", 1023, 369, 2},
                                           LargeCase{"ThousandsOfColoursInBlocks", 1023, 369, 3},
                                           LargeCase{"ThousandsOfColoursInColumns", 1023, 369, 4},
                                           LargeCase{"NoiseCoarseStart", 301, 127, 0, 0xF8, 0xFC, 0xFE},
                                           LargeCase{"NoiseOddMasks", 211, 97, 0, 0xFF, 0xFF, 0x7F},
                                           LargeCase{"PhotoOddMasks", 400, 150, 1, 0x3F, 0xFF, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Anti-aliased charts (long runs, hundreds of colours) through the fast paths: the
// count that records its runs so that the mapping needs no second look at the pixels,
// its fallback when a picture has too many short runs for the record, and the walk
// of a top-down picture from its last row (PixelRows24 with a negative step).
Picture chartPicture(const testing::AntiAliasedChart& chart, bool dithered)
{
    std::vector<Bgr> memoryOrder;
    for (int y = chart.height - 1; y >= 0; --y)
        for (int x = 0; x < chart.width; ++x) {
            const uint8_t* p = chart.pixels.data() + 3 * (static_cast<std::size_t>(y) * chart.width + x);
            Bgr colour{p[0], p[1], p[2]};
            if (dithered && (x + y) % 2 == 0) // a checkerboard over the ground: runs of one pixel
                colour.green = static_cast<uint8_t>(colour.green ^ 1);
            memoryOrder.push_back(colour);
        }
    return makePicture(chart.width, chart.height, memoryOrder, 11);
}

TEST(ReduceByFrequency, AntiAliasedChartsMatchTheReference)
{
    for (const bool dithered : {false, true})
        for (const auto& [width, height] : {std::pair{1023, 369}, std::pair{130, 41}}) {
            SCOPED_TRACE(std::string(dithered ? "dithered " : "") + std::to_string(width));
            const Picture picture = chartPicture(testing::drawAntiAliasedChart(width, height, 3), dithered);
            const Reduced reference = referenceReduce(picture, 256, 0xFF, 0xFF, 0xFF);
            const Reduced reduced = reduceSeparately(picture);
            ASSERT_EQ(reduced.palette, reference.palette);
            ASSERT_EQ(reduced.indices, reference.indices);

            // The same picture stored top row first, walked from its last row up.
            const std::size_t stride = RowStride(width, 24);
            std::vector<uint8_t> topDown(picture.rows.size());
            for (int y = 0; y < height; ++y)
                std::memcpy(topDown.data() + stride * static_cast<std::size_t>(height - 1 - y),
                            picture.rows.data() + stride * static_cast<std::size_t>(y), stride);
            PixelRows24 rows;
            rows.first = topDown.data() + stride * static_cast<std::size_t>(height - 1);
            rows.step = -static_cast<std::ptrdiff_t>(stride);
            rows.width = width;
            rows.height = height;
            std::vector<uint8_t> palette(1024), rows8(RowStride(width, 8) * static_cast<std::size_t>(height));
            ReduceRowsByFrequency(rows, palette.data(), rows8.data(), 256, 0xFF, 0xFF, 0xFF);
            ASSERT_EQ(palette, reference.palette);
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = rows8.data() + RowStride(width, 8) * static_cast<std::size_t>(y);
                ASSERT_EQ(std::vector<uint8_t>(row, row + width), reference.indices[static_cast<std::size_t>(y)]);
            }
        }
}

} // namespace
} // namespace vizode::gif
