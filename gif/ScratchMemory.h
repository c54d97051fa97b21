#pragma once
// Work memory kept from one encode for the next.
//
// An encode takes a few blocks of tens to hundreds of kilobytes (the run record, the
// string tables, the index rows, the coded data) and frees them all at its end. The
// C library often hands such memory back to the system at once, and the next encode
// then takes a page fault for every page it touches again: on a chart capture that
// costs more than coding the pixels. ScratchAllocator keeps freed blocks of
// ScratchMinBytes or more in a small cache of the thread that frees them, up to
// ScratchCacheBytes in all, and serves later requests from it: a request takes the
// smallest kept block that holds it (so that a block idle in the cache also serves
// the smaller requests later in the same encode, as the C library's own free memory
// would). Smaller blocks go straight to operator new and delete.

#include <cstddef>
#include <new>
#include <vector>

namespace vizode::gif {

constexpr std::size_t ScratchMinBytes = 16 * 1024;
constexpr std::size_t ScratchCacheBytes = 16 * 1024 * 1024;

// bytes of memory aligned for any object type; throws std::bad_alloc.
void* ScratchAllocate(std::size_t bytes);
// Gives back a block of ScratchAllocate with the same byte count.
void ScratchFree(void* block, std::size_t bytes) noexcept;

// Frees every block the calling thread keeps.
void ReleaseScratchMemory() noexcept;
// Bytes the calling thread keeps, block headers and rounding included.
std::size_t KeptScratchBytes() noexcept;

template <class T>
struct ScratchAllocator {
    using value_type = T;

    ScratchAllocator() = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(ScratchAllocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { ScratchFree(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const ScratchAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

} // namespace vizode::gif
