#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Digits of an unsigned value in radix 2 to 36 (upper-case letters), no sign,
// no prefix; any other radix is UnableToConvert.
TaskWString IntegerToString(std::uint32_t value, std::uint32_t radix);

} // namespace kx::orka::osdep
