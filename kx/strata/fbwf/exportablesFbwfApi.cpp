// The sixteen write-filter exports and the one that names the write filter. Each runs its body in one try block
// (RunExport): the body throws, the export's catch list turns the failures it
// expects into a status and a description, and whatever else arrives is
// reported as unexpected with the export's own line. The definitions are
// checked against their declarations in the public header.
#include "kxfbwfapi.h"

#include <cstdint>

#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/CacheEntryList.h"
#include "kx/strata/fbwf/ExportFrame.h"
#include "kx/strata/fbwf/HostHandles.h"
#include "kx/strata/filter/WriteFilter.h"

using namespace kx::strata::exception;
using kx::orka::exception::AccessDenied;
using kx::orka::exception::InvalidArgument2;
using kx::orka::exception::InvalidOperation;
using kx::orka::osdep::LocalWideText;
using kx::strata::filter::CacheUsage;
using kx::strata::filter::GetWriteFilter;
using kx::strata::filter::GlobalInformationOutputs;
using kx::strata::filter::WriteFilter;
using namespace kx::strata::fbwf;

namespace {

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
constexpr std::int32_t kGetFilterKindLine = 701;

void RequireResultHandle(const void* handle)
{
    // A result written into a null handle would be lost and never freed.
    RequireArgument(handle, "null handle to store results");
}

// Which of the write filter's operations on a path of a volume a helper
// below calls.
using VolumePathCall = void (WriteFilter::*)(const wchar_t* volume, const wchar_t* path) const;

// A write-filter call on a path of a volume. The write filter is chosen
// once both texts have been read, so a bad argument is reported first.
void CallOnVolumePath(HostStrHandle volume, HostStrHandle path, VolumePathCall call)
{
    // The LocalWideText objects keep both converted texts alive until the call returns; only their
    // CStr pointers are passed.
    const LocalWideText volumeName = ReadHostString(volume);
    const LocalWideText pathName = ReadHostString(path);
    (GetWriteFilter().*call)(volumeName.CStr(), pathName.CStr());
}

// An empty list leaves the caller's array as it was.
void WriteNames(const NameSet& names, HostStringArrayHandle array)
{
    // Checked before the handle, so a null array is accepted when there is nothing to write.
    if (names.empty())
        return;
    RequireResultHandle(array);
    WriteHostStringArray(names, &array);
}

} // namespace

extern "C" {

// Returns RunExport's status; the description of a failure goes to the error handle.
std::int32_t __cdecl kx_fbwf_enable(HostStrHandle error)
{
    // Enable and disable share one catch list without InvalidArgument2, so such a failure is
    // reported as unexpected.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, AccessDenied, FBWFUnknownError>(
        kEnableLine, error, [] { GetWriteFilter().Enable(); });
}

std::int32_t __cdecl kx_fbwf_disable(HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, AccessDenied, FBWFUnknownError>(
        kDisableLine, error, [] { GetWriteFilter().Disable(); });
}

std::int32_t __cdecl kx_fbwf_addVolume(HostStrHandle volume, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     AccessDenied, FBWFUnknownError>(kAddVolumeLine, error, [&] {
        // The volume is read inside the body, so a failure to read it is caught by this export's
        // list like any other.
        const LocalWideText name = ReadHostString(volume);
        GetWriteFilter().ProtectVolume(name.CStr());
    });
}

std::int32_t __cdecl kx_fbwf_removeVolume(HostStrHandle volume, const std::uint8_t* removeExclusions,
                                          HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     AccessDenied, FBWFUnknownError>(kRemoveVolumeLine, error, [&] {
        const LocalWideText name = ReadHostString(volume);
        // The flag arrives as a pointer to a host byte and is turned into a bool before the filter
        // is chosen.
        const bool dropExclusions = IsHostTrue(removeExclusions);
        GetWriteFilter().UnprotectVolume(name.CStr(), dropExclusions);
    });
}

std::int32_t __cdecl kx_fbwf_commitFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    // FBWFUncommitableFile is what ThrowIfFbwfError throws for result 1 with kind CommitFile.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFFileNotFound, FBWFNotValidVolume, FBWFUncommitableFile,
                     InvalidArgument2, AccessDenied, FBWFNotEnabled, FBWFUnknownError>(
        kCommitFileLine, error, [&] { CallOnVolumePath(volume, path, &WriteFilter::CommitFile); });
}

std::int32_t __cdecl kx_fbwf_restoreFile(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    // Unlike its neighbours, this list has no FBWFNotEnabled or AccessDenied, so those arrive as
    // unexpected; FBWFFileNotInCache is ThrowIfFbwfError's answer to result 5.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFFileNotInCache, FBWFFileNotFound, FBWFNotValidVolume,
                     FBWFUnrestoreableFile, InvalidArgument2, FBWFFileIsReadOnly, WFNotSupported, FBWFUnknownError>(
        kRestoreFileLine, error, [&] { CallOnVolumePath(volume, path, &WriteFilter::RestoreFile); });
}

std::int32_t __cdecl kx_fbwf_addExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    // Same catch list as addVolume and removeVolume.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     AccessDenied, FBWFUnknownError>(
        kAddExclusivePathLine, error, [&] { CallOnVolumePath(volume, path, &WriteFilter::AddExclusion); });
}

std::int32_t __cdecl kx_fbwf_removeExclusivePath(HostStrHandle volume, HostStrHandle path, HostStrHandle error)
{
    // FBWFExclusionNotFound is the exception ThrowIfFbwfError gives for result 2 only with kind
    // RemoveExclusion.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, InvalidArgument2,
                     FBWFExclusionNotFound, AccessDenied, FBWFUnknownError>(
        kRemoveExclusivePathLine, error, [&] { CallOnVolumePath(volume, path, &WriteFilter::RemoveExclusion); });
}

// The host passes the limit in a whole argument word, of which only the low
// 16 bits are read.
std::int32_t __cdecl kx_fbwf_setCacheSizeLimit(std::uint16_t sizeLimit, HostStrHandle error)
{
    // Among the setters, only this list names InvalidOperation.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, InvalidArgument2, AccessDenied,
                     InvalidOperation, FBWFUnknownError>(kSetCacheSizeLimitLine, error,
                                                         [&] { GetWriteFilter().SetCacheThreshold(sizeLimit); });
}

std::int32_t __cdecl kx_fbwf_setCacheCompress(const std::uint8_t* enable, HostStrHandle error)
{
    // Compression and pre-allocation share a list that has WFNotSupported but no InvalidArgument2
    // or AccessDenied.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, WFNotSupported, FBWFUnknownError>(
        kSetCacheCompressLine, error, [&] {
            const bool on = IsHostTrue(enable);
            GetWriteFilter().SetCompression(on);
        });
}

std::int32_t __cdecl kx_fbwf_setCachePreallocate(const std::uint8_t* enable, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotEnabled, WFNotSupported, FBWFUnknownError>(
        kSetCachePreallocateLine, error, [&] {
            const bool on = IsHostTrue(enable);
            GetWriteFilter().SetPreAllocation(on);
        });
}

// Each output is written as soon as its own query has succeeded.
std::int32_t __cdecl kx_fbwf_getGlobalInfomation(const std::uint8_t* session, std::uint8_t* filterEnabled,
                                                 std::uint64_t* cacheThreshold, std::uint8_t* compression,
                                                 std::uint8_t* preallocation, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, AccessDenied, FBWFUnknownError>(
        kGetGlobalInfomationLine, error, [&] {
            // The session flag is read first, then every output pointer is checked, all before the
            // filter is chosen or queried, so a null output fails with nothing written.
            const bool currentSession = IsHostTrue(session);
            RequireArgument(filterEnabled, "null pointer to store the filter state");
            RequireArgument(cacheThreshold, "null pointer to store the cache threshold");
            RequireArgument(compression, "null pointer to store the compression state");
            RequireArgument(preallocation, "null pointer to store the pre-allocation state");
            GetWriteFilter().ReadGlobalInformation(
                currentSession, GlobalInformationOutputs{filterEnabled, cacheThreshold, compression, preallocation});
        });
}

std::int32_t __cdecl kx_fbwf_getProtectedVolumes(const std::uint8_t* session, HostStringArrayHandle volumes,
                                                 HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, AccessDenied, FBWFUnknownError>(
        kGetProtectedVolumesLine, error, [&] {
            const bool currentSession = IsHostTrue(session);
            // The filter fills the set; it orders and folds its names only when first read, so
            // whatever reads it in WriteNames sees names that differ only in case once.
            NameSet names;
            GetWriteFilter().ReadProtectedVolumes(currentSession, names);
            WriteNames(names, volumes);
        });
}

std::int32_t __cdecl kx_fbwf_getExclusionsOfVolume(const std::uint8_t* session, HostStrHandle volume,
                                                   HostStringArrayHandle exclusions, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, InvalidArgument2, AccessDenied,
                     FBWFUnknownError>(kGetExclusionsOfVolumeLine, error, [&] {
        const bool currentSession = IsHostTrue(session);
        // The flag and the volume text are both read before the filter is chosen, so argument
        // failures come first.
        const LocalWideText volumeName = ReadHostString(volume);
        NameSet names;
        GetWriteFilter().ReadExclusions(volumeName.CStr(), currentSession, names);
        WriteNames(names, exclusions);
    });
}

std::int32_t __cdecl kx_fbwf_getCacheUsage(std::uint64_t* directoryUsage, std::uint64_t* dataUsage, HostStrHandle error)
{
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2, AccessDenied, FBWFUnknownError>(
        kGetCacheUsageLine, error, [&] {
            RequireArgument(directoryUsage, "null pointer to store the directory usage");
            RequireArgument(dataUsage, "null pointer to store the file data usage");
            // Both outputs are written only after the query returns, so a failing query leaves
            // them as they were.
            const CacheUsage usage = GetWriteFilter().ReadCacheUsage();
            *directoryUsage = usage.directoryBytes;
            *dataUsage = usage.dataBytes;
        });
}

std::int32_t __cdecl kx_fbwf_getEntriesInCache(std::int32_t* count, HostStringArrayHandle volumes,
                                               HostStringArrayHandle fileNames, HostNumberArrayHandle cacheSizes,
                                               HostNumberArrayHandle openHandleCounts, HostStrHandle error)
{
    // The list adds FBWFFindEntryFailure, ThrowIfFbwfError's exception for result 1 with kind
    // FindNextCacheEntry.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, FBWFNotValidVolume, FBWFNotEnabled, FBWFFileNotFound,
                     InvalidArgument2, FBWFFindEntryFailure, AccessDenied, FBWFUnknownError>(
        kGetEntriesInCacheLine, error, [&] {
            // The count is checked and zeroed before the cache is listed, so a failed listing or
            // an empty cache leaves the caller 0.
            RequireArgument(count, "null pointer to store the entry count");
            *count = 0;
            const CacheEntryList entries = GetWriteFilter().ListCacheEntries();
            // Returning here skips the handle checks, so null arrays are accepted when the cache
            // is empty.
            if (entries.empty())
                return;
            // Every handle is checked, then every count, before any array is resized, so a bad
            // argument leaves all four arrays untouched.
            RequireResultHandle(volumes);
            RequireResultHandle(fileNames);
            RequireResultHandle(cacheSizes);
            RequireResultHandle(openHandleCounts);
            RequireSoundCount(volumes);
            RequireSoundCount(fileNames);
            RequireSoundCount(cacheSizes);
            RequireSoundCount(openHandleCounts);

            // n is the entry count as a 32-bit host integer; it goes into *count before the
            // resizes, so a later failure still leaves n there.
            const std::int32_t n = static_cast<std::int32_t>(entries.size());
            *count = n;
            ResizeHostStringArray(n, &volumes);
            ResizeHostStringArray(n, &fileNames);
            ResizeHostNumberArray(n, &cacheSizes);
            ResizeHostNumberArray(n, &openHandleCounts);
            // Entry i goes to index i of all four arrays, which keeps them parallel: volumes[2],
            // fileNames[2], cacheSizes[2] and openHandleCounts[2] describe one cached file.
            for (std::int32_t i = 0; i < n; ++i) {
                const CacheEntry& entry = entries[static_cast<std::size_t>(i)];
                WriteHostString(entry.volume, StringElement(volumes, i));
                WriteHostString(entry.fileName, StringElement(fileNames, i));
                StoreHostNumber(cacheSizes, i, entry.cacheSize);
                StoreHostNumber(openHandleCounts, i, entry.openHandleCount);
            }
        });
}

std::int32_t __cdecl kx_fbwf_getFilterKind(HostStrHandle kind, HostStrHandle error)
{
    // Only three failures are expected here; anything else, including a write-filter failure, is
    // reported with kGetFilterKindLine.
    return RunExport<WFLibNotLoaded, WFLibFunctionNotGot, InvalidArgument2>(kGetFilterKindLine, error, [&] {
        RequireResultHandle(kind);
        // Only the UWF kind is tested for; any other kind is reported as FBWF.
        const bool unified = GetWriteFilter().Kind() == kx::strata::filter::FilterKind::Uwf;
        // The lengths count characters without a terminator: 3 for UWF, 4 for FBWF.
        WriteHostString(unified ? L"UWF" : L"FBWF", unified ? 3 : 4, &kind);
    });
}

} // extern "C"
