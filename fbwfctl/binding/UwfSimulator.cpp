#include "fbwfctl/binding/UwfSimulator.h"

#include <windows.h>

#include <vector>

#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

// WMI's locator class, which a machine with the stand-in has it serve.
const wchar_t kLocatorServer[] = L"Software\\Classes\\CLSID\\{4590F811-1D3A-11D0-891F-00AA004B2E24}\\InprocServer32";

// The DLL registered for the locator class in the registry's 32-bit view,
// the one this 32-bit tool's COM reads; empty when none is.
std::wstring LocatorDll()
{
    HKEY key = nullptr;
    // KEY_WOW64_32KEY reads the 32-bit view whatever the bitness of the process.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLocatorServer, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return {};
    // The size passed leaves out the last character, which stays zero, so the path ends in a NUL
    // even when the stored value has none.
    std::vector<wchar_t> path(MAX_PATH + 1);
    DWORD bytes = static_cast<DWORD>((path.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &bytes);
    RegCloseKey(key);
    // A failed read, a longer value or any other value type gives an empty path, and no DLL is
    // loaded.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::wstring(path.data());
}

std::wstring Meaning(std::uint32_t result)
{
    switch (result) {
    case ERROR_INVALID_FUNCTION: return L"UWF is off in the current session";
    case ERROR_INVALID_DRIVE: return L"no volume has that name, or it is not protected in the current session";
    case ERROR_INVALID_PARAMETER:
        return L"the path is no name Windows gives a file on the volume: it starts with a backslash and holds no "
               L"doubled backslash, nor any of : * ? \" < > | /";
    }
    return SystemErrorText(result);
}

void Check(const wchar_t* control, std::uint32_t result)
{
    if (result != 0)
        throw SimulatorFailure(control, result, Meaning(result));
}

} // namespace

UwfSimulator::UwfSimulator()
{
    const std::wstring dll = LocatorDll();
    if (!dll.empty())
        module = LoadedModule(LoadLibraryW(dll.c_str()));
    // Windows' own locator lacks these exports, so each stays null and `reason` is set.
    if (module) {
        getStatePath = module.Find<decltype(getStatePath)>("UwfSim_GetStatePath");
        resetMachine = module.Find<decltype(resetMachine)>("UwfSim_ResetMachine");
        restart = module.Find<decltype(restart)>("UwfSim_Restart");
        writeFile = module.Find<decltype(writeFile)>("UwfSim_WriteFile");
        setOverlayConsumption = module.Find<decltype(setOverlayConsumption)>("UwfSim_SetOverlayConsumption");
        failCalls = module.Find<decltype(failCalls)>("UwfSim_FailCalls");
    }
    if (!getStatePath || !resetMachine || !restart || !writeFile || !setOverlayConsumption || !failCalls)
        reason = L"WMI answers for a real Unified Write Filter here, not for its simulator.";
}

std::wstring UwfSimulator::StatePath()
{
    std::uint32_t characters = 0;
    // The size query counts the terminating NUL, which the resize drops.
    std::uint32_t result = getStatePath(nullptr, &characters);
    std::wstring path(characters, L'\0');
    // The stand-in answers 122 for a buffer too small; 234 is taken too.
    if (result == ERROR_INSUFFICIENT_BUFFER || result == ERROR_MORE_DATA)
        result = getStatePath(&path[0], &characters);
    Check(L"UwfSim_GetStatePath", result);
    path.resize(characters > 0 ? characters - 1 : 0);
    return path;
}

void UwfSimulator::ResetMachine()
{
    Check(L"UwfSim_ResetMachine", resetMachine());
}

void UwfSimulator::Restart()
{
    Check(L"UwfSim_Restart", restart());
}

bool UwfSimulator::WriteFile(const std::wstring& volume, const std::wstring& path, std::uint64_t bytes)
{
    // Starts as the overlay, so only an explicit written-through answer yields true.
    std::uint32_t where = UWFSIM_WRITTEN_TO_OVERLAY;
    Check(L"UwfSim_WriteFile", writeFile(volume.c_str(), path.c_str(), bytes, &where));
    return where == UWFSIM_WRITTEN_THROUGH;
}

bool UwfSimulator::FailCalls(const std::wstring& method, std::uint32_t code, std::uint32_t times)
{
    std::string name;
    for (const wchar_t c : method) {
        if (c < 0x20 || c > 0x7E)
            return false;
        name += static_cast<char>(c);
    }
    // UWFSIM_FAIL_RETURN_VALUE makes `code` the method's ReturnValue.
    const std::uint32_t result = failCalls(name.c_str(), UWFSIM_FAIL_RETURN_VALUE, code, times);
    if (result == ERROR_INVALID_PARAMETER)
        return false;
    Check(L"UwfSim_FailCalls", result);
    return true;
}

} // namespace fbwfctl
