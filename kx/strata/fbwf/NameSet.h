#pragma once
// Names sorted case-insensitively in the user's locale; names that differ only
// in case are one entry, spelled as first inserted.
#include <set>

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/CompareTextNoCase.h"

namespace kx::strata::fbwf {

using NameSet = std::set<orka::TaskWString, orka::osdep::TextNoCaseLess>;

// Splits a list of NUL-terminated names (characters first to last, inclusive)
// into the set. Runs of NULs give no empty names; an unterminated tail is no
// name.
void SplitMultiString(const wchar_t* first, const wchar_t* last, NameSet& names);

} // namespace kx::strata::fbwf
