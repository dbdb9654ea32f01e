#pragma once
// The one upper case by which names are compared without regard to case, in
// the library, the tool and the simulated write filter alike: if two of them
// mapped a unit differently, a name one of them holds once the other would
// hold twice. Header-only, so that the library's comparison keeps it inline
// and the tool and the stand-ins take it without linking the layer.
#include <windows.h>

namespace kx::orka::osdep {

// The invariant locale's upper case, the same on every machine, one code unit
// at a time: a mapping that changed a name's length could make two different
// names equal. A unit the system cannot map stays as it is. ASCII maps by
// itself, a to z alone, as the system maps it.
inline wchar_t UpperCaseUnit(wchar_t unit) noexcept
{
    if (unit < 0x80)
        return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - (L'a' - L'A')) : unit;
    wchar_t upper = unit;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1) != 1)
        return unit;
    return upper;
}

} // namespace kx::orka::osdep
