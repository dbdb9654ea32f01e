/*
 * Finds the common application-data folder in two steps. The shell's registry record comes first,
 * read and expanded with plain registry and environment calls. Only when that yields nothing does
 * the code ask shell32. Shell32 is held in a function-local static, so it is loaded at most once,
 * and only by the first call that reaches it.
 */
#include "fbwfctl/binding/CommonAppData.h"

#include <windows.h>

#include <shlobj.h>

#include "hostlink/SystemLibrary.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

std::optional<std::wstring> Expanded(const std::wstring& text)
{
    wchar_t expanded[MAX_PATH];
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, MAX_PATH);
    // Zero means failure. A count above MAX_PATH, which includes the terminator, means the buffer
    // was too small. A % left in the result marks a variable that could not be expanded: for
    // example, %NOSUCH%\Data stays as written, and that result is refused.
    if (length == 0 || length > MAX_PATH || wcschr(expanded, L'%'))
        return std::nullopt;
    return std::wstring(expanded);
}

std::optional<std::wstring> ShellRecord()
{
    kx::orka::osdep::UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t value[MAX_PATH] = {};
    // One unit fewer than the buffer is offered, so the zeroed last unit keeps the text terminated
    // even when the stored value lacks its null.
    DWORD bytes = sizeof value - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key.Get(), L"Common AppData", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || value[0] == L'\0')
        return std::nullopt;
    return type == REG_EXPAND_SZ ? Expanded(value) : std::optional<std::wstring>(value);
}

std::optional<std::wstring> ShellAnswer()
{
    using SHGetFolderPathWFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    static const hostlink::SystemLibrary shell32(L"shell32.dll");
    // The export is looked up by name, so if it is absent the pointer is null and the function
    // answers nothing instead of calling it.
    const auto getFolderPath = reinterpret_cast<SHGetFolderPathWFn>(shell32.Function("SHGetFolderPathW"));
    wchar_t folder[MAX_PATH];
    if (!getFolderPath || getFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return std::nullopt;
    return std::wstring(folder);
}

} // namespace

std::optional<std::wstring> CommonAppDataFolder()
{
    if (std::optional<std::wstring> recorded = ShellRecord())
        return recorded;
    return ShellAnswer();
}

} // namespace fbwfctl
