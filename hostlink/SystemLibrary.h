#pragma once
// A Windows system DLL loaded when first needed instead of imported, so that
// a process that never needs it never loads it. It is loaded by its full path
// in the system folder, never from the current folder or PATH (Windows XP
// has no way to ask LoadLibrary for the system folder alone), and released
// when the owner goes.
#include <windows.h>

namespace hostlink {

class SystemLibrary {
public:
    // `fileName` is the DLL's name in the system folder, e.g. L"user32.dll".
    explicit SystemLibrary(const wchar_t* fileName) noexcept;
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // Null when the DLL could not be loaded or lacks the function.
    FARPROC Function(const char* name) const noexcept;

private:
    HMODULE module = nullptr;
};

} // namespace hostlink
