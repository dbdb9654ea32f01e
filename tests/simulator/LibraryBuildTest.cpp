// The two builds of the library: the full one and the one lacking the
// threshold notification.
#include "SimulatorTesting.h"

#include "kx/orka/osdep/UniqueHandle.h"
#include "support/TestSupport.h"

namespace {

// clang-format off
const char* const kFunctions[] = {
    "FbwfEnableFilter",         "FbwfDisableFilter",          "FbwfProtectVolume",
    "FbwfUnprotectVolume",      "FbwfSetCacheThreshold",      "FbwfGetVolumeList",
    "FbwfIsFilterEnabled",      "FbwfIsVolumeProtected",      "FbwfGetMemoryUsage",
    "FbwfFindClose",            "FbwfFindNext",               "FbwfFindFirst",
    "FbwfEnableCompression",    "FbwfDisableCompression",     "FbwfIsCompressionEnabled",
    "FbwfEnableCachePreAllocation", "FbwfDisableCachePreAllocation", "FbwfIsCachePreAllocationEnabled",
    "FbwfAddExclusion",         "FbwfRemoveExclusion",        "FbwfGetExclusionList",
    "FbwfCommitFile",           "FbwfRestoreFile",            "FbwfCacheThresholdNotification",
};
// clang-format on

// The functions a build exports under their plain names.
std::vector<std::string> Exported(const std::wstring& file)
{
    const kx::orka::osdep::UniqueModule module(LoadLibraryW(file.c_str()));
    REQUIRE(module);
    std::vector<std::string> names;
    for (const char* name : kFunctions)
        if (GetProcAddress(module.Get(), name))
            names.push_back(name);
    return names;
}

} // namespace

TEST_CASE("the full build exports all 24 functions, the lacking one all but the threshold notification")
{
    const std::wstring bin = testsupport::ProgramDirectory();
    const std::vector<std::string> all(std::begin(kFunctions), std::end(kFunctions));
    CHECK(Exported(bin + L"\\fbwflib.dll") == all);
    const std::vector<std::string> lacking(std::begin(kFunctions), std::end(kFunctions) - 1);
    CHECK(Exported(bin + L"\\lacking\\fbwflib.dll") == lacking);
}
