#pragma once
// Exclusion paths as the write filter documents them: absolute from the
// volume's root, starting with a backslash. The library passes any text on,
// so a host program may have added "Logs", "C:\Logs" or "\Logs\"; the write
// filter keeps each as given and compares them as given. The tool shows,
// exports, compares, applies and removes such an entry as it is, and warns
// about it, rather than refuse the machine's own state.
#include <string>
#include <vector>

#include "fbwfctl/model/Configuration.h"

namespace fbwfctl {

// Why the write filter may not take `path` as it seems to; empty when the
// path has the documented form.
std::wstring UnusualExclusion(const std::wstring& path);
// The warning about an exclusion of `volume` that is held in `where` (e.g.
// "the next session"); empty when the path has the documented form.
std::wstring UnusualExclusionWarning(const std::wstring& volume, const std::wstring& path, const std::wstring& where);
// The warnings about every unusual exclusion a session lists.
std::vector<std::wstring> UnusualExclusionWarnings(const SessionConfig& session, const std::wstring& where);

} // namespace fbwfctl
