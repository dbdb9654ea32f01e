#pragma once
// The name a status code has in kxfbwfapi.h, for scripts that would rather
// compare names than numbers.
#include <cstdint>

namespace fbwfctl {

// E.g. "KX_FBWF_NOT_ENABLED" for -311040; null for a status without a name
// (an operating-system failure, a host runtime's error code).
const wchar_t* StatusName(std::int32_t status);

} // namespace fbwfctl
