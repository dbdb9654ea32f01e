/*
 * Implements the write filter interface over the fbwflib functions held by an FbwfLibHolder. Each
 * operation makes one or a few library calls and passes every result to ThrowIfFbwfError with its
 * operation kind, so a non-zero result becomes an exception. Reads pick either the current
 * session's value or the next session's. The lists come from the size-query-and-fetch helpers of
 * FilterLists. Cache listing is serialised by a process-wide lock.
 */
#include "kx/strata/fbwf/FbwfWriteFilter.h"

#include "kx/orka/osdep/CriticalSection.h"
#include "kx/strata/fbwf/FilterLists.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::fbwf {

namespace {

using Kind = FbwfResultKind;

// The write filter keeps one cache enumeration per process: listings of two
// threads must not interleave their find calls.
kx::orka::osdep::CriticalSection cacheListingLock;

// Any value other than 1 becomes 0; for example, current 1, next 0 with currentSession false gives
// 0.
std::uint8_t SelectedFlag(std::uint32_t current, std::uint32_t next, bool currentSession)
{
    return (currentSession ? current : next) == 1 ? 1 : 0;
}

} // namespace

void FbwfWriteFilter::Enable() const
{
    ThrowIfFbwfError(library.FbwfEnableFilter(), Kind::EnableFilter);
}

void FbwfWriteFilter::Disable() const
{
    ThrowIfFbwfError(library.FbwfDisableFilter(), Kind::DisableFilter);
}

void FbwfWriteFilter::ProtectVolume(const wchar_t* volume) const
{
    ThrowIfFbwfError(library.FbwfProtectVolume(volume), Kind::ProtectVolume);
}

void FbwfWriteFilter::UnprotectVolume(const wchar_t* volume, bool removeExclusions) const
{
    // The library takes the flag as the number 1 or 0.
    ThrowIfFbwfError(library.FbwfUnprotectVolume(volume, removeExclusions ? 1u : 0u), Kind::UnprotectVolume);
}

void FbwfWriteFilter::CommitFile(const wchar_t* volume, const wchar_t* path) const
{
    ThrowIfFbwfError(library.FbwfCommitFile(volume, path), Kind::CommitFile);
}

void FbwfWriteFilter::RestoreFile(const wchar_t* volume, const wchar_t* path) const
{
    ThrowIfFbwfError(library.FbwfRestoreFile(volume, path), Kind::RestoreFile);
}

void FbwfWriteFilter::AddExclusion(const wchar_t* volume, const wchar_t* path) const
{
    ThrowIfFbwfError(library.FbwfAddExclusion(volume, path), Kind::AddExclusion);
}

void FbwfWriteFilter::RemoveExclusion(const wchar_t* volume, const wchar_t* path) const
{
    ThrowIfFbwfError(library.FbwfRemoveExclusion(volume, path), Kind::RemoveExclusion);
}

void FbwfWriteFilter::SetCacheThreshold(std::uint16_t megabytes) const
{
    ThrowIfFbwfError(library.FbwfSetCacheThreshold(megabytes), Kind::SetCacheThreshold);
}

void FbwfWriteFilter::SetCompression(bool enable) const
{
    // Two library functions stand behind one operation, and both failures are reported under
    // SetCompression.
    ThrowIfFbwfError(enable ? library.FbwfEnableCompression() : library.FbwfDisableCompression(), Kind::SetCompression);
}

void FbwfWriteFilter::SetPreAllocation(bool enable) const
{
    ThrowIfFbwfError(enable ? library.FbwfEnableCachePreAllocation() : library.FbwfDisableCachePreAllocation(),
                     Kind::SetCachePreAllocation);
}

// Each output is written right after its call succeeds, so a failure in a later call throws with
// the earlier outputs already filled.
void FbwfWriteFilter::ReadGlobalInformation(bool currentSession, const filter::GlobalInformationOutputs& outputs) const
{
    std::uint32_t current = 0;
    std::uint32_t next = 0;

    // current and next are reused; each of the three flag queries overwrites both before they are
    // read.
    ThrowIfFbwfError(library.FbwfIsFilterEnabled(&current, &next), Kind::GetGlobalInformation);
    *outputs.filterEnabled = SelectedFlag(current, next, currentSession);

    util::FilterMemoryUsage usage{};
    ThrowIfFbwfError(library.FbwfGetMemoryUsage(&usage), Kind::GetGlobalInformation);
    *outputs.cacheThreshold = currentSession ? usage.currentCacheThreshold : usage.nextCacheThreshold;

    ThrowIfFbwfError(library.FbwfIsCompressionEnabled(&current, &next), Kind::GetGlobalInformation);
    *outputs.compression = SelectedFlag(current, next, currentSession);

    ThrowIfFbwfError(library.FbwfIsCachePreAllocationEnabled(&current, &next), Kind::GetGlobalInformation);
    *outputs.preallocation = SelectedFlag(current, next, currentSession);
}

void FbwfWriteFilter::ReadProtectedVolumes(bool currentSession, NameSet& volumes) const
{
    // The bool becomes 1 or 0 for the library's session argument.
    ReadVolumeList(volumes, currentSession ? 1u : 0u);
}

void FbwfWriteFilter::ReadExclusions(const wchar_t* volume, bool currentSession, NameSet& exclusions) const
{
    ReadExclusionList(volume, exclusions, currentSession ? 1u : 0u);
}

filter::CacheUsage FbwfWriteFilter::ReadCacheUsage() const
{
    util::FilterMemoryUsage usage{};
    // This is the same call that ReadGlobalInformation makes, but a failure here is reported under
    // the GetMemoryUsage kind.
    ThrowIfFbwfError(library.FbwfGetMemoryUsage(&usage), Kind::GetMemoryUsage);
    return {usage.directoryStructureUsage, usage.fileDataUsage};
}

CacheEntryList FbwfWriteFilter::ListCacheEntries() const
{
    // The lock covers both the volume list read and every volume's enumeration; it is released
    // when listing leaves scope, including on a throw.
    kx::orka::osdep::ScopedLock listing(cacheListingLock);
    CacheEntryList entries;
    NameSet protectedVolumes;
    // Always lists the current session's protected volumes; entries are appended volume by volume
    // in the NameSet's iteration order.
    ReadVolumeList(protectedVolumes, 1);
    for (const orka::TaskWString& volume : protectedVolumes)
        CollectCacheEntries(entries, volume);
    // CacheEntryList has a deleted copy constructor, so the return moves or elides it.
    return entries;
}

} // namespace kx::strata::fbwf
