#pragma once
// The room left on the volume that holds a folder.
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// The bytes this user may still write on the folder's volume (quotas
// counted); false when the system cannot tell.
bool GetFreeDiskSpace(const TaskWString& folder, std::uint64_t& bytes) noexcept;

} // namespace kx::orka::osdep
