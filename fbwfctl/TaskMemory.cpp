// The memory of the library's own strings in this program. The tool uses a
// few of the library's functions (the shared folder its event log lies in)
// and hands none of their strings to a host runtime, so they need not come
// from the COM task allocator, whose import would load ole32.dll, and the
// libraries it needs, at every start of the tool. Defined in the program
// itself, these take the place of the library's.
#include <windows.h>

#include "kx/orka/TaskMemory.h"

namespace kx::orka {

void* TaskAlloc(std::size_t bytes)
{
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
    if (!block)
        throw BadAllocation();
    return block;
}

void* TaskRealloc(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
    return HeapReAlloc(GetProcessHeap(), 0, block, bytes ? bytes : 1);
}

void TaskFree(void* block) noexcept
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

} // namespace kx::orka
