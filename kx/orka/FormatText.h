#pragma once
// printf-style formatting into a fixed buffer: a longer text is cut, never
// written past the buffer, and always terminated. It uses the system C
// runtime's formatter, so the library carries no printf of its own.
#include <cstddef>
#include <cstdio>

namespace kx::orka {

template <std::size_t N, class... Args>
void FormatInto(char (&buffer)[N], const char* format, Args... args) noexcept
{
    _snprintf(buffer, N - 1, format, args...);
    buffer[N - 1] = '\0';
}

} // namespace kx::orka
