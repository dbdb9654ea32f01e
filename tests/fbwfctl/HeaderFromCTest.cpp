#include <doctest/doctest.h>

#include <type_traits>

#include "fbwfctl/ToolRunner.h"
#include "kxfbwfapi.h"

extern "C" int RunHeaderSessionFromC(void);
extern "C" int HeaderForOldCompilersBlockSize(void);

// The header's function-pointer types are those of its prototypes.
static_assert(std::is_same_v<KxFbwfEnableFn, decltype(&kx_fbwf_enable)>);
static_assert(std::is_same_v<KxFbwfDisableFn, decltype(&kx_fbwf_disable)>);
static_assert(std::is_same_v<KxFbwfSetCacheSizeLimitFn, decltype(&kx_fbwf_setCacheSizeLimit)>);
static_assert(std::is_same_v<KxFbwfSetCacheCompressFn, decltype(&kx_fbwf_setCacheCompress)>);
static_assert(std::is_same_v<KxFbwfSetCachePreallocateFn, decltype(&kx_fbwf_setCachePreallocate)>);
static_assert(std::is_same_v<KxFbwfAddVolumeFn, decltype(&kx_fbwf_addVolume)>);
static_assert(std::is_same_v<KxFbwfRemoveVolumeFn, decltype(&kx_fbwf_removeVolume)>);
static_assert(std::is_same_v<KxFbwfAddExclusivePathFn, decltype(&kx_fbwf_addExclusivePath)>);
static_assert(std::is_same_v<KxFbwfRemoveExclusivePathFn, decltype(&kx_fbwf_removeExclusivePath)>);
static_assert(std::is_same_v<KxFbwfCommitFileFn, decltype(&kx_fbwf_commitFile)>);
static_assert(std::is_same_v<KxFbwfRestoreFileFn, decltype(&kx_fbwf_restoreFile)>);
static_assert(std::is_same_v<KxFbwfGetGlobalInfomationFn, decltype(&kx_fbwf_getGlobalInfomation)>);
static_assert(std::is_same_v<KxFbwfGetProtectedVolumesFn, decltype(&kx_fbwf_getProtectedVolumes)>);
static_assert(std::is_same_v<KxFbwfGetExclusionsOfVolumeFn, decltype(&kx_fbwf_getExclusionsOfVolume)>);
static_assert(std::is_same_v<KxFbwfGetCacheUsageFn, decltype(&kx_fbwf_getCacheUsage)>);
static_assert(std::is_same_v<KxFbwfGetEntriesInCacheFn, decltype(&kx_fbwf_getEntriesInCache)>);
static_assert(std::is_same_v<KxSetVARAModuleFn, decltype(&SetVARAModule)>);
static_assert(std::is_same_v<KxSetVARAModuleFn, decltype(&SetVARAModuleHook)>);
static_assert(std::is_same_v<KxSetQNRTTLSIndexFn, decltype(&SetQNRTTLSIndex)>);
static_assert(std::is_same_v<KxSetQNRTTLSIndexFn, decltype(&SetQNRTTLSIndexHook)>);

TEST_CASE("a C host compiles against the header and calls the exports through the import library")
{
    fbwfctltest::SimulatedMachine machine;
    // The line of the first expectation in HeaderFromC.c that failed.
    CHECK(RunHeaderSessionFromC() == 0);
}

TEST_CASE("the header compiles for the compilers before stdint.h, with types of the widths it needs")
{
    CHECK(HeaderForOldCompilersBlockSize() == 4 + 2 * 8);
}
