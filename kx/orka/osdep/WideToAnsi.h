#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// UTF-16 to narrow text in the locale's code page; characters the code page
// cannot represent become the system's default character, never a look-alike.
TaskString WideToAnsi(const wchar_t* text, std::uint32_t length, const char* localeName);
TaskString WideToAnsi(const TaskWString& text, const char* localeName);

} // namespace kx::orka::osdep
