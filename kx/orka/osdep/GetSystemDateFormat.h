#pragma once
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// The current user's short-date picture as a wcsftime format.
TaskWString GetSystemDateFormat();

} // namespace kx::orka::osdep
