#include "fbwfctl/output/FailureHint.h"

#include <windows.h>

#include "fbwfctl/binding/LoadedModule.h"
#include "kxfbwfapi.h"

namespace fbwfctl {

namespace {

constexpr const wchar_t* kStandInHint =
    L" To try the tool on a machine without the write filter, copy the stand-in fbwflib.dll from the package's "
    L"standins-without-write-filter folder next to fbwfctl.exe.";

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : L"?";
}

// kxfbwfapi.dll takes the library from these two folders only: anyone may put
// a module of that name into the current folder or a folder on PATH.
std::wstring NotFoundHint()
{
    return L"kxfbwfapi.dll found no fbwflib.dll. It takes it from the system folder (" + SystemFolder() +
           L"), else from the folder of the program, fbwfctl.exe (" + ExecutableFolder() +
           L"), never from the current folder or a folder on PATH. Windows Embedded with the File-Based Write "
           L"Filter keeps it in the system folder." +
           kStandInHint;
}

std::wstring LoadedPath(const wchar_t* module)
{
    const HMODULE handle = GetModuleHandleW(module);
    wchar_t path[MAX_PATH];
    const DWORD length = handle ? GetModuleFileNameW(handle, path, MAX_PATH) : 0;
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : module;
}

std::wstring LackingHint()
{
    return LoadedPath(L"fbwflib.dll") +
           L" lacks functions of the write filter's library: it is another library of that name or an older one." +
           kStandInHint;
}

// The write filter keeps the cache's settings for the next session, and
// takes them only while it is to be on in that session.
constexpr const wchar_t* kCacheSettingHint =
    L"the overlay cache's settings can be changed only while the filter is enabled for the next session: run "
    L"\"fbwfctl enable\" first.";

bool IsCacheSetting(const std::wstring& exportName)
{
    return exportName == L"kx_fbwf_setCacheSizeLimit" || exportName == L"kx_fbwf_setCacheCompress" ||
           exportName == L"kx_fbwf_setCachePreallocate";
}

} // namespace

bool IsMissingWriteFilter(const ApiFailure& failure)
{
    return failure.Status() == KX_FBWF_LIBRARY_NOT_LOADED || failure.Status() == KX_FBWF_LIBRARY_FUNCTION_MISSING;
}

std::wstring HintFor(const ApiFailure& failure)
{
    switch (failure.Status()) {
    case KX_FBWF_LIBRARY_NOT_LOADED: return NotFoundHint();
    case KX_FBWF_LIBRARY_FUNCTION_MISSING: return LackingHint();
    case KX_FBWF_NOT_ENABLED: return IsCacheSetting(failure.ExportName()) ? kCacheSettingHint : L"";
    }
    return {};
}

} // namespace fbwfctl
