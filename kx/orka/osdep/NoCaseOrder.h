#pragma once
// The one order in which lists are shown to people without regard to case:
// the user's default locale, case ignored. The library's comparison and sort
// keys, and the tool's, all ask the system through these two, so that the
// library and the tool never order one list two ways. Header-only, so that
// the tool takes it without linking the layer.
#include <windows.h>

namespace kx::orka::osdep {

// CompareStringW's answer: CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN, or
// 0 when it fails.
inline int CompareNoCaseOrder(const wchar_t* a, int aUnits, const wchar_t* b, int bUnits) noexcept
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, aUnits, b, bUnits);
}

// The text's sort key for the same order, compared byte by byte: its length
// in bytes, 0 when it does not fit or cannot be made; with no room, the
// length it needs. `units` may be -1 for a text that ends with a NUL.
inline int MapNoCaseSortKey(const wchar_t* text, int units, unsigned char* key, int room) noexcept
{
    return LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, units,
                        reinterpret_cast<wchar_t*>(key), room);
}

} // namespace kx::orka::osdep
