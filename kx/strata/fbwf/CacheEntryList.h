#pragma once
// The files held in the write filter's overlay cache.
#include <cstdint>
#include <vector>

#include "kx/orka/TaskMemory.h"
#include "kx/orka/TaskString.h"

namespace kx::strata::fbwf {

struct CacheEntry {
    orka::TaskWString volume;
    orka::TaskWString fileName;
    std::uint64_t cacheSize;
    std::uint64_t openHandleCount;
};

// Standard allocator interface over the task allocator.
template <class T>
struct TaskAllocator {
    using value_type = T;
    TaskAllocator() = default;
    template <class U>
    TaskAllocator(const TaskAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > 0xFFFFFFFFu / sizeof(T))
            throw orka::BadAllocation();
        return static_cast<T*>(orka::TaskAlloc(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { orka::TaskFree(block); }
    friend bool operator==(const TaskAllocator&, const TaskAllocator&) noexcept { return true; }
    friend bool operator!=(const TaskAllocator&, const TaskAllocator&) noexcept { return false; }
};

using CacheEntryList = std::vector<CacheEntry, TaskAllocator<CacheEntry>>;

// Appends the cached files of one volume, in the filter's order. The
// enumeration is closed exactly once, however this ends.
void CollectCacheEntries(CacheEntryList& entries, const orka::TaskWString& volume);

} // namespace kx::strata::fbwf
