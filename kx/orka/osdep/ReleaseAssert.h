#pragma once
// Reports of conditions the library did not expect: nothing, a message box or
// an event-log row, as the machine's registry settings say. Never throws.
#include <cstdint>
#include <exception>

struct HWND__;

namespace kx::orka::osdep {

// Reports `caught` as unexpected at file:line; returns its status code.
std::int32_t ReportUnexpectedException(const std::exception& caught, const char* file, std::int32_t line) noexcept;

void ReleaseAssert(const char* message, const char* file, std::int32_t line) noexcept;

// MessageBoxA shown from a thread of its own while the caller waits.
int MessageBoxOnThread(HWND__* owner, const char* text, const char* caption, unsigned int style) noexcept;

} // namespace kx::orka::osdep
