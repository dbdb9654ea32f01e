/*
 * Allocates zero-filled blocks between guard bytes behind master-pointer cells. One map, held
 * under a single process-wide critical section, tracks each live cell with its block size.
 * NewHandle, ResizeHandle and FreeHandle keep the map and the cells in step: a cell is in the map
 * exactly while it points at a live block. Guards are checked when a block is freed or moved,
 * which bumps damagedBlocks, and for live blocks on each DamagedBlocks call.
 */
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
        // As a function-local static, the section is initialized on first use by any Lock and
        // deleted at module exit.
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

// Every block lies between two runs of guard bytes, so that a write in front
// of a block or past its end is found when the block is moved or released,
// or when a test asks.
constexpr std::size_t kGuardBytes = 16;
constexpr unsigned char kGuard = 0xFD;
LONG volatile damagedBlocks = 0;

unsigned char* GuardedBase(void* block)
{
    return static_cast<unsigned char*>(block) - kGuardBytes;
}

bool GuardsIntact(void* block, std::uint32_t size)
{
    const unsigned char* front = GuardedBase(block);
    // The back guard starts at block + size, so the check needs the size recorded when the block
    // was made.
    const unsigned char* back = static_cast<unsigned char*>(block) + size;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (front[i] != kGuard || back[i] != kGuard)
            return false;
    return true;
}

// A zero-filled block of `size` bytes between its guards, or null.
void* NewBlock(std::uint32_t size)
{
    // Layout is guard, data, guard. A size of 10 takes 42 bytes, and the caller gets base + 16.
    auto* base = static_cast<unsigned char*>(std::malloc(std::size_t(size) + 2 * kGuardBytes));
    if (!base)
        return nullptr;
    std::memset(base, kGuard, kGuardBytes);
    std::memset(base + kGuardBytes, 0, size);
    std::memset(base + kGuardBytes + size, kGuard, kGuardBytes);
    return base + kGuardBytes;
}

void FreeBlock(void* block, std::uint32_t size)
{
    if (!block)
        return;
    if (!GuardsIntact(block, size))
        InterlockedIncrement(&damagedBlocks);
    // Frees the pointer malloc returned, not the block pointer handed out.
    std::free(GuardedBase(block));
}

} // namespace

Handle NewHandle(std::uint32_t size)
{
    Handle cell = static_cast<Handle>(std::malloc(sizeof(void*)));
    void* block = NewBlock(size);
    // Either allocation may fail. The cleanup below covers both, because FreeBlock skips null and
    // free(nullptr) does nothing.
    if (cell && block) {
        Lock lock;
        try {
            // The cell is recorded before it is filled in. If emplace throws bad_alloc, nothing is
            // recorded and both allocations are released below.
            Sizes().emplace(cell, size);
            *cell = block;
            return cell;
        } catch (const std::bad_alloc&) {
        }
    }
    FreeBlock(block, size);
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
    // The new block is made before the old one is freed, so the address always changes. A failed
    // allocation leaves the handle and its recorded size untouched.
    void* block = NewBlock(size);
    if (!block) {
        error = VaraOutOfMemory;
        return false;
    }
    const std::uint32_t old = found->second;
    // Copies the smaller size. Old 8 and new 4 copies 4 bytes; old 4 and new 8 copies 4 bytes, and
    // the rest stays zero from NewBlock.
    std::memcpy(block, *handle, old < size ? old : size);
    FreeBlock(*handle, old);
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
    // The block is released first, then the map entry, then the cell. The cell must stay valid
    // until its block pointer has been read.
    FreeBlock(*handle, found->second);
    Sizes().erase(found);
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

std::int32_t DamagedBlocks()
{
    Lock lock;
    // Starts from the damage found on freed or moved blocks and adds live blocks whose guards are
    // broken now, without recording the live ones.
    std::int32_t damaged = damagedBlocks;
    for (const auto& [handle, size] : Sizes())
        if (!GuardsIntact(*handle, size))
            ++damaged;
    return damaged;
}

void ForgetDamage()
{
    damagedBlocks = 0;
}

} // namespace vara
