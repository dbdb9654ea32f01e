#include "kx/strata/fbwf/NameSet.h"

namespace kx::strata::fbwf {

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
