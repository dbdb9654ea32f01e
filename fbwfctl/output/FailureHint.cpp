#include "fbwfctl/output/FailureHint.h"

#include <windows.h>

#include "fbwfctl/binding/LoadedModule.h"
#include "fbwfctl/model/FilterKind.h"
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

// Protecting, unprotecting and adding an exclusion wait for the next
// session, and so need the filter on in it; removing an exclusion needs the
// filter on now.
constexpr const wchar_t* kNextSessionOffHint =
    L"the write filter is off for the next session, and changes volumes and exclusions only while it is on for "
    L"it: run \"fbwfctl enable\" first.";
constexpr const wchar_t* kCurrentSessionOffHint =
    L"the write filter is off in the current session, and removes an exclusion only while it is on in it: run "
    L"\"fbwfctl enable\", restart the machine, then remove the exclusion.";

bool IsVolumeOrExclusionChange(const std::wstring& exportName)
{
    return exportName == L"kx_fbwf_addVolume" || exportName == L"kx_fbwf_removeVolume" ||
           exportName == L"kx_fbwf_addExclusivePath";
}

std::wstring NotEnabledHint(const std::wstring& exportName)
{
    if (IsCacheSetting(exportName))
        return kCacheSettingHint;
    if (IsVolumeOrExclusionChange(exportName))
        return kNextSessionOffHint;
    if (exportName == L"kx_fbwf_removeExclusivePath")
        return kCurrentSessionOffHint;
    return {};
}

// The library reads the write filter's 5 (access denied) as "not in the
// cache", which is what it means from restore alone; from anything else
// Windows refused the caller.
constexpr const wchar_t* kAccessDeniedHint =
    L"Windows refused the write filter access (error 5): run fbwfctl as an administrator.";
// UWF's changes and its overlay listing need an administrator.
constexpr const wchar_t* kUwfAccessDeniedHint =
    L"The Unified Write Filter takes changes, and lists its overlay, only from an administrator: run fbwfctl as "
    L"an administrator.";

// UWF refuses an exclusion by its own rules (uwfexclusions.md), whatever
// the path's form.
constexpr const wchar_t* kUwfExclusionHint =
    L"The Unified Write Filter excludes a file or folder only when the folder holding it exists, and never the "
    L"volume's root, \\pagefile.sys, \\swapfile.sys, or \\Windows, \\Windows\\System32 and "
    L"\\Windows\\System32\\drivers on the volume Windows runs from.";

// The form or range an argument the library refused must have.
std::wstring ArgumentHint(const ApiFailure& failure)
{
    const std::wstring& exportName = failure.ExportName();
    if (failure.Kind() == FilterKind::Uwf && exportName == L"kx_fbwf_addExclusivePath")
        return kUwfExclusionHint;
    if (exportName == L"kx_fbwf_setCacheSizeLimit")
        return L"MB must be from " + ThresholdRangeText(CacheThresholdRange(failure.Kind())) + L".";
    if (exportName == L"kx_fbwf_addVolume" || exportName == L"kx_fbwf_removeVolume")
        return L"VOLUME must name a volume: a drive letter with the colon (C:) or a volume device name "
               L"(\\Device\\HarddiskVolume1).";
    if (exportName != L"kx_fbwf_addExclusivePath" && exportName != L"kx_fbwf_removeExclusivePath" &&
        exportName != L"kx_fbwf_commitFile" && exportName != L"kx_fbwf_restoreFile")
        return {};
    // The tool hands the write filter only volumes it has found: the path
    // is what the library refused.
    return L"PATH must not be empty and starts with a backslash: a file or folder on the volume, such as "
           L"\\Data\\report.txt.";
}

// What the Unified Write Filter cannot do, and what to do instead.
std::wstring NotSupportedHint(const std::wstring& exportName)
{
    if (exportName == L"kx_fbwf_restoreFile")
        return L"The Unified Write Filter cannot restore a single file: its overlay empties at the next restart, "
               L"which discards every change that was not committed.";
    return L"The Unified Write Filter has no such setting; switching it off is all it takes.";
}

std::wstring InvalidOperationHint(const std::wstring& exportName)
{
    if (exportName != L"kx_fbwf_setCacheSizeLimit")
        return {};
    return L"The Unified Write Filter changes its overlay's maximum size only while it is off in the current "
           L"session: disable it, restart, set the threshold, then enable it again.";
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
    case KX_FBWF_NOT_ENABLED: return NotEnabledHint(failure.ExportName());
    case KX_FBWF_FILE_NOT_IN_CACHE: return failure.ExportName() == L"kx_fbwf_restoreFile" ? L"" : kAccessDeniedHint;
    case KX_FBWF_INVALID_ARGUMENT: return ArgumentHint(failure);
    case KX_FBWF_NOT_SUPPORTED: return NotSupportedHint(failure.ExportName());
    case KX_FBWF_INVALID_OPERATION: return InvalidOperationHint(failure.ExportName());
    case KX_FBWF_ACCESS_DENIED: return failure.Kind() == FilterKind::Uwf ? kUwfAccessDeniedHint : L"";
    }
    return {};
}

bool IsRefusedArgument(const ApiFailure& failure)
{
    return failure.Status() == KX_FBWF_INVALID_ARGUMENT;
}

} // namespace fbwfctl
