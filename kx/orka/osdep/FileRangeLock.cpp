/*
 * Takes and releases the lock through LockFileEx and UnlockFileEx on the file's system handle. The
 * range is addressed by an OVERLAPPED that carries its 64-bit offset.
 */
#include "kx/orka/osdep/FileRangeLock.h"

#include <windows.h>

namespace kx::orka::osdep {

namespace {

OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED position{};
    // The offset is split into halves; for example, kLockOffset gives Offset 0x40000000 and
    // OffsetHigh 0.
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

} // namespace

FileRangeLock::FileRangeLock(BinaryFile& file, std::uint64_t offset, std::uint32_t length) noexcept
    : offset(offset), length(length)
{
    void* const system = file.SystemHandle();
    OVERLAPPED position = At(offset);
    // Without LOCKFILE_FAIL_IMMEDIATELY the call returns once the lock is ours.
    if (system && LockFileEx(system, LOCKFILE_EXCLUSIVE_LOCK, 0, length, 0, &position))
        handle = system;
}

FileRangeLock::~FileRangeLock()
{
    // Only a granted lock is released, and the same offset and length name the range to unlock.
    if (!handle)
        return;
    OVERLAPPED position = At(offset);
    UnlockFileEx(handle, 0, length, 0, &position);
}

} // namespace kx::orka::osdep
