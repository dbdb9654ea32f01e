#pragma once
// Where a simulated machine keeps its state: both stand-ins find their state
// file alike, so that a test or a user points either at a file the same way.
#include <windows.h>

#include <string>

namespace standins {

// The path in the environment variable `variable` when it is set; else
// <common application data>\Velmora\<folder>\state.txt, its folders made.
// 0, or the Windows error code of what failed.
DWORD FindStateFile(const wchar_t* variable, const wchar_t* folder, std::wstring& path);

} // namespace standins
