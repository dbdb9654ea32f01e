/*
 * Checks the public header from three sides: the C functions declared below come from a C file
 * that runs a whole session through the import library and from a C file built with old-compiler
 * settings, while C++ compares its own view with theirs. The static_asserts hold each
 * function-pointer typedef equal to the type of its prototype, so a changed signature fails the
 * build. The test cases then compare the C session's result, one block layout and the status names
 * as C++, C and old-compiler C see them, and finally match the header's status list against the
 * table of names.
 */
#include <doctest/doctest.h>

#include <climits>
#include <set>
#include <string>
#include <type_traits>

#include "fbwfctl/ToolRunner.h"
#include "kxfbwfapi.h"

// extern "C" turns off C++ name mangling, so these calls link to the functions defined in the C
// files; a signature that differs from the C definition is not caught by the linker.
extern "C" int RunHeaderSessionFromC(void);
extern "C" int HeaderForOldCompilersBlockSize(void);
extern "C" const char* StatusNameFromC(int32_t status);
extern "C" const char* StatusNameForOldCompilers(int32_t status);
extern "C" int ListedStatusCount(void);
extern "C" int32_t ListedStatus(int index);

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
// SetVARAModule and SetVARAModuleHook share one pointer type, so a host can keep either in the
// same KxSetVARAModuleFn variable; the same holds for the two QNRT functions below.
static_assert(std::is_same_v<KxSetVARAModuleFn, decltype(&SetVARAModule)>);
static_assert(std::is_same_v<KxSetVARAModuleFn, decltype(&SetVARAModuleHook)>);
static_assert(std::is_same_v<KxSetQNRTTLSIndexFn, decltype(&SetQNRTTLSIndex)>);
static_assert(std::is_same_v<KxSetQNRTTLSIndexFn, decltype(&SetQNRTTLSIndexHook)>);

// RunHeaderSessionFromC returns 0 when every EXPECT held, so a failure shows that line number as
// the value CHECK prints.
TEST_CASE("a C host compiles against the header and calls the exports through the import library")
{
    fbwfctltest::SimulatedMachine machine;
    // The line of the first expectation in HeaderFromC.c that failed.
    CHECK(RunHeaderSessionFromC() == 0);
}

TEST_CASE("the header compiles for the compilers before stdint.h, with types of the widths it needs")
{
    // The block is a 4-byte count followed by uint64_t elements, so with two elements it is 4 + 2
    // * 8 = 20 bytes; this holds only if offsetof(elements) is 4 under the old-compiler settings.
    CHECK(HeaderForOldCompilersBlockSize() == 4 + 2 * 8);
}

// Each status is named by three separate compilations of KxFbwfStatusName; the "(unlisted)" rows
// are neighbours of listed values and the int32 extremes, and they must all fall through to the
// default name.
TEST_CASE("each status has its name in the header, in C as in C++; any other status is unlisted")
{
    struct Named {
        std::int32_t status;
        const char* name;
    };
    // clang-format off
    const Named table[] = {
        {0, "KX_FBWF_OK"},
        {-311000, "KX_FBWF_LIBRARY_NOT_LOADED"},
        {-311001, "KX_FBWF_LIBRARY_FUNCTION_MISSING"},
        {-311040, "KX_FBWF_NOT_ENABLED"},
        {-311041, "KX_FBWF_NOT_VALID_VOLUME"},
        {-311042, "KX_FBWF_FILE_NOT_FOUND"},
        {-311043, "KX_FBWF_UNCOMMITABLE_FILE"},
        {-311044, "KX_FBWF_FILE_WRITE_PROTECTED"},
        {-311045, "KX_FBWF_UNRESTOREABLE_FILE"},
        {-311046, "KX_FBWF_FILE_READ_ONLY"},
        {-311047, "KX_FBWF_FILE_NOT_IN_CACHE"},
        {-311048, "KX_FBWF_EXCLUSION_NOT_FOUND"},
        {-311049, "KX_FBWF_NOT_ENOUGH_MEMORY"},
        {-311050, "KX_FBWF_FIND_ENTRY_FAILURE"},
        {-311051, "KX_FBWF_UNKNOWN_ERROR"},
        {-311052, "KX_FBWF_NOT_SUPPORTED"},
        {-1967362033, "KX_FBWF_INVALID_ARGUMENT"},
        {-1967362041, "KX_FBWF_OUT_OF_RANGE"},
        {-1967362039, "KX_FBWF_OBJECT_ALREADY_EXISTS"},
        {-1967362034, "KX_FBWF_INVALID_OPERATION"},
        {-1967362025, "KX_FBWF_BUFFER_OVERFLOW"},
        {-1967362023, "KX_FBWF_ACCESS_DENIED"},
        {-1967362012, "KX_FBWF_INVALID_LOCALE"},
        {-1967362000, "KX_FBWF_INVALID_SEQUENCE"},
        {-1967361996, "KX_FBWF_UNABLE_TO_CONVERT"},
        {-1, "KX_FBWF_UNSPECIFIED"},
        {2, "KX_FBWF_OUT_OF_MEMORY"},
        {-2147467259, "KX_FBWF_UNEXPECTED"},
        // Beside the listed ones, and the other statuses the header describes.
        {1, "(unlisted)"}, {3, "(unlisted)"}, {7, "(unlisted)"}, {42, "(unlisted)"},
        {-311039, "(unlisted)"}, {-311053, "(unlisted)"}, {-2147024891, "(unlisted)"},
        {INT_MIN, "(unlisted)"}, {INT_MAX, "(unlisted)"},
    };
    // clang-format on
    for (const Named& named : table) {
        // CAPTURE adds the status to any failure report, so a mismatch shows which number was
        // named wrongly.
        CAPTURE(named.status);
        // The C++ build, the plain C build and the old-compiler C build must agree on every name,
        // including the "(unlisted)" fallback.
        CHECK(std::string(KxFbwfStatusName(named.status)) == named.name);
        CHECK(std::string(StatusNameFromC(named.status)) == named.name);
        CHECK(std::string(StatusNameForOldCompilers(named.status)) == named.name);
    }

    // The list a program builds its own tables from: each status once, the
    // table above names every one of them.
    std::set<std::int32_t> listed;
    // The X-macro list is expanded into an array in C, so this reads what a program building its
    // own table from KX_FBWF_STATUS_LIST would get.
    for (int i = 0; i < ListedStatusCount(); ++i)
        listed.insert(ListedStatus(i));
    // A std::set drops duplicates: if the list held one status twice, the set would hold fewer
    // entries than ListedStatusCount and this check would fail.
    CHECK(listed.size() == static_cast<std::size_t>(ListedStatusCount()));
    // Only the table rows with real names count, so the comparison below fails both when the
    // header lists a status the table lacks and when the table names a status the header does not
    // list.
    std::set<std::int32_t> named;
    for (const Named& entry : table)
        if (std::string(entry.name) != "(unlisted)")
            named.insert(entry.status);
    CHECK(listed == named);
}
