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

} // namespace kx::orka::osdep
