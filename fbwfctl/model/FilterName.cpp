#include "fbwfctl/model/FilterName.h"

#include <windows.h>

#include <cstddef>
#include <cwchar>

#include "kx/orka/osdep/NoCaseOrder.h"
#include "kx/orka/osdep/UpperCaseUnit.h"

namespace fbwfctl {

namespace {

int LocaleOrder(const std::wstring& a, const std::wstring& b)
{
    const int order =
        kx::orka::osdep::CompareNoCaseOrder(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    return order == 0 ? CSTR_EQUAL : order;
}

// The library's upper case (UpperCaseUnit.h). Each unit is asked of the system once, on its first
// use, not once for every name that holds it: documents hold tens of
// thousands of names, in a handful of distinct units. Names are compared on
// the tool's main thread only.
wchar_t UpperUnit(wchar_t unit)
{
    static std::vector<wchar_t> upper(0x10000);
    static std::vector<bool> known(0x10000);
    const std::size_t index = static_cast<std::size_t>(unit);
    if (!known[index]) {
        upper[index] = kx::orka::osdep::UpperCaseUnit(unit);
        known[index] = true;
    }
    return upper[index];
}

} // namespace

std::wstring NameKey(const std::wstring& name)
{
    std::wstring key = name;
    for (wchar_t& unit : key)
        unit = UpperUnit(unit);
    return key;
}

NameSet::NameSet(const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names)
        Add(name);
}

bool NameSet::Holds(const std::wstring& name) const
{
    return keys.count(NameKey(name)) != 0;
}

bool NameSet::Add(const std::wstring& name)
{
    return keys.insert(NameKey(name)).second;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && NameKey(a) == NameKey(b);
}

bool NameBefore(const std::wstring& a, const std::wstring& b)
{
    const int order = LocaleOrder(a, b);
    if (order != CSTR_EQUAL)
        return order == CSTR_LESS_THAN;
    return NameKey(a) < NameKey(b);
}

bool HoldsNul(const std::wstring& text)
{
    return text.find(L'\0') != std::wstring::npos;
}

namespace {

bool IsControl(wchar_t unit)
{
    return unit < 0x20 || unit == 0x7F;
}

} // namespace

std::size_t FirstControlCharacter(const std::wstring& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsControl(text[i]))
            return i;
    return std::wstring::npos;
}

std::wstring Printable(const std::wstring& name)
{
    std::wstring shown;
    shown.reserve(name.size());
    for (const wchar_t unit : name) {
        if (!IsControl(unit)) {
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
