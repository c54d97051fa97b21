#include "WorkArea.h"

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

// A block of MinBytes or more starts with a header that holds its capacity; the
// caller's memory follows it, as aligned as operator new's own.
constexpr std::size_t HeaderBytes = alignof(std::max_align_t) > sizeof(std::size_t)
    ? alignof(std::max_align_t)
    : sizeof(std::size_t);
// Capacities are whole pages, so that a block serves requests a little larger than
// the one it was made for.
constexpr std::size_t CapacityStep = 4096;

std::size_t capacityOf(const std::byte* start)
{
    std::size_t capacity = 0;
    std::memcpy(&capacity, start, sizeof capacity);
    return capacity;
}

} // namespace

void* WorkArea::allocate(std::size_t bytes)
{
    if (bytes < MinBytes)
        return ::operator new(bytes);
    KeptBlock* best = nullptr;
    for (KeptBlock& block : m_blocks)
        if (block.start != nullptr && block.capacity >= bytes && (best == nullptr || block.capacity < best->capacity))
            best = &block;
    if (best != nullptr) {
        std::byte* start = best->start;
        m_keptBytes -= best->capacity + HeaderBytes;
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

void WorkArea::free(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < MinBytes) {
        ::operator delete(block);
        return;
    }
    std::byte* start = static_cast<std::byte*>(block) - HeaderBytes;
    const std::size_t capacity = capacityOf(start);
    const std::size_t kept = capacity + HeaderBytes;
    if (m_keptBytes + kept <= CapacityBytes) {
        for (KeptBlock& slot : m_blocks)
            if (slot.start == nullptr) {
                slot = {start, capacity};
                m_keptBytes += kept;
                VIZODE_POISON(block, capacity);
                return;
            }
    }
    VIZODE_UNPOISON(block, capacity);
    ::operator delete(start);
}

void* WorkArea::allocateFrom(WorkArea* area, std::size_t bytes)
{
    return area != nullptr ? area->allocate(bytes) : ::operator new(bytes);
}

void WorkArea::freeTo(WorkArea* area, void* block, std::size_t bytes) noexcept
{
    if (area != nullptr)
        area->free(block, bytes);
    else
        ::operator delete(block);
}

void WorkArea::release() noexcept
{
    for (KeptBlock& block : m_blocks) {
        if (block.start != nullptr) {
            VIZODE_UNPOISON(block.start + HeaderBytes, block.capacity);
            ::operator delete(block.start);
        }
        block = {};
    }
    m_keptBytes = 0;
}

} // namespace vizode::gif
