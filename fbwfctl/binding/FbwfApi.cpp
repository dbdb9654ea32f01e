/*
 * Wraps the kxfbwfapi exports for the rest of the tool. The constructor resolves every required
 * export before anything else, so a wrong library fails at once with Unavailable, and only then
 * gives the library the host runtime module. Each public method turns its plain arguments into
 * host handles and runs the export through Call. Call appends a fresh error handle and turns a bad
 * status into ApiFailure. Results are copied out of the handles before the method returns. The
 * filter kind is kept in filterKind once the library has answered, for later calls and for error
 * reports.
 */
#include "fbwfctl/binding/FbwfApi.h"

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/model/ToolError.h"
#include "hostclient/HostNumberArray.h"
#include "hostclient/HostStringArray.h"

namespace fbwfctl {

using hostclient::HostNumberArray;
using hostclient::HostString;
using hostclient::HostStringArray;

namespace {

// kx_fbwf_getFilterKind's answer; anything but UWF is the filter it always
// managed.
FilterKind KindNamed(const std::wstring& name)
{
    // Only the exact name of UWF selects it; any other answer, an empty one included, is taken as
    // FBWF.
    return name == FilterKindName(FilterKind::Uwf) ? FilterKind::Uwf : FilterKind::Fbwf;
}

template <typename Function>
void Resolve(const LoadedModule& module, const char* name, Function& function)
{
    // A missing export throws before any later Resolve runs, and the message names the export. The
    // name is widened byte by byte, which keeps ASCII export names intact.
    function = module.Find<Function>(name);
    if (!function) {
        std::wstring message = L"kxfbwfapi.dll does not export ";
        for (const char* c = name; *c; ++c)
            message += static_cast<wchar_t>(*c);
        throw Unavailable(message + L"; it is not the library this tool was built for.");
    }
}

KxHostBool HostBool(bool value)
{
    // Host booleans travel as 1 or 0; the readers below count only an exact 1 as true.
    return value ? 1 : 0;
}

KxHostBool Selector(Session session)
{
    return session == Session::Current ? KX_FBWF_CURRENT_SESSION : KX_FBWF_NEXT_SESSION;
}

} // namespace

FbwfApi::FbwfApi(const hostclient::HostRuntime& runtime)
    : runtime(runtime), module(LoadBesideExecutable(L"kxfbwfapi.dll"))
{
    if (!module)
        throw Unavailable(L"cannot load kxfbwfapi.dll from the folder of fbwfctl.exe.");
    // Kept as a local: the runtime module is passed once at the end of the constructor, and the
    // export is never needed again.
    decltype(&SetVARAModule) setVaraModule = nullptr;
    Resolve(module, "SetVARAModule", setVaraModule);
    Resolve(module, "kx_fbwf_enable", enable);
    Resolve(module, "kx_fbwf_disable", disable);
    Resolve(module, "kx_fbwf_setCacheSizeLimit", setCacheSizeLimit);
    Resolve(module, "kx_fbwf_setCacheCompress", setCacheCompress);
    Resolve(module, "kx_fbwf_setCachePreallocate", setCachePreallocate);
    Resolve(module, "kx_fbwf_addVolume", addVolume);
    Resolve(module, "kx_fbwf_removeVolume", removeVolume);
    Resolve(module, "kx_fbwf_addExclusivePath", addExclusivePath);
    Resolve(module, "kx_fbwf_removeExclusivePath", removeExclusivePath);
    Resolve(module, "kx_fbwf_commitFile", commitFile);
    Resolve(module, "kx_fbwf_restoreFile", restoreFile);
    Resolve(module, "kx_fbwf_getGlobalInfomation", getGlobalInfomation);
    Resolve(module, "kx_fbwf_getProtectedVolumes", getProtectedVolumes);
    Resolve(module, "kx_fbwf_getExclusionsOfVolume", getExclusionsOfVolume);
    Resolve(module, "kx_fbwf_getCacheUsage", getCacheUsage);
    Resolve(module, "kx_fbwf_getEntriesInCache", getEntriesInCache);
    // Optional, unlike the others: Find returns null instead of throwing, and a null pointer later
    // means FBWF.
    getFilterKind = module.Find<decltype(getFilterKind)>("kx_fbwf_getFilterKind");
    // Runs only after every required export has resolved, so the library is told the runtime
    // module only when the object is fully built.
    setVaraModule(runtime.Module());
}

template <typename Function, typename... Arguments>
void FbwfApi::Call(const wchar_t* name, Function function, Arguments... arguments)
{
    // An empty error handle that is still empty after a failure means the
    // export did not expect the failure and wrote no description.
    HostString error(runtime);
    // The error handle always goes last, after the export's own arguments in the order they were
    // given to Call.
    const std::int32_t status = function(arguments..., error.Get());
    // KindOrFbwf, not GetFilterKind, names the filter in the failure, because building this
    // exception must not throw in turn.
    if (status != KX_FBWF_OK)
        throw ApiFailure(name, status, error.Utf16(), KindOrFbwf());
}

HostString FbwfApi::Text(const std::wstring& text) const
{
    // Text reaches the library in the system ANSI code page.
    return HostString(runtime, ToAnsi(text));
}

void FbwfApi::Enable()
{
    Call(L"kx_fbwf_enable", enable);
}

void FbwfApi::Disable()
{
    Call(L"kx_fbwf_disable", disable);
}

void FbwfApi::SetCacheThreshold(std::uint16_t megabytes)
{
    Call(L"kx_fbwf_setCacheSizeLimit", setCacheSizeLimit, megabytes);
}

void FbwfApi::SetCompression(bool on)
{
    const KxHostBool flag = HostBool(on);
    // The flag is passed by pointer to a local that lives until Call returns.
    Call(L"kx_fbwf_setCacheCompress", setCacheCompress, &flag);
}

void FbwfApi::SetPreallocation(bool on)
{
    const KxHostBool flag = HostBool(on);
    Call(L"kx_fbwf_setCachePreallocate", setCachePreallocate, &flag);
}

void FbwfApi::AddVolume(const std::wstring& volume)
{
    const HostString name = Text(volume);
    Call(L"kx_fbwf_addVolume", addVolume, name.Get());
}

void FbwfApi::RemoveVolume(const std::wstring& volume, bool removeExclusions)
{
    const HostString name = Text(volume);
    const KxHostBool flag = HostBool(removeExclusions);
    Call(L"kx_fbwf_removeVolume", removeVolume, name.Get(), &flag);
}

void FbwfApi::AddExclusion(const std::wstring& volume, const std::wstring& path)
{
    const HostString name = Text(volume);
    const HostString file = Text(path);
    Call(L"kx_fbwf_addExclusivePath", addExclusivePath, name.Get(), file.Get());
}

void FbwfApi::RemoveExclusion(const std::wstring& volume, const std::wstring& path)
{
    const HostString name = Text(volume);
    const HostString file = Text(path);
    Call(L"kx_fbwf_removeExclusivePath", removeExclusivePath, name.Get(), file.Get());
}

void FbwfApi::CommitFile(const std::wstring& volume, const std::wstring& path)
{
    const HostString name = Text(volume);
    const HostString file = Text(path);
    Call(L"kx_fbwf_commitFile", commitFile, name.Get(), file.Get());
}

void FbwfApi::RestoreFile(const std::wstring& volume, const std::wstring& path)
{
    const HostString name = Text(volume);
    const HostString file = Text(path);
    Call(L"kx_fbwf_restoreFile", restoreFile, name.Get(), file.Get());
}

GlobalSettings FbwfApi::GetGlobalSettings(Session session)
{
    const KxHostBool selector = Selector(session);
    KxHostBool enabled = 0, compression = 0, preallocation = 0;
    std::uint64_t threshold = 0;
    Call(L"kx_fbwf_getGlobalInfomation", getGlobalInfomation, &selector, &enabled, &threshold, &compression,
         &preallocation);
    GlobalSettings settings;
    // Only an exact 1 counts as true; any other value reads as false.
    settings.filterEnabled = enabled == 1;
    settings.cacheThreshold = threshold;
    settings.compression = compression == 1;
    settings.preallocation = preallocation == 1;
    return settings;
}

std::vector<std::wstring> FbwfApi::GetProtectedVolumes(Session session)
{
    const KxHostBool selector = Selector(session);
    const HostStringArray volumes(runtime);
    Call(L"kx_fbwf_getProtectedVolumes", getProtectedVolumes, &selector, volumes.Get());
    // The array is converted to UTF-16 while its handle is still alive in this scope.
    return volumes.Utf16Texts();
}

std::vector<std::wstring> FbwfApi::GetExclusions(Session session, const std::wstring& volume)
{
    const KxHostBool selector = Selector(session);
    const HostString name = Text(volume);
    const HostStringArray exclusions(runtime);
    Call(L"kx_fbwf_getExclusionsOfVolume", getExclusionsOfVolume, &selector, name.Get(), exclusions.Get());
    return exclusions.Utf16Texts();
}

CacheUsage FbwfApi::GetCacheUsage()
{
    CacheUsage usage;
    Call(L"kx_fbwf_getCacheUsage", getCacheUsage, &usage.directoryStructure, &usage.fileData);
    return usage;
}

std::vector<CachedFile> FbwfApi::GetCachedFiles()
{
    std::int32_t count = 0;
    const HostStringArray volumes(runtime);
    const HostStringArray names(runtime);
    const HostNumberArray sizes(runtime);
    const HostNumberArray handles(runtime);
    Call(L"kx_fbwf_getEntriesInCache", getEntriesInCache, &count, volumes.Get(), names.Get(), sizes.Get(),
         handles.Get());
    // The export fills four parallel arrays, and the loop reads index i from each one. Unless each
    // array has exactly count elements, any mismatch throws. For example, count 3 with a names
    // array of 2 entries throws before the loop starts.
    if (count < 0 || volumes.Count() != count || names.Count() != count || sizes.Count() != count ||
        handles.Count() != count)
        throw ToolError(L"kx_fbwf_getEntriesInCache returned arrays that do not match its entry count.");
    std::vector<CachedFile> files;
    // The cast cannot wrap, because a negative count was rejected above.
    files.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        files.push_back({volumes.Utf16At(i), names.Utf16At(i), sizes.At(i), handles.At(i)});
    return files;
}

FilterKind FbwfApi::GetFilterKind()
{
    // The kind is cached only after a successful answer: when Call throws, filterKind stays empty
    // and the next call asks again.
    if (!filterKind) {
        if (!getFilterKind) {
            filterKind = FilterKind::Fbwf;
        } else {
            HostString kind(runtime);
            Call(L"kx_fbwf_getFilterKind", getFilterKind, kind.Get());
            filterKind = KindNamed(kind.Utf16());
        }
    }
    return *filterKind;
}

FilterKind FbwfApi::KindOrFbwf()
{
    // A cached kind is returned as it is; with no export, value_or gives FBWF.
    if (filterKind || !getFilterKind)
        return filterKind.value_or(FilterKind::Fbwf);
    HostString kind(runtime), error(runtime);
    // Calls the export directly instead of through Call, because Call uses this method while
    // building its exception; going through Call would recurse on a failing export. On failure
    // this returns FBWF without caching it.
    if (getFilterKind(kind.Get(), error.Get()) != KX_FBWF_OK)
        return FilterKind::Fbwf;
    filterKind = KindNamed(kind.Utf16());
    return *filterKind;
}

} // namespace fbwfctl
