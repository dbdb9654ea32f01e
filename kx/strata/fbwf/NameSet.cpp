#include "kx/strata/fbwf/NameSet.h"

#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"

namespace kx::strata::fbwf {

bool NameOrder::operator()(const orka::TaskWString& a, const orka::TaskWString& b) const noexcept
{
    if (const std::int32_t order = orka::osdep::CompareTextNoCase(a.Begin(), a.End(), b.Begin(), b.End()))
        return order < 0;
    return orka::osdep::CompareTextOrdinalNoCase(a.Begin(), a.End(), b.Begin(), b.End()) < 0;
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
        names.insert(orka::TaskWString(start, cur));
        start = cur;
        while (start < end && *start == L'\0')
            ++start;
        cur = start;
    }
}

} // namespace kx::strata::fbwf
