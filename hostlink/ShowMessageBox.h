#pragma once
// MessageBoxA with user32.dll loaded on the first box: the boxes are the
// diagnostics' rare paths, and a host that never shows one never loads it.
#include <windows.h>

namespace hostlink {

// The arguments and result of MessageBoxA; 0 when user32.dll is missing.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) noexcept;

} // namespace hostlink
