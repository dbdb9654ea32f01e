/*
 * Compares wide texts case-insensitively through CompareNoCaseOrder. The texts are split at NULs:
 * runs without a NUL, of equal length in both texts, are compared by the locale, and runs of NULs
 * are compared unit by unit. Whatever remains is compared whole.
 */
#include "kx/orka/osdep/CompareTextNoCase.h"

#include "kx/orka/osdep/NoCaseOrder.h"

namespace kx::orka::osdep {

namespace {

// CompareStringW as -1, 0 or 1; a failed comparison counts as equal.
std::int32_t CompareRun(const wchar_t* a, std::uint32_t aLength, const wchar_t* b, std::uint32_t bLength) noexcept
{
    switch (CompareNoCaseOrder(a, static_cast<int>(aLength), b, static_cast<int>(bLength))) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_GREATER_THAN: return 1;
    default: return 0;
    }
}

} // namespace

std::int32_t CompareTextNoCase(const wchar_t* a, const wchar_t* aEnd, const wchar_t* b, const wchar_t* bEnd) noexcept
{
    while (a < aEnd && b < bEnd) {
        std::uint32_t i = 0;
        // The run stops at a NUL in either text, so both runs have the same length i.
        while (a + i < aEnd && b + i < bEnd && a[i] != L'\0' && b[i] != L'\0')
            ++i;
        if (a + i >= aEnd || b + i >= bEnd)
            break; // no NUL before one text ends: compare the rest whole
        // For "ab\0C" against "AB\0c", "ab" equals "AB", the NULs match, and the remaining "C" and
        // "c" compare equal at the end.
        if (const std::int32_t order = CompareRun(a, i, b, i))
            return order;
        a += i;
        b += i;
        while (a < aEnd && b < bEnd && (*a == L'\0' || *b == L'\0')) {
            // A NUL against a character gives a negative difference, so the NUL sorts first.
            if (*a != *b)
                return std::int32_t(*a) - std::int32_t(*b);
            ++a;
            ++b;
        }
        // When one text ends inside the NULs, the shorter one comes first, by the difference of
        // what remains.
        if ((a >= aEnd || b >= bEnd) && (aEnd - a) != (bEnd - b))
            return static_cast<std::int32_t>((aEnd - a) - (bEnd - b));
    }
    return CompareRun(a, static_cast<std::uint32_t>(aEnd - a), b, static_cast<std::uint32_t>(bEnd - b));
}

} // namespace kx::orka::osdep
