#pragma once
// The four exports through which a host names its runtime module, or the
// thread-local slot that holds it.
#include <windows.h>

extern "C" {
void __cdecl SetVARAModule(HMODULE module);
void __cdecl SetVARAModuleHook(HMODULE module);
void __cdecl SetQNRTTLSIndex(DWORD index);
void __cdecl SetQNRTTLSIndexHook(DWORD index);
}
