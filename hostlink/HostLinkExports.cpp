// How a host names its runtime module, or the thread-local slot that holds it.
#include "kxfbwfapi.h"

#include <windows.h>

#include "hostlink/HostLink.h"

extern "C" {

void __cdecl SetVARAModuleHook(void*) {}

void __cdecl SetVARAModule(void* module)
{
    hostlink::StoreHostModule(static_cast<HMODULE>(module));
    SetVARAModuleHook(module);
}

void __cdecl SetQNRTTLSIndexHook(std::uint32_t) {}

void __cdecl SetQNRTTLSIndex(std::uint32_t index)
{
    hostlink::StoreHostTlsIndex(index);
    SetQNRTTLSIndexHook(index);
}
}
