#pragma once
// Where a simulated machine keeps its state: both stand-ins find their state
// file alike, so that a test or a user points either at a file the same way.
#include <windows.h>

#include <string>

#include "kx/orka/osdep/CriticalSection.h"

namespace standins {

// The path in the environment variable `variable` when it is set; else
// <common application data>\Velmora\<folder>\state.txt, its folders made.
// 0, or the Windows error code of what failed.
DWORD FindStateFile(const wchar_t* variable, const wchar_t* folder, std::wstring& path);

// A stand-in's state file: the one a program set with its control, else the
// one FindStateFile finds.
class StateLocation {
public:
    StateLocation(const wchar_t* variable, const wchar_t* folder) : variable(variable), folder(folder) {}

    // An empty or null path goes back to the found one.
    void Override(const wchar_t* path);
    // 0, or the Windows error code of what failed.
    DWORD Find(std::wstring& path);

private:
    const wchar_t* variable;
    const wchar_t* folder;
    kx::orka::osdep::CriticalSection section;
    std::wstring overridden;
};

} // namespace standins
