#pragma once
// Replaces one entry of a loaded module's import address table, so that a
// test sees (and may steer) what that module asks of Windows.
#include <windows.h>

namespace exports {

// Points `module`'s import of `function` from `dll` at `replacement`; returns
// the address it held, or null when the module does not import it.
void* ReplaceImport(HMODULE module, const char* dll, const char* function, void* replacement);

} // namespace exports
