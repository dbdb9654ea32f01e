// How a host names its runtime module, or the thread-local slot that holds it.
#include "kxfbwfapi.h"

#include <windows.h>

#include "hostlink/HostLink.h"

extern "C" {

// The hooks do nothing here: they exist so that a host can patch them in
// memory and learn what the library was told. So each setter must call the
// exported code itself: never inlined, never dropped as having no effect,
// never folded into the other hook (noipa); and each hook begins with the
// hot-patch prologue that a patcher expects to overwrite (ms_hook_prologue).
__attribute__((noipa, ms_hook_prologue)) void __cdecl SetVARAModuleHook(void*) {}

void __cdecl SetVARAModule(void* module)
{
    hostlink::StoreHostModule(static_cast<HMODULE>(module));
    SetVARAModuleHook(module);
}

__attribute__((noipa, ms_hook_prologue)) void __cdecl SetQNRTTLSIndexHook(std::uint32_t) {}

void __cdecl SetQNRTTLSIndex(std::uint32_t index)
{
    hostlink::StoreHostTlsIndex(index);
    SetQNRTTLSIndexHook(index);
}
}
