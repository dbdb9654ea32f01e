/*
 * Describes fbwflib.dll's management interface as data: the two records its functions fill, one
 * pointer type per call signature, and a single X-macro list that pairs each of the 24 function
 * names with its type. Every expansion of KX_FBWF_FUNCTIONS walks the list in the same order, so
 * position i means the same function in each table built from it, as in kFbwfFunctionNames here.
 * Calls of one shape share a type: enable, disable, find-close and the four compression and
 * pre-allocation switches are all FbwfNoArgumentFn.
 */
#pragma once
// The management functions of fbwflib.dll and the records they exchange.
// Every function is __stdcall and returns a Win32 error code, 0 on success.
#include <cstdint>

namespace kx::strata::util {

// Four 32-bit fields with no padding, 16 bytes, written through the pointer that
// FbwfGetMemoryUsageFn takes.
struct FilterMemoryUsage {
    std::uint32_t currentCacheThreshold;
    std::uint32_t nextCacheThreshold;
    std::uint32_t directoryStructureUsage;
    std::uint32_t fileDataUsage;
};

// Fixed part of a cache record; the UTF-16 name of fileNameLength bytes follows.
struct FilterCacheDetail {
    // The three 32-bit fields come first with no padding between them, which is where
    // kCacheDetailFixedBytes comes from.
    std::uint32_t cacheSize;
    std::uint32_t openHandleCount;
    // A byte count, not characters: with Windows' 2-byte wchar_t, 10 bytes is a 5-character name.
    std::uint32_t fileNameLength;
    // Declared with one element only to mark where the name starts; the name runs fileNameLength
    // bytes from here, past the end of the declared array.
    wchar_t fileName[1];
};
// Twelve is the three fields before fileName. sizeof(FilterCacheDetail) would be 16, counting the
// one-element name and padding, so a record's size is 12 plus fileNameLength.
constexpr std::uint32_t kCacheDetailFixedBytes = 12;

using FbwfNoArgumentFn = std::uint32_t(__stdcall*)();
using FbwfVolumeFn = std::uint32_t(__stdcall*)(const wchar_t* volume);
using FbwfUnprotectVolumeFn = std::uint32_t(__stdcall*)(const wchar_t* volume, std::uint32_t removeExclusions);
using FbwfSetCacheThresholdFn = std::uint32_t(__stdcall*)(std::uint32_t threshold);
using FbwfGetVolumeListFn = std::uint32_t(__stdcall*)(std::uint32_t currentSession, void* buffer, std::uint32_t* size);
using FbwfFlagsFn = std::uint32_t(__stdcall*)(std::uint32_t* currentSession, std::uint32_t* nextSession);
using FbwfIsVolumeProtectedFn = std::uint32_t(__stdcall*)(const wchar_t* volume, std::uint32_t* currentSession,
                                                          std::uint32_t* nextSession);
using FbwfGetMemoryUsageFn = std::uint32_t(__stdcall*)(FilterMemoryUsage* usage);
using FbwfFindNextFn = std::uint32_t(__stdcall*)(FilterCacheDetail* record, std::uint32_t* size);
using FbwfFindFirstFn = std::uint32_t(__stdcall*)(const wchar_t* volume, FilterCacheDetail* record,
                                                  std::uint32_t* size);
using FbwfVolumePathFn = std::uint32_t(__stdcall*)(const wchar_t* volume, const wchar_t* path);
using FbwfGetExclusionListFn = std::uint32_t(__stdcall*)(const wchar_t* volume, std::uint32_t currentSession,
                                                         void* buffer, std::uint32_t* size);
using FbwfCacheThresholdNotificationFn = std::uint32_t(__stdcall*)(std::uint32_t threshold, void* event);

// The 24 functions the library binds, each with its type, in one list: the
// binding resolves them from it, the stand-in plans failures by these names
// and the tests check its exports against them. The threshold notification
// comes last, as the one a library may lack.
#define KX_FBWF_FUNCTIONS(X)                                                                                           \
    X(FbwfEnableFilter, FbwfNoArgumentFn)                                                                              \
    X(FbwfDisableFilter, FbwfNoArgumentFn)                                                                             \
    X(FbwfProtectVolume, FbwfVolumeFn)                                                                                 \
    X(FbwfUnprotectVolume, FbwfUnprotectVolumeFn)                                                                      \
    X(FbwfSetCacheThreshold, FbwfSetCacheThresholdFn)                                                                  \
    X(FbwfGetVolumeList, FbwfGetVolumeListFn)                                                                          \
    X(FbwfIsFilterEnabled, FbwfFlagsFn)                                                                                \
    X(FbwfIsVolumeProtected, FbwfIsVolumeProtectedFn)                                                                  \
    X(FbwfGetMemoryUsage, FbwfGetMemoryUsageFn)                                                                        \
    X(FbwfFindClose, FbwfNoArgumentFn)                                                                                 \
    X(FbwfFindNext, FbwfFindNextFn)                                                                                    \
    X(FbwfFindFirst, FbwfFindFirstFn)                                                                                  \
    X(FbwfEnableCompression, FbwfNoArgumentFn)                                                                         \
    X(FbwfDisableCompression, FbwfNoArgumentFn)                                                                        \
    X(FbwfIsCompressionEnabled, FbwfFlagsFn)                                                                           \
    X(FbwfEnableCachePreAllocation, FbwfNoArgumentFn)                                                                  \
    X(FbwfDisableCachePreAllocation, FbwfNoArgumentFn)                                                                 \
    X(FbwfIsCachePreAllocationEnabled, FbwfFlagsFn)                                                                    \
    X(FbwfAddExclusion, FbwfVolumePathFn)                                                                              \
    X(FbwfRemoveExclusion, FbwfVolumePathFn)                                                                           \
    X(FbwfGetExclusionList, FbwfGetExclusionListFn)                                                                    \
    X(FbwfCommitFile, FbwfVolumePathFn)                                                                                \
    X(FbwfRestoreFile, FbwfVolumePathFn)                                                                               \
    X(FbwfCacheThresholdNotification, FbwfCacheThresholdNotificationFn)

// The functions' names, in the list's order.
#define KX_FBWF_FUNCTION_NAME(name, type) #name,
// Each entry is a stringized name: the first is FbwfEnableFilter, the last
// FbwfCacheThresholdNotification, 24 in all. The array's size follows the list when an entry is
// added.
inline constexpr const char* kFbwfFunctionNames[] = {KX_FBWF_FUNCTIONS(KX_FBWF_FUNCTION_NAME)};
#undef KX_FBWF_FUNCTION_NAME

} // namespace kx::strata::util
