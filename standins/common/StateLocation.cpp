#include "StateLocation.h"

#include <shlobj.h>

namespace standins {

namespace {

std::wstring EnvironmentValue(const wchar_t* variable)
{
    // The first call returns the size the value needs, including its terminator, or 0 when the
    // variable is unset.
    const DWORD needed = GetEnvironmentVariableW(variable, nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(variable, &value[0], needed);
    // The second call returns the length without the terminator, so "C:\s.txt" gives needed 9 and
    // length 8, and the string is cut to 8. If the value grew between the two calls, the call
    // returns a size at least as large as needed, and the value reads as empty.
    value.resize(length < needed ? length : 0);
    return value;
}

DWORD CreateFolder(const std::wstring& folder)
{
    // An existing folder counts as success, so every later Find passes this step again without
    // failing.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    return ERROR_SUCCESS;
}

} // namespace

DWORD FindStateFile(const wchar_t* variable, const wchar_t* folder, std::wstring& path)
{
    path = EnvironmentValue(variable);
    if (!path.empty())
        return ERROR_SUCCESS;
    wchar_t appData[MAX_PATH];
    // CSIDL_FLAG_CREATE creates the common application data folder itself if it is absent; the
    // path fits the MAX_PATH buffer.
    const HRESULT found =
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData);
    if (FAILED(found))
        return HRESULT_CODE(found);
    std::wstring vendor = std::wstring(appData) + L"\\Velmora";
    const std::wstring machine = vendor + L"\\" + folder;
    // The vendor folder is made first, because CreateDirectoryW creates only one level and the
    // machine folder lives inside it.
    if (const DWORD error = CreateFolder(vendor))
        return error;
    if (const DWORD error = CreateFolder(machine))
        return error;
    path = machine + L"\\state.txt";
    return ERROR_SUCCESS;
}

void StateLocation::Override(const wchar_t* path)
{
    kx::orka::osdep::ScopedLock lock(section);
    overridden = path ? path : L"";
}

DWORD StateLocation::Find(std::wstring& path)
{
    {
        // Only the copy of the override happens under the lock. The environment lookup and folder
        // creation run outside it, so an Override made meanwhile takes effect at the next Find.
        kx::orka::osdep::ScopedLock lock(section);
        path = overridden;
    }
    return path.empty() ? FindStateFile(variable, folder, path) : ERROR_SUCCESS;
}

} // namespace standins
