#pragma once
// Names sorted case-insensitively in the user's locale; names that differ only
// in case are one entry, spelled as first inserted.
#include <set>

#include "kx/orka/TaskString.h"

namespace kx::strata::fbwf {

// The locale's case-insensitive order (CompareTextNoCase). Names it calls
// equal that differ beyond case, by a character it ignores or weighs like
// others, are still two names, as they are to the file system: such names
// follow the order of their upper-case code units.
struct NameOrder {
    bool operator()(const orka::TaskWString& a, const orka::TaskWString& b) const noexcept;
};

using NameSet = std::set<orka::TaskWString, NameOrder>;

// Splits a list of NUL-terminated names (characters first to last, inclusive)
// into the set. Runs of NULs give no empty names; an unterminated tail is no
// name.
void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names);

} // namespace kx::strata::fbwf
