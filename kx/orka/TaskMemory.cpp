/*
 * Wraps the COM task allocator: a failed allocation throws BadAllocation, while reallocation
 * returns null on failure and freeing ignores null.
 */
#include "kx/orka/TaskMemory.h"

#include <objbase.h>

namespace kx::orka {

void* TaskAlloc(std::size_t bytes)
{
    void* block = CoTaskMemAlloc(bytes);
    if (!block)
        throw BadAllocation();
    return block;
}

void* TaskRealloc(void* block, std::size_t bytes) noexcept
{
    return CoTaskMemRealloc(block, bytes);
}

void TaskFree(void* block) noexcept
{
    if (block)
        CoTaskMemFree(block);
}

} // namespace kx::orka
