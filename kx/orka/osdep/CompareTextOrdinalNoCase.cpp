/*
 * Walks both texts in step and uppercases a pair only when it differs. Past the shorter text, 0 -
 * 1 puts "ab" before "abc".
 */
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

#include "kx/orka/osdep/UpperCaseUnit.h"

namespace kx::orka::osdep {

std::int32_t CompareTextOrdinalNoCase(const wchar_t* a, const wchar_t* aEnd, const wchar_t* b,
                                      const wchar_t* bEnd) noexcept
{
    for (; a < aEnd && b < bEnd; ++a, ++b) {
        if (*a == *b)
            continue;
        const wchar_t x = UpperCaseUnit(*a);
        const wchar_t y = UpperCaseUnit(*b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return static_cast<std::int32_t>(a < aEnd) - static_cast<std::int32_t>(b < bEnd);
}

} // namespace kx::orka::osdep
