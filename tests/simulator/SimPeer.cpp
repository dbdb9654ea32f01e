// Another process on the simulated machine. Usage:
//   fbwfsim_peer STATE protect VOLUME
//   fbwfsim_peer STATE restart
//   fbwfsim_peer STATE exclusion-count VOLUME COUNT   (0 when the next session lists COUNT, else 1)
//   fbwfsim_peer STATE cache VOLUME PATH SIZE HANDLES
//   fbwfsim_peer STATE exclusions VOLUME PREFIX COUNT START-EVENT
//   fbwfsim_peer STATE read READY-EVENT STOP-EVENT
//   fbwfsim_peer STATE alternate FIRST-ROUND ROUNDS MY-TURN-EVENT OTHER-TURN-EVENT
// (exclusions adds PREFIX0 .. PREFIX<COUNT-1> once START-EVENT is set; read
// opens and reads the state file over and over, as a person's viewer would,
// holding it open most of the time, sets READY-EVENT after the first read
// and stops once STOP-EVENT is set; alternate takes every second round from
// FIRST-ROUND on, each once MY-TURN-EVENT is set: it checks that the next
// session's threshold is the one the other process set in the round before,
// sets its own, 100 MB plus the round, and sets OTHER-TURN-EVENT).
// Exits with the filter's result, or 9999 for a command line it cannot read;
// alternate with the number of rounds that found another threshold.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>

#include "FbwfLib.h"
#include "FbwfSimControl.h"
#include "common/Megabyte.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace {

using kx::orka::osdep::UniqueKernelHandle;
using kx::orka::osdep::UniqueLocalMemory;

constexpr int kUsage = 9999;

std::uint32_t Number(const wchar_t* text)
{
    return static_cast<std::uint32_t>(std::wcstoul(text, nullptr, 10));
}

int AddExclusions(const wchar_t* volume, const std::wstring& prefix, std::uint32_t count, const wchar_t* start)
{
    const UniqueKernelHandle event(OpenEventW(SYNCHRONIZE, FALSE, start));
    if (!event || WaitForSingleObject(event.Get(), 60000) != WAIT_OBJECT_0)
        return kUsage;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::uint32_t result = FbwfAddExclusion(volume, (prefix + std::to_wstring(i)).c_str()))
            return static_cast<int>(result);
    return 0;
}

UniqueKernelHandle OpenNamedEvent(const wchar_t* name)
{
    return UniqueKernelHandle(OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name));
}

// Reads the file whole, then keeps it open a little longer; false when it
// cannot be opened.
bool ReadHolding(const wchar_t* path)
{
    const UniqueKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    }
    Sleep(20);
    return true;
}

int ReadRepeatedly(const wchar_t* path, const wchar_t* readyName, const wchar_t* stopName)
{
    const UniqueKernelHandle ready = OpenNamedEvent(readyName);
    const UniqueKernelHandle stop = OpenNamedEvent(stopName);
    if (!ready || !stop)
        return kUsage;
    for (bool first = true; WaitForSingleObject(stop.Get(), 2) == WAIT_TIMEOUT;) {
        if (ReadHolding(path) && first) {
            SetEvent(ready.Get());
            first = false;
        }
    }
    return 0;
}

int Alternate(std::uint32_t first, std::uint32_t rounds, const wchar_t* myTurnName, const wchar_t* otherTurnName)
{
    const UniqueKernelHandle myTurn = OpenNamedEvent(myTurnName);
    const UniqueKernelHandle otherTurn = OpenNamedEvent(otherTurnName);
    if (!myTurn || !otherTurn)
        return kUsage;
    int stale = 0;
    for (std::uint32_t round = first; round < rounds; round += 2) {
        if (WaitForSingleObject(myTurn.Get(), 60000) != WAIT_OBJECT_0)
            return kUsage;
        FilterMemoryUsage usage{};
        if (const std::uint32_t result = FbwfGetMemoryUsage(&usage))
            return static_cast<int>(result);
        if (round > 0 && usage.nextCacheThreshold != (100 + round - 1) * kx::common::kMegabyte)
            ++stale;
        if (const std::uint32_t result = FbwfSetCacheThreshold(100 + round))
            return static_cast<int>(result);
        SetEvent(otherTurn.Get());
    }
    return stale;
}

int Run(int count, wchar_t** arguments)
{
    if (count < 3)
        return kUsage;
    FbwfSim_SetStatePath(arguments[1]);
    const std::wstring command = arguments[2];
    if (command == L"restart" && count == 3)
        return static_cast<int>(FbwfSim_Restart());
    if (command == L"protect" && count == 4)
        return static_cast<int>(FbwfProtectVolume(arguments[3]));
    if (command == L"cache" && count == 7)
        return static_cast<int>(
            FbwfSim_CacheFile(arguments[3], arguments[4], Number(arguments[5]), Number(arguments[6])));
    if (command == L"exclusions" && count == 7)
        return AddExclusions(arguments[3], arguments[4], Number(arguments[5]), arguments[6]);
    if (command == L"exclusion-count" && count == 5) {
        std::uint32_t size = 0;
        std::uint32_t scratch = 0;
        if (FbwfGetExclusionList(arguments[3], 0, &scratch, &size) != 234)
            return 1;
        std::wstring names(size / 2, L'\0');
        if (FbwfGetExclusionList(arguments[3], 0, &names[0], &size) != 0)
            return 1;
        const auto listed = static_cast<std::uint32_t>(std::count(names.begin(), names.end(), L'\0'));
        return listed == Number(arguments[4]) ? 0 : 1;
    }
    if (command == L"alternate" && count == 7)
        return Alternate(Number(arguments[3]), Number(arguments[4]), arguments[5], arguments[6]);
    if (command == L"read" && count == 5)
        return ReadRepeatedly(arguments[1], arguments[3], arguments[4]);
    return kUsage;
}

} // namespace

int main()
{
    int count = 0;
    const UniqueLocalMemory<wchar_t*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments)
        return kUsage;
    return Run(count, arguments.Get());
}
