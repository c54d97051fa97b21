#pragma once
// The one counting pass of the quantiser: every distinct colour of the picture (up to
// 16 384) with its pixel count, and the runs it met, so that the indices need not be
// read from the pixels again.

#include "IndexRuns.h"
#include "QuantiserParts.h"
#include "WorkArea.h"

#include <vector>

namespace vizode::gif::quantiser {

// The runs a count has met, in memory order, each as its colour's number and length,
// so that the indices can be written without reading the 24-bit pixels again, or
// handed over as runs. A picture of many short runs would need too much room: past a
// run for every pixelsPerRun pixels the record gives up, and the pixels are read again.
class RunRecord {
public:
    RunRecord(const PixelRows24& rows, std::size_t pixelsPerRun, WorkArea* area)
        : m_capacity(static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(rows.height) / pixelsPerRun + 1)
    {
        m_record.runs = workVector<uint32_t>(area);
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
            m_record.runs = WorkVector<uint32_t>(m_record.runs.get_allocator());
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

    explicit ExactColours(WorkArea* area = nullptr) : m_slots(WorkAllocator<uint64_t>(area)) { resize(4096); }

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

    WorkVector<uint64_t> m_slots; // colour << 32 | (number + 1); 0 when empty
    uint32_t m_slotMask = 0;
    uint32_t m_shift = 0;
    std::vector<uint32_t> m_colours;
    std::vector<uint32_t> m_counts;
};

// Counts the masked colours of all pixels into colours and records the runs; false
// when the picture has more colours than the table holds (a photograph is given up
// early).
bool countExactColours(ExactColours& colours, uint32_t mask, const PixelRows24& rows24, RunRecord& record);

// The number of distinct colours among the counted ones under masks.
std::size_t distinctUnder(const ExactColours& colours, Masks masks);

// The histogram of the counted colours under masks (which must make them fit): the
// entries in order of first appearance with their counts, exactly as counting the
// pixels under those masks builds them, and the entry of each counted colour.
void histogramOf(const ExactColours& colours, Masks masks, ColourHistogram& histogram, std::vector<uint16_t>& entryOf);

} // namespace vizode::gif::quantiser
