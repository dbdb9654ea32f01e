#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Narrow text in the locale's code page to UTF-16. The length is explicit, so
// embedded NULs convert like any other byte; bytes the code page cannot
// represent convert by the system's default rules.
TaskWString AnsiToWide(const char* text, std::uint32_t length, const char* localeName);
TaskWString AnsiToWide(const TaskString& text, const char* localeName);
TaskWString AnsiToWide(const char* text, const char* localeName); // null is the empty text

// The same conversion into a caller's buffer of `room` units: the units
// written, or 0 when the text is empty, does not fit or cannot be converted.
std::uint32_t TryAnsiToWide(const char* text, std::uint32_t length, wchar_t* out, std::uint32_t room,
                            const char* localeName);

} // namespace kx::orka::osdep
