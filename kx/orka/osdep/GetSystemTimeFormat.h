#pragma once
#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// The current user's time picture as a wcsftime format.
TaskWString GetSystemTimeFormat();

} // namespace kx::orka::osdep
