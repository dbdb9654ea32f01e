#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Case-insensitive comparison in the user's default locale: negative, zero or
// positive. Texts may hold NULs; runs of them are compared unit by unit.
std::int32_t CompareTextNoCase(const wchar_t* aBegin, const wchar_t* aEnd, const wchar_t* bBegin,
                               const wchar_t* bEnd) noexcept;

// The order of names: case-insensitive, as above.
struct TextNoCaseLess {
    bool operator()(const TaskWString& a, const TaskWString& b) const noexcept
    {
        return CompareTextNoCase(a.Begin(), a.End(), b.Begin(), b.End()) < 0;
    }
};

} // namespace kx::orka::osdep
