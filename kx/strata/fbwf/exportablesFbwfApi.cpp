// The sixteen write-filter exports. Each runs its body in one try block
// (RunExport): the body throws, the export's catch list turns the failures it
// expects into a status and a description, and whatever else arrives is
// reported as unexpected with the export's own line. The definitions are
// checked against their declarations in the public header.
#include "kxfbwfapi.h"

#include <cstdint>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/CacheEntryList.h"
#include "kx/strata/fbwf/ExportFrame.h"
#include "kx/strata/fbwf/FilterLists.h"
#include "kx/strata/fbwf/HostHandles.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

using namespace kx::strata::exception;
using kx::orka::TaskWString;
using kx::orka::exception::InvalidArgument2;
using kx::orka::osdep::LocalWideText;
using kx::strata::util::FbwfLibHolder;
using kx::strata::util::FbwfNoArgumentFn;
using kx::strata::util::FbwfVolumePathFn;
using kx::strata::util::FilterMemoryUsage;
using kx::strata::util::GetFbwfLibHolder;
using namespace kx::strata::fbwf;

namespace {

using Kind = FbwfResultKind;

// The line each export's unexpected failures are reported with: fixed
// numbers, by which a report names its export.
constexpr std::int32_t kEnableLine = 301;
constexpr std::int32_t kDisableLine = 316;
constexpr std::int32_t kAddVolumeLine = 336;
constexpr std::int32_t kRemoveVolumeLine = 357;
constexpr std::int32_t kCommitFileLine = 380;
constexpr std::int32_t kRestoreFileLine = 404;
constexpr std::int32_t kAddExclusivePathLine = 426;
constexpr std::int32_t kRemoveExclusivePathLine = 449;
constexpr std::int32_t kSetCacheSizeLimitLine = 467;
constexpr std::int32_t kSetCacheCompressLine = 487;
constexpr std::int32_t kSetCachePreallocateLine = 507;
constexpr std::int32_t kGetGlobalInfomationLine = 555;
constexpr std::int32_t kGetProtectedVolumesLine = 577;
constexpr std::int32_t kGetExclusionsOfVolumeLine = 600;
constexpr std::int32_t kGetCacheUsageLine = 622;
constexpr std::int32_t kGetEntriesInCacheLine = 672;

// The write filter keeps one cache enumeration per process: listings of two
// threads must not interleave their find calls.
kx::orka::osdep::CriticalSection cacheListingLock;

std::uint32_t SessionFlag(const std::uint8_t* selector)
{
    return IsHostTrue(selector) ? 1u : 0u;
}

std::uint8_t SelectedFlag(std::uint32_t current, std::uint32_t next, std::uint32_t currentSession)
{
    return (currentSession ? current : next) == 1 ? 1 : 0;
}

void RequireResultHandle(const void* handle)
{
    // A result written into a null handle would be lost and never freed.
    RequireArgument(handle, "null handle to store results");
}

// Which of the holder's functions a helper below calls.
using NoArgumentCall = FbwfNoArgumentFn FbwfLibHolder::*;
using VolumePathCall = FbwfVolumePathFn FbwfLibHolder::*;

// The write filter's answer to a call on a volume; the name is gone before
// the caller checks the answer, so a refusal unwinds through no clean-up.
template <class Call>
std::uint32_t AskOnVolume(HostStrHandle volume, Call call)
{
    const LocalWideText name = ReadHostString(volume);
    return call(name.CStr());
}

// The write filter's answer to a call on a path of a volume.
std::uint32_t AskOnVolumePath(HostStrHandle volume, HostStrHandle path, VolumePathCall call)
{
    const LocalWideText volumeName = ReadHostString(volume);
    const LocalWideText pathName = ReadHostString(path);
    return (GetFbwfLibHolder().*call)(volumeName.CStr(), pathName.CStr());
}

// A write-filter call on a path of a volume. The texts are gone before the
// answer is checked, so a refusal unwinds through no clean-up on its way.
void CallOnVolumePath(HostStrHandle volume, HostStrHandle path, VolumePathCall call, Kind kind)
{
    ThrowIfFbwfError(AskOnVolumePath(volume, path, call), kind);
}

// A setting switched on or off by a host flag.
void SwitchSetting(const std::uint8_t* flag, NoArgumentCall on, NoArgumentCall off, Kind kind)
{
    const bool enable = IsHostTrue(flag);
    const FbwfLibHolder& holder = GetFbwfLibHolder();
    ThrowIfFbwfError((holder.*(enable ? on : off))(), kind);
}

// An empty list leaves the caller's array as it was.
void WriteNames(const NameSet& names, HostStringArrayHandle array)
{
    if (names.empty())
        return;
    RequireResultHandle(array);
    WriteHostStringArray(names, &array);
}

CacheEntryList ListCacheEntries()
{
    kx::orka::osdep::ScopedLock listing(cacheListingLock);
    CacheEntryList entries;
    NameSet protectedVolumes;
    ReadVolumeList(protectedVolumes, 1);
    for (const TaskWString& volume : protectedVolumes)
        CollectCacheEntries(entries, volume);
    return entries;
}

} // namespace

extern "C" {

std::int32_t __cdecl kx_fbwf_enable(HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFUnknownError>(
        kEnableLine, error, [] { ThrowIfFbwfError(GetFbwfLibHolder().FbwfEnableFilter(), Kind::EnableFilter); });
}

std::int32_t __cdecl kx_fbwf_disable(HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFUnknownError>(
        kDisableLine, error, [] { ThrowIfFbwfError(GetFbwfLibHolder().FbwfDisableFilter(), Kind::DisableFilter); });
}

std::int32_t __cdecl kx_fbwf_addVolume(HostStrHandle volume, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     FBWFUnknownError>(kAddVolumeLine, error, [&] {
        const std::uint32_t result =
            AskOnVolume(volume, [](const wchar_t* name) { return GetFbwfLibHolder().FbwfProtectVolume(name); });
        ThrowIfFbwfError(result, Kind::ProtectVolume);
    });
}

std::int32_t __cdecl kx_fbwf_removeVolume(HostStrHandle volume, const std::uint8_t* removeExclusions,
                                          HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     FBWFUnknownError>(kRemoveVolumeLine, error, [&] {
        const std::uint32_t result = AskOnVolume(volume, [&](const wchar_t* name) {
            const std::uint32_t flag = IsHostTrue(removeExclusions) ? 1u : 0u;
            return GetFbwfLibHolder().FbwfUnprotectVolume(name, flag);
        });
        ThrowIfFbwfError(result, Kind::UnprotectVolume);
    });
}

std::int32_t __cdecl kx_fbwf_commitFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFFileNotFound, FBWFNotValidVolume, FBWFUncommitableFile,
                     InvalidArgument2, FBWFUnknownError>(kCommitFileLine, error, [&] {
        CallOnVolumePath(volume, path, &FbwfLibHolder::FbwfCommitFile, Kind::CommitFile);
    });
}

std::int32_t __cdecl kx_fbwf_restoreFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFFileNotInCache, FBWFFileNotFound, FBWFNotValidVolume,
                     FBWFUnrestoreableFile, InvalidArgument2, FBWFFileIsReadOnly, FBWFUnknownError>(
        kRestoreFileLine, error,
        [&] { CallOnVolumePath(volume, path, &FbwfLibHolder::FbwfRestoreFile, Kind::RestoreFile); });
}

std::int32_t __cdecl kx_fbwf_addExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     FBWFUnknownError>(kAddExclusivePathLine, error, [&] {
        CallOnVolumePath(volume, path, &FbwfLibHolder::FbwfAddExclusion, Kind::AddExclusion);
    });
}

std::int32_t __cdecl kx_fbwf_removeExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     FBWFExclusionNotFound, FBWFUnknownError>(kRemoveExclusivePathLine, error, [&] {
        CallOnVolumePath(volume, path, &FbwfLibHolder::FbwfRemoveExclusion, Kind::RemoveExclusion);
    });
}

// The host passes the limit in a whole argument word, of which only the low
// 16 bits are read.
std::int32_t __cdecl kx_fbwf_setCacheSizeLimit(std::uint16_t sizeLimit, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, InvalidArgument2, FBWFUnknownError>(
        kSetCacheSizeLimitLine, error,
        [&] { ThrowIfFbwfError(GetFbwfLibHolder().FbwfSetCacheThreshold(sizeLimit), Kind::SetCacheThreshold); });
}

std::int32_t __cdecl kx_fbwf_setCacheCompress(const std::uint8_t* enable, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, FBWFUnknownError>(
        kSetCacheCompressLine, error, [&] {
            SwitchSetting(enable, &FbwfLibHolder::FbwfEnableCompression, &FbwfLibHolder::FbwfDisableCompression,
                          Kind::SetCompression);
        });
}

std::int32_t __cdecl kx_fbwf_setCachePreallocate(const std::uint8_t* enable, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, FBWFUnknownError>(
        kSetCachePreallocateLine, error, [&] {
            SwitchSetting(enable, &FbwfLibHolder::FbwfEnableCachePreAllocation,
                          &FbwfLibHolder::FbwfDisableCachePreAllocation, Kind::SetCachePreAllocation);
        });
}

// Each output is written as soon as its own query has succeeded.
std::int32_t __cdecl kx_fbwf_getGlobalInfomation(const std::uint8_t* session, std::uint8_t* filterEnabled,
                                                 std::uint64_t* cacheThreshold, std::uint8_t* compression,
                                                 std::uint8_t* preallocation, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, FBWFUnknownError>(
        kGetGlobalInfomationLine, error, [&] {
            const std::uint32_t currentSession = SessionFlag(session);
            RequireArgument(filterEnabled, "null pointer to store the filter state");
            RequireArgument(cacheThreshold, "null pointer to store the cache threshold");
            RequireArgument(compression, "null pointer to store the compression state");
            RequireArgument(preallocation, "null pointer to store the pre-allocation state");
            std::uint32_t current = 0;
            std::uint32_t next = 0;

            ThrowIfFbwfError(GetFbwfLibHolder().FbwfIsFilterEnabled(&current, &next), Kind::GetGlobalInformation);
            *filterEnabled = SelectedFlag(current, next, currentSession);

            FilterMemoryUsage usage{};
            ThrowIfFbwfError(GetFbwfLibHolder().FbwfGetMemoryUsage(&usage), Kind::GetGlobalInformation);
            *cacheThreshold = currentSession ? usage.currentCacheThreshold : usage.nextCacheThreshold;

            ThrowIfFbwfError(GetFbwfLibHolder().FbwfIsCompressionEnabled(&current, &next), Kind::GetGlobalInformation);
            *compression = SelectedFlag(current, next, currentSession);

            ThrowIfFbwfError(GetFbwfLibHolder().FbwfIsCachePreAllocationEnabled(&current, &next),
                             Kind::GetGlobalInformation);
            *preallocation = SelectedFlag(current, next, currentSession);
        });
}

std::int32_t __cdecl kx_fbwf_getProtectedVolumes(const std::uint8_t* session, HostStringArrayHandle volumes,
                                                 HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, FBWFUnknownError>(
        kGetProtectedVolumesLine, error, [&] {
            const std::uint32_t currentSession = SessionFlag(session);
            NameSet names;
            ReadVolumeList(names, currentSession);
            WriteNames(names, volumes);
        });
}

std::int32_t __cdecl kx_fbwf_getExclusionsOfVolume(const std::uint8_t* session, HostStrHandle volume,
                                                   HostStringArrayHandle exclusions, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, InvalidArgument2, FBWFUnknownError>(
        kGetExclusionsOfVolumeLine, error, [&] {
            const std::uint32_t currentSession = SessionFlag(session);
            const LocalWideText volumeName = ReadHostString(volume);
            NameSet names;
            ReadExclusionList(volumeName.CStr(), names, currentSession);
            WriteNames(names, exclusions);
        });
}

std::int32_t __cdecl kx_fbwf_getCacheUsage(std::uint64_t* directoryUsage, std::uint64_t* dataUsage, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, FBWFUnknownError>(
        kGetCacheUsageLine, error, [&] {
            RequireArgument(directoryUsage, "null pointer to store the directory usage");
            RequireArgument(dataUsage, "null pointer to store the file data usage");
            FilterMemoryUsage usage{};
            ThrowIfFbwfError(GetFbwfLibHolder().FbwfGetMemoryUsage(&usage), Kind::GetMemoryUsage);
            *directoryUsage = usage.directoryStructureUsage;
            *dataUsage = usage.fileDataUsage;
        });
}

std::int32_t __cdecl kx_fbwf_getEntriesInCache(std::int32_t* count, HostStringArrayHandle volumes,
                                               HostStringArrayHandle fileNames, HostNumberArrayHandle cacheSizes,
                                               HostNumberArrayHandle openHandleCounts, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, FBWFFileNotFound,
                     InvalidArgument2, FBWFFindEntryFailure, FBWFUnknownError>(kGetEntriesInCacheLine, error, [&] {
        RequireArgument(count, "null pointer to store the entry count");
        *count = 0;
        const CacheEntryList entries = ListCacheEntries();
        if (entries.empty())
            return;
        RequireResultHandle(volumes);
        RequireResultHandle(fileNames);
        RequireResultHandle(cacheSizes);
        RequireResultHandle(openHandleCounts);
        RequireSoundCount(volumes);
        RequireSoundCount(fileNames);
        RequireSoundCount(cacheSizes);
        RequireSoundCount(openHandleCounts);

        const std::int32_t n = static_cast<std::int32_t>(entries.size());
        *count = n;
        ResizeHostStringArray(n, &volumes);
        ResizeHostStringArray(n, &fileNames);
        ResizeHostNumberArray(n, &cacheSizes);
        ResizeHostNumberArray(n, &openHandleCounts);
        for (std::int32_t i = 0; i < n; ++i) {
            const CacheEntry& entry = entries[static_cast<std::size_t>(i)];
            WriteHostString(entry.volume, StringElement(volumes, i));
            WriteHostString(entry.fileName, StringElement(fileNames, i));
            StoreHostNumber(cacheSizes, i, entry.cacheSize);
            StoreHostNumber(openHandleCounts, i, entry.openHandleCount);
        }
    });
}

} // extern "C"
