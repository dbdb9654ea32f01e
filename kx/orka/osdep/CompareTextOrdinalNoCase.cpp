#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

#include <windows.h>

namespace kx::orka::osdep {

namespace {

// The invariant locale's upper case, the same on every machine; a unit the
// system cannot map stays as it is.
wchar_t UpperCase(wchar_t unit) noexcept
{
    wchar_t upper = unit;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1) != 1)
        return unit;
    return upper;
}

} // namespace

std::int32_t CompareTextOrdinalNoCase(const wchar_t* a, const wchar_t* aEnd, const wchar_t* b,
                                      const wchar_t* bEnd) noexcept
{
    for (; a < aEnd && b < bEnd; ++a, ++b) {
        const wchar_t x = UpperCase(*a);
        const wchar_t y = UpperCase(*b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return static_cast<std::int32_t>(a < aEnd) - static_cast<std::int32_t>(b < bEnd);
}

} // namespace kx::orka::osdep
