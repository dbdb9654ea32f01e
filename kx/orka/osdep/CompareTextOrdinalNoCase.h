#pragma once
#include <cstdint>

namespace kx::orka::osdep {

// Code unit by code unit in upper case, as a file system compares names: no
// character is ignored and none weighs like another, so only texts that
// differ in case alone compare equal. Negative, zero or positive; a text that
// is the start of the other comes first.
std::int32_t CompareTextOrdinalNoCase(const wchar_t* aBegin, const wchar_t* aEnd, const wchar_t* bBegin,
                                      const wchar_t* bEnd) noexcept;

} // namespace kx::orka::osdep
