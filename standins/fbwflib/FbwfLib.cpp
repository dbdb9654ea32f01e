// Placeholder write filter: every function succeeds and reports nothing.
#include <cstdint>
#include "FbwfSimControl.h"
extern "C" {
__declspec(dllexport) std::uint32_t __stdcall FbwfEnableFilter(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfDisableFilter(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfProtectVolume(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfUnprotectVolume(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfSetCacheThreshold(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfGetVolumeList(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfIsFilterEnabled(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfIsVolumeProtected(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfGetMemoryUsage(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfFindClose(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfFindNext(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfFindFirst(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfEnableCompression(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfDisableCompression(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfIsCompressionEnabled(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfEnableCachePreAllocation(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfDisableCachePreAllocation(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfIsCachePreAllocationEnabled(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfAddExclusion(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfRemoveExclusion(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfGetExclusionList(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfCommitFile(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfRestoreFile(...) { return 0; }
__declspec(dllexport) std::uint32_t __stdcall FbwfCacheThresholdNotification(...) { return 0; }
}
