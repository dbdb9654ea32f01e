#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

#include <windows.h>

namespace kx::orka::osdep {

namespace {

// The invariant locale's upper case, the same on every machine; a unit the
// system cannot map stays as it is. ASCII maps by itself, a to z alone, as
// the system maps it.
wchar_t UpperCase(wchar_t unit) noexcept
{
    if (unit < 0x80)
        return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - (L'a' - L'A')) : unit;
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
        if (*a == *b)
            continue;
        const wchar_t x = UpperCase(*a);
        const wchar_t y = UpperCase(*b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return static_cast<std::int32_t>(a < aEnd) - static_cast<std::int32_t>(b < bEnd);
}

} // namespace kx::orka::osdep
