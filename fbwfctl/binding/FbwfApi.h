#pragma once
// kxfbwfapi.dll as the tool sees it: the sixteen write-filter exports behind
// calls that take and return plain values. Each call makes the host handles
// the export needs, checks its status and throws ApiFailure with the
// description the export left in the error handle.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/binding/LoadedModule.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/model/GlobalSettings.h"
#include "hostclient/HostRuntime.h"
#include "hostclient/HostString.h"
#include "kxfbwfapi.h"

namespace fbwfctl {

struct CacheUsage {
    std::uint64_t directoryStructure = 0;
    std::uint64_t fileData = 0;
};

struct CachedFile {
    std::wstring volume;
    std::wstring path;
    std::uint64_t size = 0;
    std::uint64_t openHandles = 0;
};

class FbwfApi {
public:
    // Loads kxfbwfapi.dll from the tool's own folder and names the host
    // runtime module to it.
    explicit FbwfApi(const hostclient::HostRuntime& runtime);

    void Enable();
    void Disable();
    void SetCacheThreshold(std::uint16_t megabytes);
    void SetCompression(bool on);
    void SetPreallocation(bool on);

    void AddVolume(const std::wstring& volume);
    void RemoveVolume(const std::wstring& volume, bool removeExclusions);
    void AddExclusion(const std::wstring& volume, const std::wstring& path);
    void RemoveExclusion(const std::wstring& volume, const std::wstring& path);
    void CommitFile(const std::wstring& volume, const std::wstring& path);
    void RestoreFile(const std::wstring& volume, const std::wstring& path);

    GlobalSettings GetGlobalSettings(Session session);
    std::vector<std::wstring> GetProtectedVolumes(Session session);
    std::vector<std::wstring> GetExclusions(Session session, const std::wstring& volume);
    CacheUsage GetCacheUsage();
    std::vector<CachedFile> GetCachedFiles();
    // Asked of the library once; a library older than the export manages
    // FBWF, the only filter it knew.
    FilterKind GetFilterKind();
    // The same without throwing: FBWF when the library cannot say, as
    // without any write filter (the command then reports the missing filter
    // at its first call) or over a refusal being reported.
    FilterKind KindOrFbwf();

private:
    // Calls one export with the arguments before its error handle.
    template <typename Function, typename... Arguments>
    void Call(const wchar_t* name, Function function, Arguments... arguments);
    hostclient::HostString Text(const std::wstring& text) const;

    const hostclient::HostRuntime& runtime;
    LoadedModule module;

    decltype(&kx_fbwf_enable) enable = nullptr;
    decltype(&kx_fbwf_disable) disable = nullptr;
    decltype(&kx_fbwf_setCacheSizeLimit) setCacheSizeLimit = nullptr;
    decltype(&kx_fbwf_setCacheCompress) setCacheCompress = nullptr;
    decltype(&kx_fbwf_setCachePreallocate) setCachePreallocate = nullptr;
    decltype(&kx_fbwf_addVolume) addVolume = nullptr;
    decltype(&kx_fbwf_removeVolume) removeVolume = nullptr;
    decltype(&kx_fbwf_addExclusivePath) addExclusivePath = nullptr;
    decltype(&kx_fbwf_removeExclusivePath) removeExclusivePath = nullptr;
    decltype(&kx_fbwf_commitFile) commitFile = nullptr;
    decltype(&kx_fbwf_restoreFile) restoreFile = nullptr;
    decltype(&kx_fbwf_getGlobalInfomation) getGlobalInfomation = nullptr;
    decltype(&kx_fbwf_getProtectedVolumes) getProtectedVolumes = nullptr;
    decltype(&kx_fbwf_getExclusionsOfVolume) getExclusionsOfVolume = nullptr;
    decltype(&kx_fbwf_getCacheUsage) getCacheUsage = nullptr;
    decltype(&kx_fbwf_getEntriesInCache) getEntriesInCache = nullptr;
    decltype(&kx_fbwf_getFilterKind) getFilterKind = nullptr; // null in an older library
    std::optional<FilterKind> filterKind;
};

} // namespace fbwfctl
