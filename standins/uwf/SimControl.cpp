// The simulator's own controls: the machine (reset, restart, a program
// writing a file, the caller's rights) and the failures planned for methods.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Machine.h"
#include "Rules.h"
#include "Schema.h"
#include "SimFailure.h"
#include "StateFile.h"
#include "UwfSimControl.h"
#include "Volumes.h"

namespace {

using namespace uwfsim;

// The edge of a control: no exception leaves it.
template <class Body>
std::uint32_t Guarded(Body body) noexcept
{
    // SimFailure is caught first so that its own Win32 code survives. bad_alloc maps to
    // ERROR_NOT_ENOUGH_MEMORY, and anything else maps to ERROR_GEN_FAILURE.
    try {
        return body();
    } catch (const SimFailure& failure) {
        return failure.Code();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

// "Class.Method" of a method the namespace has, spelt as the schema spells it.
bool KnownMethod(const std::string& name, std::wstring& canonical)
{
    // The name is split at the first dot; everything after it is the method name.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return false;
    // Each char becomes one wchar_t, so names are expected in ASCII.
    const std::wstring wide(name.begin(), name.end());
    const ClassDef* def = FindClass(wide.substr(0, dot));
    const MethodDef* method = def ? FindMethod(*def, wide.substr(dot + 1)) : nullptr;
    if (!method)
        return false;
    // The stored name takes the schema's spelling: "uwf_volume.protect" becomes
    // "UWF_Volume.Protect", so plans compare consistently.
    canonical = std::wstring(def->name) + L"." + method->name;
    return true;
}

} // namespace

extern "C" {

void __cdecl UwfSim_SetStatePath(const wchar_t* path)
{
    // The function returns void, so any failure in setting the override is swallowed.
    Guarded([&] {
        SetStatePathOverride(path);
        return 0u;
    });
}

uint32_t __cdecl UwfSim_GetStatePath(wchar_t* buffer, uint32_t* characters)
{
    return Guarded([&]() -> std::uint32_t {
        if (!characters)
            return ERROR_INVALID_PARAMETER;
        // The protocol counts characters including the terminator. For a 20-character path,
        // *characters becomes 21. With room for 20 characters, or with a null buffer, the call
        // answers ERROR_INSUFFICIENT_BUFFER and the caller can retry with 21.
        const std::wstring path = StatePath();
        const std::uint32_t needed = static_cast<std::uint32_t>(path.size() + 1);
        const std::uint32_t room = *characters;
        *characters = needed;
        if (!buffer || room < needed)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, path.c_str(), needed * sizeof(wchar_t));
        return ERROR_SUCCESS;
    });
}

uint32_t __cdecl UwfSim_ResetMachine(void)
{
    return Guarded([]() -> std::uint32_t {
        // The old state is never read here, so a state file that fails to parse can still be
        // reset. The lock keeps any other change from interleaving.
        MachineLock lock;
        StoreMachine(Machine());
        return ERROR_SUCCESS;
    });
}

uint32_t __cdecl UwfSim_Restart(void)
{
    return Guarded([] {
        return ChangeMachine([](Machine& machine) {
            Restart(machine);
            return std::uint32_t{ERROR_SUCCESS};
        });
    });
}

uint32_t __cdecl UwfSim_SetOverlayConsumption(uint32_t megabytes)
{
    return Guarded([&] {
        return ChangeMachine([&](Machine& machine) {
            // The value is widened before multiplying: 4096 megabytes is 4,294,967,296 bytes,
            // which fits in 64 bits but would wrap in 32.
            machine.consumptionBytes = std::uint64_t{megabytes} * 1024 * 1024;
            return std::uint32_t{ERROR_SUCCESS};
        });
    });
}

uint32_t __cdecl UwfSim_WriteOverlayFile(const wchar_t* volume, const wchar_t* path, uint64_t bytes)
{
    return UwfSim_WriteFile(volume, path, bytes, nullptr);
}

uint32_t __cdecl UwfSim_WriteFile(const wchar_t* volume, const wchar_t* path, uint64_t bytes, uint32_t* where)
{
    return Guarded([&]() -> std::uint32_t {
        if (!volume || !path)
            return ERROR_INVALID_PARAMETER;
        const std::optional<ComputerVolume> found = FindComputerVolume(volume);
        // A volume the simulated machine lacks answers ERROR_INVALID_DRIVE before any state is
        // loaded.
        if (!found)
            return ERROR_INVALID_DRIVE;
        bool writtenThrough = false;
        const std::uint32_t result = ChangeMachine(
            [&](Machine& machine) { return WriteToOverlay(machine, *found, path, bytes, writtenThrough); });
        // *where is filled only on success and only when the caller asked for it.
        if (where && result == ERROR_SUCCESS)
            *where = writtenThrough ? UWFSIM_WRITTEN_THROUGH : UWFSIM_WRITTEN_TO_OVERLAY;
        return result;
    });
}

uint32_t __cdecl UwfSim_SetAdministrator(uint32_t isAdministrator)
{
    return Guarded([&]() -> std::uint32_t {
        // Only 0 and 1 are accepted; 2 answers ERROR_INVALID_PARAMETER.
        if (isAdministrator > 1)
            return ERROR_INVALID_PARAMETER;
        return ChangeMachine([&](Machine& machine) {
            machine.administrator = isAdministrator == 1;
            return std::uint32_t{ERROR_SUCCESS};
        });
    });
}

uint32_t __cdecl UwfSim_FailCalls(const char* method, uint32_t kind, uint32_t code, uint32_t times)
{
    return Guarded([&]() -> std::uint32_t {
        std::wstring name;
        // A method the schema lacks, a kind beyond UWFSIM_FAIL_RETURN_VALUE, or a zero code is
        // rejected before the state is touched.
        if (!method || !KnownMethod(method, name) || kind > UWFSIM_FAIL_RETURN_VALUE || code == 0)
            return ERROR_INVALID_PARAMETER;
        return ChangeMachine([&](Machine& machine) {
            auto& plans = machine.failures;
            // Each method keeps at most one plan: the old one is removed first. A times of 0
            // therefore just cancels, so FailCalls("UWF_Filter.Enable", kind, 5, 0) leaves no plan
            // for Enable.
            plans.erase(std::remove_if(plans.begin(), plans.end(),
                                       [&](const PlannedFailure& plan) { return SameName(plan.method, name); }),
                        plans.end());
            if (times > 0)
                plans.push_back({name, kind == UWFSIM_FAIL_RETURN_VALUE, code, times});
            return std::uint32_t{ERROR_SUCCESS};
        });
    });
}

} // extern "C"
