/*
 * Compares and prints volume and path names. Equality ignores case by comparing invariant-culture
 * uppercase keys. The sort order follows the user's locale, and the key breaks ties. An escaped
 * form shows control characters in output.
 */
#include "fbwfctl/binding/FilterName.h"

#include <windows.h>

#include <cwchar>

namespace fbwfctl {

namespace {

int LocaleOrder(const std::wstring& a, const std::wstring& b)
{
    const int order = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                                     b.data(), static_cast<int>(b.size()));
    // CompareStringW returns 0 on failure; treating that as equal hands the decision to the key
    // comparison in NameBefore.
    return order == 0 ? CSTR_EQUAL : order;
}

} // namespace

std::wstring NameKey(const std::wstring& name)
{
    // One unit at a time: a mapping that changed a name's length could make
    // two different names equal.
    std::wstring key = name;
    for (wchar_t& unit : key) {
        wchar_t upper = unit;
        // A unit whose mapping does not give exactly one unit is kept as it is, so the key always
        // has the name's length.
        if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1) == 1)
            unit = upper;
    }
    return key;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    // The size test is only a quick exit, since each key has its name's length.
    return a.size() == b.size() && NameKey(a) == NameKey(b);
}

bool NameBefore(const std::wstring& a, const std::wstring& b)
{
    const int order = LocaleOrder(a, b);
    if (order != CSTR_EQUAL)
        return order == CSTR_LESS_THAN;
    // Names the locale calls equal are ordered by their keys' code units, so names with distinct
    // keys never tie.
    return NameKey(a) < NameKey(b);
}

bool HoldsNul(const std::wstring& text)
{
    return text.find(L'\0') != std::wstring::npos;
}

std::wstring Printable(const std::wstring& name)
{
    std::wstring shown;
    shown.reserve(name.size());
    for (const wchar_t unit : name) {
        if (unit >= 0x20 && unit != 0x7F) {
            shown += unit;
            continue;
        }
        wchar_t escape[8];
        std::swprintf(escape, 8, L"\\u%04X", static_cast<unsigned>(unit));
        shown += escape;
    }
    return shown;
}

} // namespace fbwfctl
