#pragma once
// Work memory that an encode's caller keeps from one encode for the next.
//
// An encode takes a few blocks of tens to hundreds of kilobytes (the run record, the
// string tables, the index rows, the coded data) and frees them all at its end. The
// C library often hands such memory back to the system at once, and the next encode
// then takes a page fault for every page it touches again: on a chart capture that
// costs more than coding the pixels. A caller that encodes again and again (the
// window's exports, each worker of vizode-batch) owns a WorkArea and passes it in; the
// area keeps freed blocks of WorkArea::MinBytes or more, up to WorkArea::CapacityBytes
// in all, and serves later requests from them: a request takes the smallest kept block
// that holds it (so that a block idle in the area also serves the smaller requests
// later in the same encode, as the C library's own free memory would). Smaller blocks
// go straight to operator new and delete. A caller that passes no area gets plain
// allocation.
//
// An area serves one thread at a time, and must outlive every block taken from it
// (the coded streams of an image encoded with it included).

#include <array>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace vizode::gif {

class WorkArea {
public:
    static constexpr std::size_t MinBytes = 16 * 1024;
    static constexpr std::size_t CapacityBytes = 16 * 1024 * 1024;

    WorkArea() = default;
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    ~WorkArea() { release(); }

    // bytes of memory aligned for any object type; throws std::bad_alloc.
    void* allocate(std::size_t bytes);
    // Gives back a block of allocate with the same byte count.
    void free(void* block, std::size_t bytes) noexcept;

    // Frees every block the area keeps.
    void release() noexcept;
    // Bytes the area keeps, block headers and rounding included.
    std::size_t keptBytes() const noexcept { return m_keptBytes; }

    // allocate and free of area, or operator new and delete when area is null.
    static void* allocateFrom(WorkArea* area, std::size_t bytes);
    static void freeTo(WorkArea* area, void* block, std::size_t bytes) noexcept;

private:
    struct KeptBlock {
        std::byte* start = nullptr; // the header
        std::size_t capacity = 0;
    };
    static constexpr std::size_t MaxKeptBlocks = 16;

    std::array<KeptBlock, MaxKeptBlocks> m_blocks{};
    std::size_t m_keptBytes = 0;
};

// Allocates from an area, or with operator new when it has none. Containers that
// share an area compare equal, and the area goes with a container when it is moved or
// assigned, so a container never frees a block into an area it did not come from.
template <class T>
struct WorkAllocator {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    WorkAllocator() = default;
    explicit WorkAllocator(WorkArea* area) noexcept : area(area) {}
    template <class U>
    WorkAllocator(const WorkAllocator<U>& other) noexcept : area(other.area)
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(WorkArea::allocateFrom(area, count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { WorkArea::freeTo(area, block, count * sizeof(T)); }

    template <class U>
    bool operator==(const WorkAllocator<U>& other) const noexcept
    {
        return area == other.area;
    }

    WorkArea* area = nullptr;
};

template <class T>
using WorkVector = std::vector<T, WorkAllocator<T>>;

// An empty vector that allocates from area (plain allocation when it is null).
template <class T>
WorkVector<T> workVector(WorkArea* area)
{
    return WorkVector<T>(WorkAllocator<T>(area));
}

} // namespace vizode::gif
