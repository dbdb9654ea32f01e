// How the filter hands lists and cache records to a caller's buffer: a size
// that falls short gets 234 and the size needed, a buffer that should be
// filled must be there (87 otherwise), and the caller learns the size used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MachineState.h"
#include "Scripts.h"

namespace fbwfsim {

// Names, each ended by a NUL. An empty list answers 0 and a size of 0.
std::uint32_t DeliverNames(const std::vector<std::wstring>& names, void* buffer, std::uint32_t* size);

// A cache record: cache size, open handles, name length in bytes, then the
// UTF-16 name without a terminator.
std::uint32_t DeliverRecord(const CachedFile& file, void* buffer, std::uint32_t* size);

// Scripted answers. A size of 0 on entry asks for the size: a list answers
// 234 with its reported size (0 and no data when that is 0), a record 234
// with its reported size. A fetch copies what fits and answers 0.
std::uint32_t DeliverScriptedList(const BytesScript& list, void* buffer, std::uint32_t* size);
std::uint32_t DeliverScriptedRecord(const BytesScript& record, void* buffer, std::uint32_t* size);

} // namespace fbwfsim
