#include "kx/strata/fbwf/NameSet.h"

#include <cstring>

#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

namespace kx::strata::fbwf {

NameSet::Entry::Entry(const NameView& view) : name(view.begin, view.end), keyLength(view.key ? view.keyLength : 0)
{
    if (view.key) {
        key = orka::TaskBlock<unsigned char>(keyLength);
        std::memcpy(key.Get(), view.key, keyLength);
    }
}

NameSet::NameView NameSet::Entry::View() const noexcept
{
    return {name.Begin(), name.End(), key.Get(), keyLength};
}

bool NameSet::Order::operator()(const NameView& a, const NameView& b) const noexcept
{
    const std::int32_t order = a.key && b.key
                                   ? orka::osdep::CompareSortKeys(a.key, a.keyLength, b.key, b.keyLength)
                                   : orka::osdep::CompareTextNoCase(a.begin, a.end, b.begin, b.end);
    if (order)
        return order < 0;
    return orka::osdep::CompareTextOrdinalNoCase(a.begin, a.end, b.begin, b.end) < 0;
}

bool NameSet::insert(const wchar_t* first, const wchar_t* last)
{
    const bool keyed = keys.Build(first, last);
    const NameView name{first, last, keyed ? keys.Bytes() : nullptr, keys.Length()};
    const Entries::const_iterator at = entries.lower_bound(name);
    if (at != entries.end() && !Order()(name, *at))
        return false; // the same name in another case: the first spelling stays
    entries.emplace_hint(at, name);
    return true;
}

void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names)
{
    if (!first || first > last)
        return;
    const wchar_t* const end = last + 1;
    const wchar_t* start = first;
    while (start < end && *start == L'\0')
        ++start;
    for (const wchar_t* cur = start; cur < end;) {
        if (*cur != L'\0') {
            ++cur;
            continue;
        }
        names.insert(start, cur);
        start = cur;
        while (start < end && *start == L'\0')
            ++start;
        cur = start;
    }
}

} // namespace kx::strata::fbwf
