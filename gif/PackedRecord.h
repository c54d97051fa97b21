#pragma once
// The record of a photograph's colours: far more colours than the histogram holds,
// recorded once under a few kept bits, from which the fitting masks, the histogram and
// the mapping follow without reading the pixels again.

#include "QuantiserParts.h"
#include "WorkArea.h"

#include <vector>

namespace vizode::gif::quantiser {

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

inline std::size_t countOf(const std::vector<uint64_t>& set)
{
    std::size_t count = 0;
    for (uint64_t word : set)
        count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

// Merges every colour of the set whose packed bit `bit` is 1 into the colour with
// that bit 0: the set of colours present once that bit is dropped, in the same
// numbering (dropped bits stay 0).
inline void dropPackedBit(std::vector<uint64_t>& set, int bit)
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
    PackedRecord(Masks start, WorkArea* area)
        : m_level(recordedLevel(start)), m_packing(m_level), m_words(WorkAllocator<uint32_t>(area)),
          m_entryOf(WorkAllocator<uint16_t>(area))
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
    WorkVector<uint8_t> paletteIndices(const ColourHistogram& histogram)
    {
        m_words = WorkVector<uint32_t>(m_words.get_allocator());
        WorkVector<uint8_t> indexOf(m_entryOf.size(), 0, WorkAllocator<uint8_t>(m_entryOf.get_allocator()));
        for (std::size_t packed = 0; packed < m_entryOf.size(); ++packed)
            if (m_entryOf[packed] != NoEntry)
                indexOf[packed] = histogram.Entries[m_entryOf[packed]].PaletteIndex;
        m_entryOf = WorkVector<uint16_t>(m_entryOf.get_allocator());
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
    WorkVector<uint32_t> m_words;
    WorkVector<uint16_t> m_entryOf;
};

} // namespace vizode::gif::quantiser
