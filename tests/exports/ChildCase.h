#pragma once
// Some behaviour shows only in a fresh process: the library's first call, or a
// folder where fbwflib.dll is missing. Such a test case is marked skipped and
// runs only when a parent test starts this program again for it alone.
#include <string>

namespace exports {

// Runs the skipped test case `name` (no commas) of this program in a new
// process started from `folder`, in `currentFolder` (by default `folder`
// itself). True when the case ran to its end without a failed check.
bool RunChildCase(const std::wstring& folder, const char* name, const std::wstring& currentFolder = {});

// A child case's last step: tells the parent that the case ran to its end.
void MarkChildCaseDone();

// Copies a file from this program's folder (or any path) into a folder.
void CopyInto(const std::wstring& source, const std::wstring& folder, const wchar_t* name);

} // namespace exports
