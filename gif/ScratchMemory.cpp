#include "ScratchMemory.h"

#include <array>
#include <cstdint>
#include <cstring>

// Under AddressSanitizer a kept block is poisoned, and a block handed out is readable
// only up to the bytes asked for: a use after free or a write past the end is caught
// as with operator new's own blocks.
#if defined(__SANITIZE_ADDRESS__)
#define VIZODE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIZODE_ASAN 1
#endif
#endif
#if defined(VIZODE_ASAN)
#include <sanitizer/asan_interface.h>
#define VIZODE_POISON(start, bytes) ASAN_POISON_MEMORY_REGION(start, bytes)
#define VIZODE_UNPOISON(start, bytes) ASAN_UNPOISON_MEMORY_REGION(start, bytes)
#else
#define VIZODE_POISON(start, bytes) ((void)(start), (void)(bytes))
#define VIZODE_UNPOISON(start, bytes) ((void)(start), (void)(bytes))
#endif

namespace vizode::gif {

namespace {

// A block of ScratchMinBytes or more starts with a header that holds its capacity;
// the caller's memory follows it, as aligned as operator new's own.
constexpr std::size_t HeaderBytes = alignof(std::max_align_t) > sizeof(std::size_t)
    ? alignof(std::max_align_t)
    : sizeof(std::size_t);
// Capacities are whole pages, so that a block serves requests a little larger than
// the one it was made for.
constexpr std::size_t CapacityStep = 4096;
constexpr std::size_t MaxKeptBlocks = 16;

struct KeptBlock {
    std::byte* start = nullptr; // the header
    std::size_t capacity = 0;
};

// Trivially destructible, so that blocks freed while the thread's other objects are
// destroyed still find it; once the thread has released it, they are freed at once.
struct ThreadCache {
    std::array<KeptBlock, MaxKeptBlocks> blocks;
    std::size_t keptBytes = 0;
    bool closed = false;

    void release() noexcept
    {
        for (KeptBlock& block : blocks) {
            if (block.start != nullptr) {
                VIZODE_UNPOISON(block.start + HeaderBytes, block.capacity);
                ::operator delete(block.start);
            }
            block = {};
        }
        keptBytes = 0;
    }
};

thread_local ThreadCache t_cache;

// Releases the cache when its thread ends.
struct ThreadCacheCloser {
    ~ThreadCacheCloser()
    {
        t_cache.release();
        t_cache.closed = true;
    }
};
thread_local ThreadCacheCloser t_closer;

std::size_t capacityOf(const std::byte* start)
{
    std::size_t capacity = 0;
    std::memcpy(&capacity, start, sizeof capacity);
    return capacity;
}

} // namespace

void* ScratchAllocate(std::size_t bytes)
{
    if (bytes < ScratchMinBytes)
        return ::operator new(bytes);
    ThreadCache& cache = t_cache;
    (void)t_closer; // constructed with the thread's first large block
    KeptBlock* best = nullptr;
    for (KeptBlock& block : cache.blocks)
        if (block.start != nullptr && block.capacity >= bytes && (best == nullptr || block.capacity < best->capacity))
            best = &block;
    if (best != nullptr) {
        std::byte* start = best->start;
        cache.keptBytes -= best->capacity + HeaderBytes;
        *best = {};
        VIZODE_UNPOISON(start + HeaderBytes, bytes);
        return start + HeaderBytes;
    }
    if (bytes > static_cast<std::size_t>(-1) - HeaderBytes - CapacityStep)
        throw std::bad_alloc();
    const std::size_t capacity = (bytes + CapacityStep - 1) / CapacityStep * CapacityStep;
    auto* start = static_cast<std::byte*>(::operator new(HeaderBytes + capacity));
    std::memcpy(start, &capacity, sizeof capacity);
    VIZODE_POISON(start + HeaderBytes + bytes, capacity - bytes);
    return start + HeaderBytes;
}

void ScratchFree(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < ScratchMinBytes) {
        ::operator delete(block);
        return;
    }
    std::byte* start = static_cast<std::byte*>(block) - HeaderBytes;
    const std::size_t capacity = capacityOf(start);
    const std::size_t kept = capacity + HeaderBytes;
    ThreadCache& cache = t_cache;
    if (!cache.closed && cache.keptBytes + kept <= ScratchCacheBytes) {
        for (KeptBlock& slot : cache.blocks)
            if (slot.start == nullptr) {
                slot = {start, capacity};
                cache.keptBytes += kept;
                VIZODE_POISON(block, capacity);
                return;
            }
    }
    VIZODE_UNPOISON(block, capacity);
    ::operator delete(start);
}

void ReleaseScratchMemory() noexcept
{
    t_cache.release();
}

std::size_t KeptScratchBytes() noexcept
{
    return t_cache.keptBytes;
}

} // namespace vizode::gif
