/*
 * Asks the system for the bytes available to the caller on the folder's volume. If the call fails,
 * bytes is left untouched.
 */
#include "kx/orka/osdep/GetFreeDiskSpace.h"

#include <windows.h>

namespace kx::orka::osdep {

bool GetFreeDiskSpace(const TaskWString& folder, std::uint64_t& bytes) noexcept
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(folder.CStr(), &available, nullptr, nullptr))
        return false;
    bytes = available.QuadPart;
    return true;
}

} // namespace kx::orka::osdep
