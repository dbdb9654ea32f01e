/*
 * Loads a DLL by its full system-folder path, hands out its exports by name and frees it on
 * destruction; any failure leaves module null.
 */
#include "hostlink/SystemLibrary.h"

#include <cwchar>

namespace hostlink {

SystemLibrary::SystemLibrary(const wchar_t* fileName) noexcept
{
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t name = std::wcslen(fileName);
    // The folder, a backslash, the name and its NUL must all fit in MAX_PATH; a result of 0 means
    // the folder query failed.
    if (folder == 0 || folder + 1 + name >= MAX_PATH)
        return;
    path[folder] = L'\\';
    std::wmemcpy(path + folder + 1, fileName, name + 1);
    module = LoadLibraryW(path);
}

SystemLibrary::~SystemLibrary()
{
    if (module)
        FreeLibrary(module);
}

FARPROC SystemLibrary::Function(const char* name) const noexcept
{
    return module ? GetProcAddress(module, name) : nullptr;
}

} // namespace hostlink
