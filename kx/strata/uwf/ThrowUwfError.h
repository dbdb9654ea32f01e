#pragma once
// The library's status for a refusal of the Unified Write Filter.
#include <windows.h>

namespace kx::strata::uwf {

// What was asked when UWF refused: the same refusal means different things
// for different operations, as with the File-Based Write Filter.
enum class UwfOperation {
    Connect,
    ChangeFilter,
    ChangeVolume,
    ChangeExclusion,
    RemoveExclusion,
    CommitFile,
    ChangeOverlay,
    Read,
};

[[noreturn]] void ThrowUwfError(HRESULT result, UwfOperation operation);

} // namespace kx::strata::uwf
