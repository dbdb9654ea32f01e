// The one enumeration of cached files that a process may have open, as with
// the real filter: opened by FbwfFindFirst, moved on by each record fetched,
// ended by FbwfFindClose.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace fbwfsim {

struct Enumeration {
    std::wstring volume;
    std::size_t position = 0; // the record the next fetch delivers
};

void OpenEnumeration(const std::wstring& volume);
void CloseEnumeration();
std::optional<Enumeration> OpenedEnumeration();
// Moves on after a fetch, if the enumeration is still the one fetched from.
void AdvanceEnumeration(const Enumeration& fetched);

} // namespace fbwfsim
