#pragma once
#include <cstdint>

namespace kx::orka::osdep {

// Case-insensitive comparison in the user's default locale: negative, zero or
// positive. Texts may hold NULs; runs of them are compared unit by unit.
std::int32_t CompareTextNoCase(const wchar_t* aBegin, const wchar_t* aEnd, const wchar_t* bBegin,
                               const wchar_t* bEnd) noexcept;

} // namespace kx::orka::osdep
