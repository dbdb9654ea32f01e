#include "hostlink/HostLink.h"

#include <windows.h>

namespace hostlink {

namespace {
// Plain aligned words: a host may set them while other threads call in.
HMODULE volatile storedModule = nullptr;
DWORD volatile storedTlsIndex = TLS_OUT_OF_INDEXES;
} // namespace

void StoreHostModule(HINSTANCE__* module)
{
    storedModule = module;
}

void StoreHostTlsIndex(std::uint32_t index)
{
    storedTlsIndex = index;
}

HINSTANCE__* FindHostModule()
{
    const DWORD index = storedTlsIndex;
    if (index != TLS_OUT_OF_INDEXES)
        if (HMODULE module = static_cast<HMODULE>(TlsGetValue(index)))
            return module;
    if (HMODULE module = storedModule)
        return module;
    HMODULE executable = GetModuleHandleA(nullptr);
    if (GetProcAddress(executable, "gVARAVersion") || GetProcAddress(executable, "HxZoneAlloc"))
        return executable;
    if (HMODULE vara = GetModuleHandleA("vara.dll"))
        return vara;
    return GetModuleHandleA("rezade.dll");
}

} // namespace hostlink
