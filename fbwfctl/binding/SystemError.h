#pragma once
// The system's own text for a Win32 error code.
#include <cstdint>
#include <string>

namespace fbwfctl {

// Without a line break or a full stop at the end; "unknown result" when the
// system has no text.
std::wstring SystemErrorText(std::uint32_t code);

} // namespace fbwfctl
