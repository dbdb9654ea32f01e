// Another process on the simulated machine. Usage:
//   fbwfsim_peer STATE protect VOLUME
//   fbwfsim_peer STATE cache VOLUME PATH SIZE HANDLES
//   fbwfsim_peer STATE exclusions VOLUME PREFIX COUNT START-EVENT
// (the last adds PREFIX0 .. PREFIX<COUNT-1> once START-EVENT is set).
// Exits with the filter's result, or 9999 for a command line it cannot read.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "FbwfLib.h"
#include "FbwfSimControl.h"

namespace {

constexpr int kUsage = 9999;

std::uint32_t Number(const wchar_t* text)
{
    return static_cast<std::uint32_t>(std::wcstoul(text, nullptr, 10));
}

int AddExclusions(const wchar_t* volume, const std::wstring& prefix, std::uint32_t count, const wchar_t* start)
{
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, start);
    if (!event || WaitForSingleObject(event, 60000) != WAIT_OBJECT_0)
        return kUsage;
    CloseHandle(event);
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::uint32_t result = FbwfAddExclusion(volume, (prefix + std::to_wstring(i)).c_str()))
            return static_cast<int>(result);
    return 0;
}

int Run(int count, wchar_t** arguments)
{
    if (count < 4)
        return kUsage;
    FbwfSim_SetStatePath(arguments[1]);
    const std::wstring command = arguments[2];
    if (command == L"protect" && count == 4)
        return static_cast<int>(FbwfProtectVolume(arguments[3]));
    if (command == L"cache" && count == 7)
        return static_cast<int>(
            FbwfSim_CacheFile(arguments[3], arguments[4], Number(arguments[5]), Number(arguments[6])));
    if (command == L"exclusions" && count == 7)
        return AddExclusions(arguments[3], arguments[4], Number(arguments[5]), arguments[6]);
    return kUsage;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return kUsage;
    const int result = Run(count, arguments);
    LocalFree(arguments);
    return result;
}
