#pragma once
// What the tests see of the stand-in runtime's host functions: how often each
// was called, with what, which call is to fail, and which handles were freed.
#include <cstdint>

#include "VaraControl.h"

namespace vara {

// Counts the call, records its arguments and return address, and tells
// whether a planned failure hits it (then `code` is the code to return).
bool CountCall(VaraFunction function, const void* returnAddress, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2,
               std::uint32_t a3, std::int32_t& code);

void RecordFreed(void** handle);

// Whether HxGetOneErrorCode leaves a handle behind for an unknown code.
bool LeaveHandleOnMiss();

} // namespace vara
