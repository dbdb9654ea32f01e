#pragma once
#include <cstdint>

namespace kx::strata::fbwf {

// The write-filter operation whose result is checked: results 1, 2 and 87
// mean different things for different operations.
enum class FbwfResultKind {
    EnableFilter,
    DisableFilter,
    ProtectVolume,
    UnprotectVolume,
    CommitFile,
    RestoreFile,
    AddExclusion,
    RemoveExclusion,
    SetCacheThreshold,
    SetCompression,
    SetCachePreAllocation,
    GetGlobalInformation,
    GetMemoryUsage,
    GetVolumeList,
    GetExclusionList,
    FindFirstCacheEntry,
    FindNextCacheEntry,
};

// Returns for 0; throws the library's exception for every other result.
void ThrowIfFbwfError(std::uint32_t result, FbwfResultKind kind);

} // namespace kx::strata::fbwf
