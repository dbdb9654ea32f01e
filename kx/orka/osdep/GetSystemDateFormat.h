#pragma once
#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/LocalePictureToFormat.h"

namespace kx::orka::osdep {

// The current user's short-date picture as a wcsftime format.
TaskWString GetSystemDateFormat();

// The same format, for an owner that asks again and again: its translation is
// remembered while the picture stays the same.
UserPictureFormat UserDateFormat();

} // namespace kx::orka::osdep
