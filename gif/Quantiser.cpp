#include "Quantiser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <array>
#include <memory>
#include <numeric>

namespace vizode::gif {

namespace {

// A pixel as one number: blue in the low byte, then green, then red, the byte order
// of a 24-bit DIB pixel.
inline uint32_t rawPixel(const uint8_t* pixel)
{
    return pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16);
}

// The same for a pixel that has another pixel after it in its row, read as one word.
inline uint32_t rawPixelFollowed(const uint8_t* pixel)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, pixel, 4);
        return word & 0x00FFFFFFu;
    } else {
        return rawPixel(pixel);
    }
}

inline uint32_t maskKey(const ColourHistogram& histogram)
{
    return histogram.MaskBlue | (uint32_t{histogram.MaskGreen} << 8)
        | (uint32_t{histogram.MaskRed} << 16);
}

inline uint32_t entryKey(const HistogramEntry& entry)
{
    return entry.Blue | (uint32_t{entry.Green} << 8) | (uint32_t{entry.Red} << 16);
}

inline uint16_t slotOf(uint32_t key)
{
    return HashColour(static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
                      static_cast<uint8_t>(key));
}

// Index of the entry of key, adding it when it is new; -1 when it is new and the
// histogram is full.
int findOrAdd(ColourHistogram& histogram, uint32_t key)
{
    uint32_t slot = slotOf(key);
    for (;;) {
        const uint16_t index = histogram.HashSlots[slot];
        if (index == HistogramEmptySlot)
            break;
        if (entryKey(histogram.Entries[index]) == key)
            return index;
        slot = slot + 1 == HistogramSlotCount ? 0 : slot + 1;
    }
    if (histogram.EntryCount == HistogramCapacity)
        return -1;
    const int index = histogram.EntryCount++;
    HistogramEntry& entry = histogram.Entries[index];
    entry.Blue = static_cast<uint8_t>(key);
    entry.Green = static_cast<uint8_t>(key >> 8);
    entry.Red = static_cast<uint8_t>(key >> 16);
    entry.PixelCount = 0; // the caller adds the pixels
    entry.PaletteIndex = 0;
    histogram.HashSlots[slot] = static_cast<uint16_t>(index);
    return index;
}

// Index of the entry of key, or -1 when the histogram does not hold it.
int find(const ColourHistogram& histogram, uint32_t key)
{
    uint32_t slot = slotOf(key);
    for (;;) {
        const uint16_t index = histogram.HashSlots[slot];
        if (index == HistogramEmptySlot)
            return -1;
        if (entryKey(histogram.Entries[index]) == key)
            return index;
        slot = slot + 1 == HistogramSlotCount ? 0 : slot + 1;
    }
}

PixelRows24 rowsOf(const BitmapInfoHeader& header, const uint8_t* rows24)
{
    PixelRows24 rows;
    rows.first = rows24;
    rows.step = static_cast<std::ptrdiff_t>(RowStride(header.biWidth, 24));
    rows.width = header.biWidth > 0 && header.biHeight > 0 ? header.biWidth : 0;
    rows.height = header.biWidth > 0 && header.biHeight > 0 ? header.biHeight : 0;
    return rows;
}

// End of the run of pixel that goes on at least up to `from`, in a row of width
// pixels. Eight pixels (24 bytes) are compared at a time with the colour repeated;
// the first differing byte tells where the run ends.
[[gnu::always_inline]] inline std::size_t runEnd(const uint8_t* row, std::size_t from, std::size_t width,
                                                 uint32_t pixel)
{
    std::size_t end = from;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t colour = pixel;
        const uint64_t pattern0 = colour | (colour << 24) | (colour << 48);
        const uint64_t pattern1 = (colour >> 16) | (colour << 8) | (colour << 32) | (colour << 56);
        const uint64_t pattern2 = (colour >> 8) | (colour << 16) | (colour << 40);
        while (end + 8 <= width) {
            uint64_t words[3];
            std::memcpy(words, row + 3 * end, 24);
            const uint64_t differ0 = words[0] ^ pattern0;
            const uint64_t differ1 = words[1] ^ pattern1;
            const uint64_t differ2 = words[2] ^ pattern2;
            if ((differ0 | differ1 | differ2) != 0) {
                const int firstByte = differ0 != 0 ? std::countr_zero(differ0) / 8
                    : differ1 != 0                 ? 8 + std::countr_zero(differ1) / 8
                                                   : 16 + std::countr_zero(differ2) / 8;
                return end + static_cast<std::size_t>(firstByte / 3);
            }
            end += 8;
        }
    }
    while (end < width && rawPixel(row + 3 * end) == pixel)
        ++end;
    return end;
}

// Calls visit(pixel, row, x, count) for every run of equal pixels of each row, in
// memory order (bottom row of the picture first), until visit returns false.
// Neighbouring pixels mostly share their colour (a chart is long runs of one
// colour), so runs are measured eight pixels at a time and whoever visits them does
// its work once per run instead of once per pixel. A run is visited before any
// pixel after it has been changed, and visitors write only at or before the run's
// own input bytes, so the output may overwrite the input.
template <class Visit>
bool forEachRun(const PixelRows24& rows24, Visit&& visit)
{
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows24.height); ++y) {
        const uint8_t* row = rows24.row(y);
        std::size_t x = 0;
        // All but the last pixel of a row are read as four bytes, the fourth being
        // the next pixel's first: one load instead of three.
        while (x + 1 < width) {
            const uint32_t pixel = rawPixelFollowed(row + 3 * x);
            std::size_t end = x + 1;
            if (end + 1 < width ? rawPixelFollowed(row + 3 * end) == pixel : rawPixel(row + 3 * end) == pixel)
                end = runEnd(row, end + 1, width, pixel);
            if (!visit(pixel, y, x, end - x))
                return false;
            x = end;
        }
        if (x < width && !visit(rawPixel(row + 3 * x), y, x, std::size_t{1}))
            return false;
    }
    return true;
}

// A small direct-mapped memo of pixel -> entry (or palette index) in front of the
// histogram's probing: a picture's few frequent colours then cost one compare.
class ColourMemo {
public:
    ColourMemo() { std::fill(std::begin(m_pixels), std::end(m_pixels), NoPixel); }

    // The remembered value of pixel, or -1.
    int find(uint32_t pixel) const
    {
        const uint32_t slot = slotOf(pixel);
        return m_pixels[slot] == pixel ? m_values[slot] : -1;
    }
    void remember(uint32_t pixel, int value)
    {
        const uint32_t slot = slotOf(pixel);
        m_pixels[slot] = pixel;
        m_values[slot] = static_cast<uint16_t>(value);
    }

private:
    static constexpr uint32_t NoPixel = 0xFFFFFFFF; // pixels have 24 bits
    static uint32_t slotOf(uint32_t pixel) { return (pixel * 2654435761u) >> 24; }

    uint32_t m_pixels[256];
    uint16_t m_values[256];
};

// Writes count copies of value; short runs are the common case.
inline void fillIndices(uint8_t* target, uint8_t value, std::size_t count)
{
    if (count <= 16) {
        for (std::size_t i = 0; i < count; ++i)
            target[i] = value;
    } else {
        std::memset(target, value, count);
    }
}

// Calls visit(pixel bytes, row, x) for every pixel in memory order. For pictures of many
// colours, where runs are short and measuring them costs more than it saves.
template <class Visit>
void forEachPixel(const PixelRows24& rows24, Visit&& visit)
{
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(rows24.height); ++y) {
        const uint8_t* row = rows24.row(y);
        for (std::size_t x = 0; x < width; ++x)
            visit(row + 3 * x, y, x);
    }
}

// ---------------------------------------------------------------------------------
// Channel masks and the order in which they lose bits.
struct Masks {
    uint8_t red = 0xFF;
    uint8_t green = 0xFF;
    uint8_t blue = 0xFF;
};

// One more low bit dropped. From three equal masks this drops blue's bit first, then
// red's, then green's, and repeats.
Masks coarser(Masks masks)
{
    if (masks.green > masks.red)
        masks.green = static_cast<uint8_t>(masks.green << 1);
    else if (masks.red > masks.blue)
        masks.red = static_cast<uint8_t>(masks.red << 1);
    else
        masks.blue = static_cast<uint8_t>(masks.blue << 1);
    return masks;
}

// A mask that keeps the top bits of a channel (0xFF shifted left): every coarser
// mask then keeps a subset of its bits, so colours that are equal under one mask
// stay equal under every later one.
bool keepsTopBits(uint8_t mask)
{
    const unsigned dropped = static_cast<uint8_t>(~mask);
    return (dropped & (dropped + 1)) == 0;
}

// The kept bits of a colour under top-bit masks, packed into one small number, so
// that tables indexed by it replace hashing once a few bits have been dropped.
class PackedColour {
public:
    explicit PackedColour(Masks masks)
        : m_redBits(std::popcount(masks.red)), m_greenBits(std::popcount(masks.green)),
          m_blueBits(std::popcount(masks.blue))
    {
        for (uint32_t value = 0; value < 256; ++value) {
            m_redPart[value] = (value >> (8 - m_redBits)) << (m_greenBits + m_blueBits);
            m_greenPart[value] = (value >> (8 - m_greenBits)) << m_blueBits;
            m_bluePart[value] = value >> (8 - m_blueBits);
        }
    }

    // The packed colour of a 24-bit pixel in memory (blue, green, red), by table.
    uint32_t packPixel(const uint8_t* pixel) const
    {
        return m_bluePart[pixel[0]] | m_greenPart[pixel[1]] | m_redPart[pixel[2]];
    }

    // The colour of a packed colour as pixel bytes (blue, green, red), the bits the
    // masks drop 0.
    void unpack(uint32_t packed, uint8_t* pixel) const
    {
        auto channel = [](uint32_t bits, int count) {
            return static_cast<uint8_t>(count == 0 ? 0 : (bits & ((1u << count) - 1)) << (8 - count));
        };
        pixel[0] = channel(packed, m_blueBits);
        pixel[1] = channel(packed >> m_blueBits, m_greenBits);
        pixel[2] = channel(packed >> (m_blueBits + m_greenBits), m_redBits);
    }

    int bits() const { return m_redBits + m_greenBits + m_blueBits; }

private:
    int m_redBits, m_greenBits, m_blueBits;
    uint32_t m_redPart[256], m_greenPart[256], m_bluePart[256];
};

// Packed tables are used from this many kept bits down: the record of a count and a
// place in the order per packed colour takes 192 KiB, about half a byte per pixel of
// a chart capture, and is given back before the index rows are taken.
constexpr int MaxPackedBits = 15;

std::size_t countOf(const std::vector<uint64_t>& set)
{
    std::size_t count = 0;
    for (uint64_t word : set)
        count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

// Merges every colour of the set whose packed bit `bit` is 1 into the colour with
// that bit 0: the set of colours present once that bit is dropped, in the same
// numbering (dropped bits stay 0).
void dropPackedBit(std::vector<uint64_t>& set, int bit)
{
    if (bit < 6) {
        // Both colours of a pair lie in one word, 2^bit positions apart.
        static constexpr uint64_t LowHalves[6] = {0x5555555555555555ull, 0x3333333333333333ull,
                                                  0x0F0F0F0F0F0F0F0Full, 0x00FF00FF00FF00FFull,
                                                  0x0000FFFF0000FFFFull, 0x00000000FFFFFFFFull};
        const int distance = 1 << bit;
        for (uint64_t& word : set)
            word = (word | (word >> distance)) & LowHalves[bit];
    } else {
        // The pair lies in two words, 2^(bit - 6) words apart.
        const std::size_t distance = std::size_t{1} << (bit - 6);
        for (std::size_t word = 0; word < set.size(); ++word)
            if ((word & distance) == 0 && word + distance < set.size()) {
                set[word] |= set[word + distance];
                set[word + distance] = 0;
            }
    }
}

// The colours of a picture with more colours than the histogram holds, recorded in
// one pass under the first masks of the dropping sequence that keep at most
// MaxPackedBits bits (the recorded level): each packed colour's pixel count, and the
// packed colours in order of first appearance. Every later mask keeps a subset of the
// recorded bits, so the colours under it, their counts and their order of first
// appearance all follow from the record, without reading the pixels again: the masks
// that make the picture fit (merging the colours that differ only in the bit
// dropped), the histogram under them (the same entries in the same order with the
// same counts as CountColours builds), and each recorded colour's palette index for
// the mapping pass.
class PackedRecord {
public:
    explicit PackedRecord(Masks start) : m_level(recordedLevel(start)), m_packing(m_level)
    {
        m_colourCount = std::size_t{1} << m_packing.bits();
        // The counts, then the order at two bytes a colour, in one block, given back
        // before the index rows are taken so that they may use it.
        m_words.assign(m_colourCount + m_colourCount / 2 + 1, 0);
    }

    void record(const PixelRows24& rows24)
    {
        uint32_t* const counts = m_words.data();
        unsigned char* const order = orderBytes();
        std::size_t found = 0;
        forEachPixel(rows24, [&](const uint8_t* pixel, std::size_t, std::size_t) {
            // A new colour is rare beside the pixels (a few in a hundred even in a
            // photograph at these bits), so it is branched on: cheaper than a store
            // per pixel.
            const uint32_t packed = m_packing.packPixel(pixel);
            const uint32_t count = counts[packed];
            if (count == 0) {
                const uint16_t packed16 = static_cast<uint16_t>(packed);
                std::memcpy(order + 2 * found, &packed16, 2);
                ++found;
            }
            counts[packed] = count + 1;
        });
        m_found = found;
    }

    // The first masks of the dropping sequence under which the histogram holds the
    // colours, into fitting; false when the recorded level already fits (the steps
    // before it must then be counted from the pixels).
    bool findFittingMasks(Masks& fitting) const
    {
        if (m_found <= static_cast<std::size_t>(HistogramCapacity))
            return false;
        std::vector<uint64_t> present(m_colourCount / 64 + 1, 0);
        for (std::size_t i = 0; i < m_found; ++i) {
            const uint32_t packed = orderAt(i);
            present[packed / 64] |= uint64_t{1} << (packed % 64);
        }
        // Each further step drops the lowest kept bit of one channel. In the packed
        // numbering blue takes the lowest bits, then green, then red.
        auto keptBits = [](uint8_t mask) { return std::popcount(static_cast<unsigned>(mask)); };
        const int blueStart = 0;
        const int greenStart = keptBits(m_level.blue);
        const int redStart = greenStart + keptBits(m_level.green);
        Masks level = m_level;
        for (int step = 0; countOf(present) > HistogramCapacity && step < 24; ++step) {
            const Masks next = coarser(level);
            if (next.blue != level.blue)
                dropPackedBit(present, blueStart + keptBits(m_level.blue) - keptBits(level.blue));
            else if (next.green != level.green)
                dropPackedBit(present, greenStart + keptBits(m_level.green) - keptBits(level.green));
            else
                dropPackedBit(present, redStart + keptBits(m_level.red) - keptBits(level.red));
            level = next;
        }
        fitting = level;
        return true;
    }

    // Fills the histogram (reset to the fitting masks) from the record; false if the
    // colours do not fit it (cannot happen for masks found by findFittingMasks). The
    // entries are found through a table indexed by the packed colour, and the hash
    // slots are left empty: masked values are multiples of 2^k, so the product behind
    // HashColour would pile most colours onto a few slots.
    bool fillHistogram(ColourHistogram& histogram)
    {
        const Masks masks{histogram.MaskRed, histogram.MaskGreen, histogram.MaskBlue};
        m_fitting = PackedColour(masks);
        m_entryOf.assign(std::size_t{1} << m_fitting.bits(), NoEntry);
        const uint32_t mask = maskKey(histogram);
        const uint32_t* const counts = m_words.data();
        for (std::size_t i = 0; i < m_found; ++i) {
            const uint32_t packed = orderAt(i);
            uint8_t pixel[3];
            m_packing.unpack(packed, pixel);
            uint16_t& entry = m_entryOf[m_fitting.packPixel(pixel)];
            if (entry == NoEntry) {
                if (histogram.EntryCount == HistogramCapacity)
                    return false;
                entry = static_cast<uint16_t>(histogram.EntryCount++);
                HistogramEntry& added = histogram.Entries[entry];
                const uint32_t colour = rawPixel(pixel) & mask;
                added.Blue = static_cast<uint8_t>(colour);
                added.Green = static_cast<uint8_t>(colour >> 8);
                added.Red = static_cast<uint8_t>(colour >> 16);
                added.PixelCount = 0;
                added.PaletteIndex = 0;
            }
            histogram.Entries[entry].PixelCount += static_cast<int32_t>(counts[packed]);
        }
        return true;
    }

    // The palette index of every colour under the fitting masks, by its packed colour
    // (fittingPacking), once the palette is chosen. The record itself is given back.
    ScratchVector<uint8_t> paletteIndices(const ColourHistogram& histogram)
    {
        m_words = ScratchVector<uint32_t>();
        ScratchVector<uint8_t> indexOf(m_entryOf.size(), 0);
        for (std::size_t packed = 0; packed < m_entryOf.size(); ++packed)
            if (m_entryOf[packed] != NoEntry)
                indexOf[packed] = histogram.Entries[m_entryOf[packed]].PaletteIndex;
        m_entryOf = ScratchVector<uint16_t>();
        return indexOf;
    }
    const PackedColour& fittingPacking() const { return m_fitting; }

private:
    static constexpr uint16_t NoEntry = 0xFFFF;

    static Masks recordedLevel(Masks start)
    {
        Masks level = coarser(start);
        for (int step = 0; PackedColour(level).bits() > MaxPackedBits && step < 24; ++step)
            level = coarser(level);
        return level;
    }

    unsigned char* orderBytes() { return reinterpret_cast<unsigned char*>(m_words.data() + m_colourCount); }
    uint32_t orderAt(std::size_t i) const
    {
        uint16_t packed = 0;
        std::memcpy(&packed, reinterpret_cast<const unsigned char*>(m_words.data() + m_colourCount) + 2 * i, 2);
        return packed;
    }

    Masks m_level;
    PackedColour m_packing;
    PackedColour m_fitting{Masks{}};
    std::size_t m_colourCount = 0;
    std::size_t m_found = 0;
    ScratchVector<uint32_t> m_words;
    ScratchVector<uint16_t> m_entryOf;
};

} // namespace

void ColourHistogram::reset(uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue)
{
    MaskRed = maskRed;
    MaskGreen = maskGreen;
    MaskBlue = maskBlue;
    EntryCount = 0;
    std::fill(std::begin(HashSlots), std::end(HashSlots), HistogramEmptySlot);
}

uint16_t HashColour(uint8_t red, uint8_t green, uint8_t blue)
{
    // The largest product, 510 cubed, fits easily in 32 bits.
    const uint32_t product = (uint32_t{red} + green) * (uint32_t{green} + blue) * (uint32_t{blue} + red);
    return static_cast<uint16_t>(product % HistogramSlotCount);
}

namespace {

// The runs a count has met, in memory order, each as its colour's number and length,
// so that the indices can be written without reading the 24-bit pixels again, or
// handed over as runs. A picture of many short runs would need too much room: past a
// run for every pixelsPerRun pixels the record gives up, and the pixels are read again.
class RunRecord {
public:
    explicit RunRecord(const PixelRows24& rows, std::size_t pixelsPerRun = 8)
        : m_capacity(static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(rows.height) / pixelsPerRun + 1)
    {
        m_record.width = rows.width;
        m_record.height = rows.height;
        m_record.runs.reserve(m_capacity);
        m_record.rowStarts.reserve(static_cast<std::size_t>(rows.height) + 1);
    }

    bool complete() const { return m_complete; }

    void add(int entry, std::size_t x, std::size_t run)
    {
        if (!m_complete)
            return;
        if (x == 0)
            m_record.rowStarts.push_back(static_cast<uint32_t>(m_record.runs.size()));
        for (; run > IndexRuns::MaxLength; run -= IndexRuns::MaxLength)
            push(entry, IndexRuns::MaxLength);
        push(entry, run);
    }

    // Writes each run's palette index, indexOf[value], into the 8-bit rows.
    void map(const std::vector<uint8_t>& indexOf, const PixelRows24& rows24, uint8_t* rows8) const
    {
        const std::size_t width = static_cast<std::size_t>(rows24.width);
        const std::size_t stride8 = RowStride(rows24.width, 8);
        uint8_t* row = rows8;
        std::size_t x = 0;
        for (const uint32_t run : m_record.runs) {
            const std::size_t length = IndexRuns::lengthOf(run);
            fillIndices(row + x, indexOf[IndexRuns::valueOf(run)], length);
            x += length;
            if (x == width) { // runs never cross a row's end
                x = 0;
                row += stride8;
            }
        }
    }

    // The record as runs, each value's palette index being indexOf[value].
    void handOver(std::vector<uint8_t> indexOf, IndexRuns& runs)
    {
        m_record.rowStarts.push_back(static_cast<uint32_t>(m_record.runs.size()));
        m_record.indexOf = std::move(indexOf);
        runs = std::move(m_record);
    }

private:
    void push(int entry, std::size_t run)
    {
        if (m_record.runs.size() == m_capacity) {
            m_complete = false;
            // Given back at once (an assignment of {} would keep the room).
            m_record.runs = ScratchVector<uint32_t>();
            m_record.rowStarts = std::vector<uint32_t>();
            return;
        }
        m_record.runs.push_back(static_cast<uint32_t>(entry) | (static_cast<uint32_t>(run) << IndexRuns::ValueBits));
    }

    std::size_t m_capacity;
    bool m_complete = true;
    IndexRuns m_record;
};

// The distinct (masked) colours of a picture, numbered in order of first appearance,
// with their pixel counts: an open-addressing table that grows with the colours found,
// up to MaxColours. One counting pass fills it, whatever the number of colours the
// histogram can hold; the masks that make the picture fit, and the histogram under
// them, then follow from the colours alone, without reading the pixels again.
class ExactColours {
public:
    static constexpr uint32_t MaxColours = 16384;

    ExactColours() { resize(4096); }

    uint32_t size() const { return static_cast<uint32_t>(m_colours.size()); }
    uint32_t colour(uint32_t number) const { return m_colours[number]; }
    uint32_t count(uint32_t number) const { return m_counts[number]; }
    void add(uint32_t number, std::size_t pixels) { m_counts[number] += static_cast<uint32_t>(pixels); }

    // The number of colour key, adding it when it is new; -1 when it is new and the
    // table is full.
    int findOrAdd(uint32_t key)
    {
        for (uint32_t slot = slotOf(key);; slot = (slot + 1) & m_slotMask) {
            const uint64_t stored = m_slots[slot];
            if (stored == 0)
                break;
            if (static_cast<uint32_t>(stored >> 32) == key)
                return static_cast<int>(static_cast<uint32_t>(stored) - 1);
        }
        if (size() == MaxColours)
            return -1;
        if (2 * (size() + 1) > m_slots.size())
            resize(2 * m_slots.size());
        const uint32_t number = size();
        m_colours.push_back(key);
        m_counts.push_back(0);
        place(key, number);
        return static_cast<int>(number);
    }

    // The number of colour key, or -1.
    int find(uint32_t key) const
    {
        for (uint32_t slot = slotOf(key);; slot = (slot + 1) & m_slotMask) {
            const uint64_t stored = m_slots[slot];
            if (stored == 0)
                return -1;
            if (static_cast<uint32_t>(stored >> 32) == key)
                return static_cast<int>(static_cast<uint32_t>(stored) - 1);
        }
    }

private:
    uint32_t slotOf(uint32_t key) const { return (key * 0x9E3779B1u) >> m_shift; }

    void place(uint32_t key, uint32_t number)
    {
        uint32_t slot = slotOf(key);
        while (m_slots[slot] != 0)
            slot = (slot + 1) & m_slotMask;
        m_slots[slot] = (uint64_t{key} << 32) | (number + 1);
    }

    void resize(std::size_t slotCount)
    {
        m_slots.assign(slotCount, 0);
        m_slotMask = static_cast<uint32_t>(slotCount - 1);
        m_shift = static_cast<uint32_t>(32 - std::countr_zero(slotCount));
        for (uint32_t number = 0; number < size(); ++number)
            place(m_colours[number], number);
    }

    ScratchVector<uint64_t> m_slots; // colour << 32 | (number + 1); 0 when empty
    uint32_t m_slotMask = 0;
    uint32_t m_shift = 0;
    std::vector<uint32_t> m_colours;
    std::vector<uint32_t> m_counts;
};

// Counts the masked colours of all pixels into colours and records the runs; false
// when the picture has more colours than the table holds. A photograph is given up
// early: once it has more colours than the histogram holds and more than one colour
// for every eight pixels so far, it is far from fitting the table.
bool countExactColours(ExactColours& colours, uint32_t mask, const PixelRows24& rows24, RunRecord& record)
{
    ColourMemo memo; // numbers never change while counting
    const std::size_t width = static_cast<std::size_t>(rows24.width);
    // The step per run is inlined into the walk: a call per run would cost as much as the step.
    return forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run)
                                  __attribute__((always_inline)) {
        int number = memo.find(pixel);
        if (number < 0) {
            number = colours.findOrAdd(pixel & mask);
            if (number < 0)
                return false;
            if (colours.size() > HistogramCapacity && 8 * std::size_t{colours.size()} > y * width + x)
                return false;
            memo.remember(pixel, number);
        }
        colours.add(static_cast<uint32_t>(number), run);
        record.add(number, x, run);
        return true;
    });
}

// The number of distinct colours among the counted ones under masks.
std::size_t distinctUnder(const ExactColours& colours, Masks masks)
{
    const uint32_t mask = masks.blue | (uint32_t{masks.green} << 8) | (uint32_t{masks.red} << 16);
    ExactColours masked;
    for (uint32_t number = 0; number < colours.size(); ++number)
        masked.findOrAdd(colours.colour(number) & mask);
    return masked.size();
}

// The histogram of the counted colours under masks (which must make them fit): the
// entries in order of first appearance with their counts, exactly as counting the
// pixels under those masks builds them, and the entry of each counted colour.
void histogramOf(const ExactColours& colours, Masks masks, ColourHistogram& histogram, std::vector<uint16_t>& entryOf)
{
    histogram.reset(masks.red, masks.green, masks.blue);
    const uint32_t mask = maskKey(histogram);
    entryOf.resize(colours.size());
    for (uint32_t number = 0; number < colours.size(); ++number) {
        const int entry = findOrAdd(histogram, colours.colour(number) & mask);
        histogram.Entries[entry].PixelCount += static_cast<int32_t>(colours.count(number));
        entryOf[number] = static_cast<uint16_t>(entry);
    }
}

bool countColours(ColourHistogram& histogram, const PixelRows24& rows24)
{
    const uint32_t mask = maskKey(histogram);
    ColourMemo memo; // entries never move while counting
    return forEachRun(rows24, [&](uint32_t pixel, std::size_t, std::size_t, std::size_t run) {
        int entry = memo.find(pixel);
        if (entry < 0) {
            entry = findOrAdd(histogram, pixel & mask);
            if (entry < 0)
                return false; // a colour beyond the capacity
            memo.remember(pixel, entry);
        }
        histogram.Entries[entry].PixelCount += static_cast<int32_t>(run);
        return true;
    });
}

void mapToPalette(const ColourHistogram& histogram, const PixelRows24& rows24, uint8_t* rows8)
{
    // Output index x of row y lies before input byte 3x of row y (8-bit rows are never
    // longer than 24-bit ones) and a run's indices are written only after its pixels
    // have been read, so writing over the input never destroys a pixel still to come.
    const uint32_t mask = maskKey(histogram);
    const std::size_t stride8 = RowStride(rows24.width, 8);
    ColourMemo memo;
    forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run) {
        int index = memo.find(pixel);
        if (index < 0) {
            const int entry = find(histogram, pixel & mask);
            index = entry >= 0 ? histogram.Entries[entry].PaletteIndex : 0;
            memo.remember(pixel, index);
        }
        fillIndices(rows8 + stride8 * y + x, static_cast<uint8_t>(index), run);
        return true;
    });
}

} // namespace

bool CountColours(ColourHistogram& histogram, const BitmapInfoHeader& header, const uint8_t* rows24)
{
    return countColours(histogram, rowsOf(header, rows24));
}

// Where the compiler can make a second copy of a function for AVX2 and pick one when
// the program starts, the nearest-colour search gets one: it compares 8 palette colours
// at a time instead of 4, with a native minimum. Not under ThreadSanitizer: the choice
// runs before its runtime has started, and the instrumented chooser crashes the program.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define VIZODE_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VIZODE_AVX2_CLONE
#define VIZODE_AVX2_CLONE
#endif

// Gives every entry that still has a count the index of its nearest palette colour
// (256 places, channels given apart; places beyond the last hold a colour far outside
// the RGB cube). A distance is at most 3 x 1255^2, below 2^23, so distance << 8 | index
// fits in 31 bits, and the smallest such key is the nearest colour with the lowest
// index among equals: one minimum over 256 keys, no second look for the index.
VIZODE_AVX2_CLONE
void giveNearestPlaces(HistogramEntry* entries, int count, const int16_t* paletteRed, const int16_t* paletteGreen,
                       const int16_t* paletteBlue)
{
    for (int e = 0; e < count; ++e) {
        HistogramEntry& entry = entries[e];
        if (entry.PixelCount == 0)
            continue;
        const int16_t red = entry.Red, green = entry.Green, blue = entry.Blue;
        int32_t best = INT32_MAX;
        for (int32_t j = 0; j < 256; ++j) {
            const int16_t dr = static_cast<int16_t>(red - paletteRed[j]);
            const int16_t dg = static_cast<int16_t>(green - paletteGreen[j]);
            const int16_t db = static_cast<int16_t>(blue - paletteBlue[j]);
            const int32_t distance = int32_t{dr} * dr + int32_t{dg} * dg + int32_t{db} * db;
            best = std::min(best, (distance << 8) | j);
        }
        entry.PaletteIndex = static_cast<uint8_t>(best & 0xFF);
    }
}

void ChoosePaletteByFrequency(ColourHistogram& histogram, uint8_t* palette, int coloursWanted)
{
    const int wanted = std::clamp(coloursWanted, 0, 256);
    const int count = histogram.EntryCount;
    const int places = std::min(wanted, count);

    // The winners of "largest count, the first met among equals", taken one after
    // the other, are the entries in order of decreasing count and then increasing
    // index; a partial sort finds them without rescanning the histogram per place.
    std::array<uint16_t, HistogramCapacity> order;
    std::iota(order.begin(), order.begin() + count, uint16_t{0});
    const HistogramEntry* entries = histogram.Entries;
    std::partial_sort(order.begin(), order.begin() + places, order.begin() + count,
                      [entries](uint16_t a, uint16_t b) {
                          return entries[a].PixelCount > entries[b].PixelCount
                              || (entries[a].PixelCount == entries[b].PixelCount && a < b);
                      });

    // Places beyond the last one hold a colour far outside the RGB cube, so that
    // the nearest-colour search below can run over all 256 without ever picking
    // them. Differences stay within 16 bits (at most 1255), which lets the search
    // use 16-bit multiplies that widen into 32-bit sums.
    constexpr int16_t Outside = 1000;
    std::array<int16_t, 256> paletteRed, paletteGreen, paletteBlue;
    paletteRed.fill(Outside);
    paletteGreen.fill(Outside);
    paletteBlue.fill(Outside);
    for (int i = 0; i < places; ++i) {
        HistogramEntry& winner = histogram.Entries[order[static_cast<std::size_t>(i)]];
        winner.PaletteIndex = static_cast<uint8_t>(i);
        winner.PixelCount = 0;
        palette[4 * i + 0] = winner.Blue;
        palette[4 * i + 1] = winner.Green;
        palette[4 * i + 2] = winner.Red;
        palette[4 * i + 3] = 0;
        paletteRed[static_cast<std::size_t>(i)] = winner.Red;
        paletteGreen[static_cast<std::size_t>(i)] = winner.Green;
        paletteBlue[static_cast<std::size_t>(i)] = winner.Blue;
    }
    for (int i = places; i < 256; ++i) {
        palette[4 * i + 0] = 128;
        palette[4 * i + 1] = 128;
        palette[4 * i + 2] = 128;
        palette[4 * i + 3] = 0;
    }

    // Colours without a place take the nearest palette colour; the lowest index wins
    // a tie. Only entries that got no place still have a count.
    if (places == 0) {
        for (int e = 0; e < count; ++e)
            if (histogram.Entries[e].PixelCount != 0)
                histogram.Entries[e].PaletteIndex = 0; // no colour wanted: the search never leaves index 0
        return;
    }
    giveNearestPlaces(histogram.Entries, count, paletteRed.data(), paletteGreen.data(), paletteBlue.data());
}

void MapToPalette(const ColourHistogram& histogram, const BitmapInfoHeader& header,
                  const uint8_t* rows24, uint8_t* rows8)
{
    mapToPalette(histogram, rowsOf(header, rows24), rows8);
}

void ReduceByFrequency(const BitmapInfoHeader& header, uint8_t* palette, const uint8_t* rows24,
                       uint8_t* rows8, int coloursWanted, uint8_t maskRed, uint8_t maskGreen,
                       uint8_t maskBlue)
{
    ReduceRowsByFrequency(rowsOf(header, rows24), palette, rows8, coloursWanted, maskRed, maskGreen, maskBlue);
}

void ReduceRowsByFrequency(const PixelRows24& rows24, uint8_t* palette, uint8_t* rows8, int coloursWanted,
                           uint8_t maskRed, uint8_t maskGreen, uint8_t maskBlue)
{
    IndexRuns unused;
    ReduceRowsToRuns(rows24, palette, coloursWanted, maskRed, maskGreen, maskBlue, unused, [rows8] { return rows8; },
                     false);
}

bool ReduceRowsToRuns(const PixelRows24& rows24, uint8_t* palette, int coloursWanted, uint8_t maskRed,
                      uint8_t maskGreen, uint8_t maskBlue, IndexRuns& runs, const std::function<uint8_t*()>& rowsWanted,
                      bool runsWanted)
{
    // The histogram (35 KB) comes from the scratch cache like the other work memory.
    ScratchVector<ColourHistogram> histogramStore(1);
    ColourHistogram* const histogram = histogramStore.data();
    const Masks start{maskRed, maskGreen, maskBlue};
    {
        // One pass counts every distinct colour (up to what the table holds) and records
        // the runs, at a run per four pixels at most (a byte per pixel, no more than
        // the index rows it saves). Pictures with more colours than the histogram holds
        // find their masks from the colours counted, not by counting again.
        ExactColours colours;
        RunRecord record(rows24, 4);
        const uint32_t mask = maskBlue | (uint32_t{maskGreen} << 8) | (uint32_t{maskRed} << 16);
        if (countExactColours(colours, mask, rows24, record)) {
            Masks masks = start;
            if (colours.size() > HistogramCapacity) {
                do
                    masks = coarser(masks);
                while (distinctUnder(colours, masks) > HistogramCapacity);
            }
            std::vector<uint16_t> entryOf;
            histogramOf(colours, masks, *histogram, entryOf);
            ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
            std::vector<uint8_t> indexOf(colours.size());
            for (uint32_t number = 0; number < colours.size(); ++number)
                indexOf[number] = histogram->Entries[entryOf[number]].PaletteIndex;
            if (record.complete() && runsWanted) {
                record.handOver(std::move(indexOf), runs);
                return true;
            }
            uint8_t* rows8 = rowsWanted();
            if (record.complete()) {
                record.map(indexOf, rows24, rows8);
            } else {
                // Output index x of row y lies before input byte 3x of row y, and a run's
                // indices are written only after its pixels have been read.
                const std::size_t stride8 = RowStride(rows24.width, 8);
                ColourMemo memo;
                forEachRun(rows24, [&](uint32_t pixel, std::size_t y, std::size_t x, std::size_t run) {
                    int index = memo.find(pixel);
                    if (index < 0) {
                        index = indexOf[static_cast<std::size_t>(colours.find(pixel & mask))];
                        memo.remember(pixel, index);
                    }
                    fillIndices(rows8 + stride8 * y + x, static_cast<uint8_t>(index), run);
                    return true;
                });
            }
            return false;
        }
    }

    // Far too many colours for the table (a photograph): drop one more low bit at a
    // time until they fit.
    if (keepsTopBits(maskRed) && keepsTopBits(maskGreen) && keepsTopBits(maskBlue)) {
        PackedRecord record(start);
        record.record(rows24);
        Masks fitting;
        if (record.findFittingMasks(fitting)) {
            histogram->reset(fitting.red, fitting.green, fitting.blue);
            if (record.fillHistogram(*histogram)) {
                ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
                const ScratchVector<uint8_t> indexOf = record.paletteIndices(*histogram);
                uint8_t* const rows8 = rowsWanted();
                const std::size_t stride8 = RowStride(rows24.width, 8);
                const PackedColour& packing = record.fittingPacking();
                forEachPixel(rows24, [&](const uint8_t* pixel, std::size_t y, std::size_t x) {
                    rows8[stride8 * y + x] = indexOf[packing.packPixel(pixel)];
                });
                return false;
            }
        }
    }
    // Count again from the first pixel for every step (masks of other shapes, or a
    // picture that fits before its colours can be recorded in a packed table).
    Masks masks = start;
    do {
        masks = coarser(masks);
        histogram->reset(masks.red, masks.green, masks.blue);
    } while (!countColours(*histogram, rows24));
    ChoosePaletteByFrequency(*histogram, palette, coloursWanted);
    mapToPalette(*histogram, rows24, rowsWanted());
    return false;
}

} // namespace vizode::gif
