// The sixteen write-filter exports. Each is one try block: the body throws,
// the catch list turns the failures the export expects into a status and a
// description, and whatever else arrives is reported as unexpected.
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
using kx::strata::util::FbwfLibHolder;
using kx::strata::util::FilterMemoryUsage;
using kx::strata::util::GetFbwfLibHolder;
using namespace kx::strata::fbwf;

namespace {

using Kind = FbwfResultKind;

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

void RequireResultHandle(HostArrayHandle handle)
{
    // A result written into a null handle would be lost and never freed.
    RequireArgument(handle, "null handle to store results");
}

} // namespace

extern "C" {

std::int32_t __cdecl kx_fbwf_enable(HostStrHandle error)
{
    try {
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfEnableFilter(), Kind::EnableFilter);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 301);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 301);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 301);
    } catch (const std::exception& e) {
        return ReturnReported(e, 301);
    } catch (...) {
        return ReturnReportedUnknown(301);
    }
}

std::int32_t __cdecl kx_fbwf_disable(HostStrHandle error)
{
    try {
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfDisableFilter(), Kind::DisableFilter);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 316);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 316);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 316);
    } catch (const std::exception& e) {
        return ReturnReported(e, 316);
    } catch (...) {
        return ReturnReportedUnknown(316);
    }
}

std::int32_t __cdecl kx_fbwf_addVolume(HostStrHandle volume, HostStrHandle error)
{
    try {
        const TaskWString name = ReadHostString(volume);
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfProtectVolume(name.CStr()), Kind::ProtectVolume);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 336);
    } catch (const std::exception& e) {
        return ReturnReported(e, 336);
    } catch (...) {
        return ReturnReportedUnknown(336);
    }
}

std::int32_t __cdecl kx_fbwf_removeVolume(HostStrHandle volume, const std::uint8_t* removeExclusions,
                                          HostStrHandle error)
{
    try {
        const TaskWString name = ReadHostString(volume);
        const std::uint32_t flag = IsHostTrue(removeExclusions) ? 1u : 0u;
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfUnprotectVolume(name.CStr(), flag), Kind::UnprotectVolume);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 357);
    } catch (const std::exception& e) {
        return ReturnReported(e, 357);
    } catch (...) {
        return ReturnReportedUnknown(357);
    }
}

std::int32_t __cdecl kx_fbwf_commitFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    try {
        const TaskWString volumeName = ReadHostString(volume);
        const TaskWString file = ReadHostString(path);
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfCommitFile(volumeName.CStr(), file.CStr()), Kind::CommitFile);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const FBWFFileNotFound& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const FBWFUncommitableFile& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 380);
    } catch (const std::exception& e) {
        return ReturnReported(e, 380);
    } catch (...) {
        return ReturnReportedUnknown(380);
    }
}

std::int32_t __cdecl kx_fbwf_restoreFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    try {
        const TaskWString volumeName = ReadHostString(volume);
        const TaskWString file = ReadHostString(path);
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfRestoreFile(volumeName.CStr(), file.CStr()), Kind::RestoreFile);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFFileNotInCache& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFFileNotFound& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFUnrestoreableFile& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFFileIsReadOnly& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 404);
    } catch (const std::exception& e) {
        return ReturnReported(e, 404);
    } catch (...) {
        return ReturnReportedUnknown(404);
    }
}

std::int32_t __cdecl kx_fbwf_addExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    try {
        const TaskWString volumeName = ReadHostString(volume);
        const TaskWString excluded = ReadHostString(path);
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfAddExclusion(volumeName.CStr(), excluded.CStr()),
                         Kind::AddExclusion);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 426);
    } catch (const std::exception& e) {
        return ReturnReported(e, 426);
    } catch (...) {
        return ReturnReportedUnknown(426);
    }
}

std::int32_t __cdecl kx_fbwf_removeExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    try {
        const TaskWString volumeName = ReadHostString(volume);
        const TaskWString excluded = ReadHostString(path);
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfRemoveExclusion(volumeName.CStr(), excluded.CStr()),
                         Kind::RemoveExclusion);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const FBWFExclusionNotFound& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 449);
    } catch (const std::exception& e) {
        return ReturnReported(e, 449);
    } catch (...) {
        return ReturnReportedUnknown(449);
    }
}

// Only the low 16 bits of the argument word are the size limit.
std::int32_t __cdecl kx_fbwf_setCacheSizeLimit(std::uint32_t sizeLimitWord, HostStrHandle error)
{
    try {
        const std::uint32_t sizeLimit = sizeLimitWord & 0xFFFFu;
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfSetCacheThreshold(sizeLimit), Kind::SetCacheThreshold);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 467);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 467);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 467);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 467);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 467);
    } catch (const std::exception& e) {
        return ReturnReported(e, 467);
    } catch (...) {
        return ReturnReportedUnknown(467);
    }
}

std::int32_t __cdecl kx_fbwf_setCacheCompress(const std::uint8_t* enable, HostStrHandle error)
{
    try {
        const bool on = IsHostTrue(enable);
        const FbwfLibHolder& holder = GetFbwfLibHolder();
        ThrowIfFbwfError(on ? holder.FbwfEnableCompression() : holder.FbwfDisableCompression(),
                         Kind::SetCompression);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 487);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 487);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 487);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 487);
    } catch (const std::exception& e) {
        return ReturnReported(e, 487);
    } catch (...) {
        return ReturnReportedUnknown(487);
    }
}

std::int32_t __cdecl kx_fbwf_setCachePreallocate(const std::uint8_t* enable, HostStrHandle error)
{
    try {
        const bool on = IsHostTrue(enable);
        const FbwfLibHolder& holder = GetFbwfLibHolder();
        ThrowIfFbwfError(on ? holder.FbwfEnableCachePreAllocation() : holder.FbwfDisableCachePreAllocation(),
                         Kind::SetCachePreAllocation);
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 507);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 507);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 507);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 507);
    } catch (const std::exception& e) {
        return ReturnReported(e, 507);
    } catch (...) {
        return ReturnReportedUnknown(507);
    }
}

// Each output is written as soon as its own query has succeeded.
std::int32_t __cdecl kx_fbwf_getGlobalInfomation(const std::uint8_t* session, std::uint8_t* filterEnabled,
                                                 std::uint64_t* cacheThreshold, std::uint8_t* compression,
                                                 std::uint8_t* preallocation, HostStrHandle error)
{
    try {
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
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 555);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 555);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 555);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 555);
    } catch (const std::exception& e) {
        return ReturnReported(e, 555);
    } catch (...) {
        return ReturnReportedUnknown(555);
    }
}

std::int32_t __cdecl kx_fbwf_getProtectedVolumes(const std::uint8_t* session, HostArrayHandle volumes,
                                                 HostStrHandle error)
{
    try {
        const std::uint32_t currentSession = SessionFlag(session);
        NameSet names;
        ReadVolumeList(names, currentSession);
        if (!names.empty()) {
            RequireResultHandle(volumes);
            WriteHostStringArray(names, &volumes);
        }
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 577);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 577);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 577);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 577);
    } catch (const std::exception& e) {
        return ReturnReported(e, 577);
    } catch (...) {
        return ReturnReportedUnknown(577);
    }
}

std::int32_t __cdecl kx_fbwf_getExclusionsOfVolume(const std::uint8_t* session, HostStrHandle volume,
                                                   HostArrayHandle exclusions, HostStrHandle error)
{
    try {
        const std::uint32_t currentSession = SessionFlag(session);
        const TaskWString volumeName = ReadHostString(volume);
        NameSet names;
        ReadExclusionList(volumeName, names, currentSession);
        if (!names.empty()) {
            RequireResultHandle(exclusions);
            WriteHostStringArray(names, &exclusions);
        }
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 600);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 600);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 600);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 600);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 600);
    } catch (const std::exception& e) {
        return ReturnReported(e, 600);
    } catch (...) {
        return ReturnReportedUnknown(600);
    }
}

std::int32_t __cdecl kx_fbwf_getCacheUsage(std::uint64_t* directoryUsage, std::uint64_t* dataUsage,
                                           HostStrHandle error)
{
    try {
        RequireArgument(directoryUsage, "null pointer to store the directory usage");
        RequireArgument(dataUsage, "null pointer to store the file data usage");
        FilterMemoryUsage usage{};
        ThrowIfFbwfError(GetFbwfLibHolder().FbwfGetMemoryUsage(&usage), Kind::GetMemoryUsage);
        *directoryUsage = usage.directoryStructureUsage;
        *dataUsage = usage.fileDataUsage;
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 622);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 622);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 622);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 622);
    } catch (const std::exception& e) {
        return ReturnReported(e, 622);
    } catch (...) {
        return ReturnReportedUnknown(622);
    }
}

std::int32_t __cdecl kx_fbwf_getEntriesInCache(std::int32_t* count, HostArrayHandle volumes,
                                               HostArrayHandle fileNames, HostArrayHandle cacheSizes,
                                               HostArrayHandle openHandleCounts, HostStrHandle error)
{
    try {
        RequireArgument(count, "null pointer to store the entry count");
        *count = 0;
        CacheEntryList entries;
        {
            kx::orka::osdep::ScopedLock listing(cacheListingLock);
            NameSet protectedVolumes;
            ReadVolumeList(protectedVolumes, 1);
            for (const TaskWString& volume : protectedVolumes)
                CollectCacheEntries(entries, volume);
        }
        if (entries.empty())
            return 0;
        RequireResultHandle(volumes);
        RequireResultHandle(fileNames);
        RequireResultHandle(cacheSizes);
        RequireResultHandle(openHandleCounts);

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
        return 0;
    } catch (const WFLibNotLoaded& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const WFLibFunctionNotGot& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const FBWFNotValidVolume& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const FBWFNotEnabled& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const FBWFFileNotFound& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const InvalidArgument2& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const FBWFFindEntryFailure& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const FBWFUnknownError& e) {
        return ReturnDescribed(e, error, 672);
    } catch (const std::exception& e) {
        return ReturnReported(e, 672);
    } catch (...) {
        return ReturnReportedUnknown(672);
    }
}

} // extern "C"
