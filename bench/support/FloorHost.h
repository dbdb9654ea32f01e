// Host calls at their floor. The library must find the calling thread's
// runtime on every call, since runtime modules load and unload; in a process
// that names neither a module nor a TLS slot, that is one GetModuleHandleA
// for the runtime's name, its image key and a look-up in the per-function
// table. Whether the executable exports the runtime's functions cannot change
// while it runs, so the floor asks that once.
#pragma once
#include <windows.h>

#include <cstdint>

#include "hostlink/HostImport.h"

namespace bench {

inline HMODULE FloorHostModule()
{
    static const bool executableIsRuntime = [] {
        HMODULE executable = GetModuleHandleA(nullptr);
        return GetProcAddress(executable, "gVARAVersion") || GetProcAddress(executable, "HxZoneAlloc");
    }();
    if (executableIsRuntime)
        return GetModuleHandleA(nullptr);
    if (HMODULE vara = GetModuleHandleA("vara.dll"))
        return vara;
    return GetModuleHandleA("rezade.dll");
}

// One host function, resolved afresh at every call.
template <class Function>
class FloorHostFunction {
public:
    explicit FloorHostFunction(const char* name) : import{{}, name} {}
    Function Resolve()
    {
        HMODULE module = FloorHostModule();
        return reinterpret_cast<Function>(hostlink::LookUpHostImport(import, module, hostlink::ImageKey(module)));
    }

private:
    hostlink::HostImport import;
};

} // namespace bench
