#pragma once
// The list that "sim cache --from" reads (see FileList.h): VOLUME, PATH,
// SIZE and, optionally as in the one-file form, HANDLES.
#include <string>
#include <vector>

#include <string>
#include <vector>
#include "fbwfctl/binding/Simulator.h"

namespace fbwfctl {

// Throws UsageError for a file that cannot be read, or naming the first line
// that is not a file of the form above.
std::vector<FileToCache> ReadCacheList(const std::wstring& usage, const std::wstring& listFile);

} // namespace fbwfctl
