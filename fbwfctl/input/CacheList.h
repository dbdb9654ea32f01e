#pragma once
// The list that "sim cache --from" reads: UTF-8 text with one file a line,
// VOLUME, PATH, SIZE and HANDLES separated by tabs. Blank lines are skipped.
#include <string>
#include <vector>

#include "fbwfctl/binding/Simulator.h"
#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

// Throws UsageError for a file that cannot be read, or naming the first line
// that is not a file of the form above.
std::vector<FileToCache> ReadCacheList(const CommandContext& context, const std::wstring& listFile);

} // namespace fbwfctl
