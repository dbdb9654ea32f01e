/*
 * Finds the machine's shared application-data folder from three sources in turn. It tries the
 * installer's registry value first, then the shell's common application-data folder with a
 * subfolder appended, and finally, after a release assert, a folder under the temporary path.
 */
#include "kx/orka/osdep/GetCommonAppDataDirectory.h"

#include <windows.h>

#include <shlobj.h>

#include "hostlink/SystemLibrary.h"
#include "kx/orka/exception/Exception.h"
#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/RegKey.h"
#include "kx/orka/osdep/ReleaseAssert.h"
#include "kx/orka/osdep/path.h"

namespace kx::orka::osdep {

namespace {

// shell32.dll is loaded on the first need: only a machine without the
// installer's record asks the shell.
bool GetShellCommonAppData(char (&buffer)[MAX_PATH])
{
    using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
    // The library is loaded on the first call and kept for the process. If the function is
    // missing, the shell step fails instead of throwing.
    static const hostlink::SystemLibrary shell32(L"shell32.dll");
    const auto getFolderPath = reinterpret_cast<SHGetFolderPathAFn>(shell32.Function("SHGetFolderPathA"));
    if (!getFolderPath)
        return false;
    // The current folder is asked for first, then the default one, and the first call to return
    // S_OK wins.
    for (const DWORD flavour : {DWORD(SHGFP_TYPE_CURRENT), DWORD(SHGFP_TYPE_DEFAULT)})
        if (getFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, flavour, buffer) == S_OK)
            return true;
    return false;
}

} // namespace

TaskWString GetCommonAppDataDirectory()
{
    try {
        const RegKey installer(RegKey::Root::LocalMachine, TaskWString(L"Common\\Installer"), true, false);
        return installer.GetExpandedString(L"KXPUBAPPDATADIR");
    } catch (const exception::Exception&) {
        // Not installed here, or the record is malformed: ask the shell.
    }
    char buffer[MAX_PATH] = {};
    if (GetShellCommonAppData(buffer))
        return CombinePath(AnsiToWide(buffer, ""), TaskWString(L"Velmora"));
    ReleaseAssert("failed to get common appdata directory from both registry and SHGetFolderPath()",
                  "kx\\orka\\osdep\\GetCommonAppDataDirectory", 61);
    return CombinePath(GetTempPath(), TaskWString(L"Velmora Common App Data"));
}

} // namespace kx::orka::osdep
