// How a host names its runtime module, or the thread-local slot that holds it.
#include <windows.h>

#include "hostlink/HostLink.h"
#include "hostlink/HostLinkExports.h"

extern "C" {

void __cdecl SetVARAModuleHook(HMODULE) {}

void __cdecl SetVARAModule(HMODULE module)
{
    hostlink::StoreHostModule(module);
    SetVARAModuleHook(module);
}

void __cdecl SetQNRTTLSIndexHook(DWORD) {}

void __cdecl SetQNRTTLSIndex(DWORD index)
{
    hostlink::StoreHostTlsIndex(index);
    SetQNRTTLSIndexHook(index);
}
}
