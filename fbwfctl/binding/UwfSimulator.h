#pragma once
// The controls of the stand-in Unified Write Filter. On a machine without
// UWF, uwfsim.dll answers WMI for it, registered as WMI's locator class; the
// tool loads the DLL that registration names and finds the controls there.
// Windows' own locator has none, and the sim commands say so.
#include <cstdint>
#include <string>

#include "UwfSimControl.h"
#include "fbwfctl/binding/LoadedModule.h"

namespace fbwfctl {

class UwfSimulator {
public:
    UwfSimulator();

    bool Available() const { return reason.empty(); }
    // Why the controls are not there; empty when they are.
    const std::wstring& Reason() const { return reason; }

    void ResetMachine();
    void Restart();
    // A program writes a file on a protected volume: into the overlay, or
    // through to the volume below an exclusion of the current session.
    // True when it went through to the volume.
    bool WriteFile(const std::wstring& volume, const std::wstring& path, std::uint64_t bytes);
    // The next `times` calls of "Class.Method" end with `code` as the
    // method's ReturnValue; false when the namespace has no such method.
    bool FailCalls(const std::wstring& method, std::uint32_t code, std::uint32_t times);
    std::wstring StatePath();

private:
    LoadedModule module;
    std::wstring reason;

    decltype(&UwfSim_GetStatePath) getStatePath = nullptr;
    decltype(&UwfSim_ResetMachine) resetMachine = nullptr;
    decltype(&UwfSim_Restart) restart = nullptr;
    decltype(&UwfSim_WriteFile) writeFile = nullptr;
    decltype(&UwfSim_SetOverlayConsumption) setOverlayConsumption = nullptr;
    decltype(&UwfSim_FailCalls) failCalls = nullptr;
};

} // namespace fbwfctl
