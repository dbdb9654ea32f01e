#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// UTF-16 to narrow text in the locale's code page; characters the code page
// cannot represent become the system's default character, never a look-alike.
TaskString WideToAnsi(const wchar_t* text, std::uint32_t length, const char* localeName);
TaskString WideToAnsi(const TaskWString& text, const char* localeName);

// The same conversion into a caller's buffer of `room` bytes: the bytes
// written, or 0 when the text is empty, does not fit or cannot be converted
// (the forms above say why).
std::uint32_t TryWideToAnsi(const wchar_t* text, std::uint32_t length, char* out, std::uint32_t room,
                            const char* localeName);

} // namespace kx::orka::osdep
