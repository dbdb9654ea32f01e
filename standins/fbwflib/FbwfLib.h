// The 24 management functions exported by the stand-in fbwflib.dll, with the
// signatures of the real library, for programs that link it directly.
#pragma once
#include <cstdint>

#include "kx/strata/util/FbwfFunctions.h"

// The library exports plain names, as the real one does, and so does its
// import library: a caller's reference must use the plain name, not the
// decorated one (FbwfProtectVolume@4) the compiler gives a __stdcall function.
#ifdef FBWFSIM_BUILD
#define FBWFLIB_API __declspec(dllexport)
// In the library's own build the declarations carry no asm label and keep the names the compiler
// gives them.
#define FBWFLIB_NAME(name)
#else
// Callers see every function below as imported from the DLL.
#define FBWFLIB_API __declspec(dllimport)
// An asm label makes the compiler reference exactly the quoted name, so a __stdcall call binds to
// the plain export rather than the @N-decorated symbol.
#define FBWFLIB_NAME(name) __asm__(#name)
#endif

extern "C" {

using kx::strata::util::FilterCacheDetail;
using kx::strata::util::FilterMemoryUsage;

// Each function returns a Win32 error code, 0 when done; the filter, compression and
// pre-allocation switches change the next session only.
FBWFLIB_API std::uint32_t __stdcall FbwfEnableFilter() FBWFLIB_NAME(FbwfEnableFilter);
FBWFLIB_API std::uint32_t __stdcall FbwfDisableFilter() FBWFLIB_NAME(FbwfDisableFilter);
FBWFLIB_API std::uint32_t __stdcall FbwfProtectVolume(const wchar_t* volume) FBWFLIB_NAME(FbwfProtectVolume);
// With removeExclusions 0 the volume's exclusions are kept, so protecting it again brings them
// back.
FBWFLIB_API std::uint32_t __stdcall FbwfUnprotectVolume(const wchar_t* volume, std::uint32_t removeExclusions)
    FBWFLIB_NAME(FbwfUnprotectVolume);
// The threshold is in megabytes, 16 to 1024, else 87.
FBWFLIB_API std::uint32_t __stdcall FbwfSetCacheThreshold(std::uint32_t threshold) FBWFLIB_NAME(FbwfSetCacheThreshold);
// Two calls: a size query answers 234 with the bytes needed, then a fetch fills the buffer; an
// empty list answers 0 with a size of 0, and a null size is 87.
FBWFLIB_API std::uint32_t __stdcall FbwfGetVolumeList(std::uint32_t currentSession, void* buffer, std::uint32_t* size)
    FBWFLIB_NAME(FbwfGetVolumeList);
// Both flags come back, for the running session and for the next one.
FBWFLIB_API std::uint32_t __stdcall FbwfIsFilterEnabled(std::uint32_t* currentSession, std::uint32_t* nextSession)
    FBWFLIB_NAME(FbwfIsFilterEnabled);
FBWFLIB_API std::uint32_t __stdcall FbwfIsVolumeProtected(const wchar_t* volume, std::uint32_t* currentSession,
                                                          std::uint32_t* nextSession)
    FBWFLIB_NAME(FbwfIsVolumeProtected);
// The record holds the current and next thresholds and the cache's directory and file-data usage.
FBWFLIB_API std::uint32_t __stdcall FbwfGetMemoryUsage(FilterMemoryUsage* usage) FBWFLIB_NAME(FbwfGetMemoryUsage);
// FbwfFindClose without an open enumeration answers 1.
FBWFLIB_API std::uint32_t __stdcall FbwfFindClose() FBWFLIB_NAME(FbwfFindClose);
// FbwfFindNext walks the list FbwfFindFirst took, and a 234 size answer leaves the position where
// it stands.
FBWFLIB_API std::uint32_t __stdcall FbwfFindNext(FilterCacheDetail* record, std::uint32_t* size)
    FBWFLIB_NAME(FbwfFindNext);
// FbwfFindFirst opens the process's one enumeration over the volume's cached files as they stand,
// and answers 2 when there are none.
FBWFLIB_API std::uint32_t __stdcall FbwfFindFirst(const wchar_t* volume, FilterCacheDetail* record, std::uint32_t* size)
    FBWFLIB_NAME(FbwfFindFirst);
FBWFLIB_API std::uint32_t __stdcall FbwfEnableCompression() FBWFLIB_NAME(FbwfEnableCompression);
FBWFLIB_API std::uint32_t __stdcall FbwfDisableCompression() FBWFLIB_NAME(FbwfDisableCompression);
FBWFLIB_API std::uint32_t __stdcall FbwfIsCompressionEnabled(std::uint32_t* currentSession, std::uint32_t* nextSession)
    FBWFLIB_NAME(FbwfIsCompressionEnabled);
FBWFLIB_API std::uint32_t __stdcall FbwfEnableCachePreAllocation() FBWFLIB_NAME(FbwfEnableCachePreAllocation);
FBWFLIB_API std::uint32_t __stdcall FbwfDisableCachePreAllocation() FBWFLIB_NAME(FbwfDisableCachePreAllocation);
FBWFLIB_API std::uint32_t __stdcall FbwfIsCachePreAllocationEnabled(std::uint32_t* currentSession,
                                                                    std::uint32_t* nextSession)
    FBWFLIB_NAME(FbwfIsCachePreAllocationEnabled);
// Exclusions change the next session; removing one needs the filter on in the current session
// (else 1) and is 2 when the next session does not list it.
FBWFLIB_API std::uint32_t __stdcall FbwfAddExclusion(const wchar_t* volume, const wchar_t* path)
    FBWFLIB_NAME(FbwfAddExclusion);
FBWFLIB_API std::uint32_t __stdcall FbwfRemoveExclusion(const wchar_t* volume, const wchar_t* path)
    FBWFLIB_NAME(FbwfRemoveExclusion);
// Lists are handed over by the same size-then-fetch convention as FbwfGetVolumeList.
FBWFLIB_API std::uint32_t __stdcall FbwfGetExclusionList(const wchar_t* volume, std::uint32_t currentSession,
                                                         void* buffer, std::uint32_t* size)
    FBWFLIB_NAME(FbwfGetExclusionList);
// Commit and restore work on the current session's cache; committing to a read-only volume is 19.
FBWFLIB_API std::uint32_t __stdcall FbwfCommitFile(const wchar_t* volume, const wchar_t* path)
    FBWFLIB_NAME(FbwfCommitFile);
// Restoring a path not cached is 5 when the drive holds such a file, else 2.
FBWFLIB_API std::uint32_t __stdcall FbwfRestoreFile(const wchar_t* volume, const wchar_t* path)
    FBWFLIB_NAME(FbwfRestoreFile);
#ifndef FBWFSIM_LACKS_THRESHOLD_NOTIFICATION
// Left out when FBWFSIM_LACKS_THRESHOLD_NOTIFICATION is defined, so only 23 functions are declared
// then.
FBWFLIB_API std::uint32_t __stdcall FbwfCacheThresholdNotification(std::uint32_t threshold, void* event)
    FBWFLIB_NAME(FbwfCacheThresholdNotification);
#endif
}
