// The one enumeration of cached files that a process may have open, as with
// the real filter: opened by FbwfFindFirst, moved on by each record fetched,
// ended by FbwfFindClose.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MachineState.h"

namespace fbwfsim {

using CachedFiles = std::shared_ptr<const std::vector<CachedFile>>;

struct Enumeration {
    std::wstring volume;
    std::size_t position = 0; // the record the next fetch delivers
    // The volume's cached files as FbwfFindFirst found them, so that a walk
    // through the cache reads the state file once, not at every record.
    // Null while scripted records are served.
    CachedFiles files;
};

void OpenEnumeration(const std::wstring& volume, CachedFiles files);
void CloseEnumeration();
std::optional<Enumeration> OpenedEnumeration();
// Moves on after a fetch, if the enumeration is still the one fetched from.
void AdvanceEnumeration(const Enumeration& fetched);

// A switch of this process: while it is on, an enumeration finds no memory
// for its buffers.
void SetEnumerationMemoryShort(bool isShort);
bool EnumerationMemoryShort();

} // namespace fbwfsim
