#include "HandleStore.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "VaraControl.h"

namespace vara {

namespace {

// Handles are made on any thread of the host.
class Lock {
public:
    Lock() { EnterCriticalSection(&Section()); }
    ~Lock() { LeaveCriticalSection(&Section()); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    static CRITICAL_SECTION& Section()
    {
        static struct Owner {
            CRITICAL_SECTION section;
            Owner() { InitializeCriticalSection(&section); }
            ~Owner() { DeleteCriticalSection(&section); }
        } owner;
        return owner.section;
    }
};

// Live handle to its block size.
std::unordered_map<Handle, std::uint32_t>& Sizes()
{
    static std::unordered_map<Handle, std::uint32_t> sizes;
    return sizes;
}

// A zero-length block still gets a unique address.
void* NewBlock(std::uint32_t size)
{
    return std::calloc(1, size ? size : 1);
}

} // namespace

Handle NewHandle(std::uint32_t size)
{
    Handle cell = static_cast<Handle>(std::malloc(sizeof(void*)));
    void* block = NewBlock(size);
    if (cell && block) {
        Lock lock;
        try {
            Sizes().emplace(cell, size);
            *cell = block;
            return cell;
        } catch (const std::bad_alloc&) {
        }
    }
    std::free(block);
    std::free(cell);
    return nullptr;
}

bool ResizeHandle(Handle handle, std::uint32_t size, std::int32_t& error)
{
    Lock lock;
    const auto found = Sizes().find(handle);
    if (found == Sizes().end()) {
        error = VaraInvalidHandle;
        return false;
    }
    void* block = NewBlock(size);
    if (!block) {
        error = VaraOutOfMemory;
        return false;
    }
    const std::uint32_t old = found->second;
    std::memcpy(block, *handle, old < size ? old : size);
    std::free(*handle);
    *handle = block;
    found->second = size;
    return true;
}

bool FreeHandle(Handle handle)
{
    Lock lock;
    const auto found = Sizes().find(handle);
    if (found == Sizes().end())
        return false;
    Sizes().erase(found);
    std::free(*handle);
    std::free(handle);
    return true;
}

std::int32_t HandleSize(Handle handle)
{
    Lock lock;
    const auto found = Sizes().find(handle);
    return found == Sizes().end() ? -1 : static_cast<std::int32_t>(found->second);
}

std::int32_t LiveHandles()
{
    Lock lock;
    return static_cast<std::int32_t>(Sizes().size());
}

} // namespace vara
