#include "ScratchMemory.h"

#include <array>
#include <cstdint>
#include <cstring>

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
            if (block.start != nullptr)
                ::operator delete(block.start);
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
        return start + HeaderBytes;
    }
    if (bytes > static_cast<std::size_t>(-1) - HeaderBytes - CapacityStep)
        throw std::bad_alloc();
    const std::size_t capacity = (bytes + CapacityStep - 1) / CapacityStep * CapacityStep;
    auto* start = static_cast<std::byte*>(::operator new(HeaderBytes + capacity));
    std::memcpy(start, &capacity, sizeof capacity);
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
    const std::size_t kept = capacityOf(start) + HeaderBytes;
    ThreadCache& cache = t_cache;
    if (!cache.closed && cache.keptBytes + kept <= ScratchCacheBytes) {
        for (KeptBlock& slot : cache.blocks)
            if (slot.start == nullptr) {
                slot = {start, capacityOf(start)};
                cache.keptBytes += kept;
                return;
            }
    }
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
