// The two builds of the library: the full one and the one lacking the
// threshold notification.
#include "SimulatorTesting.h"

#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/strata/util/FbwfFunctions.h"
#include "support/TestSupport.h"

namespace {

using kx::strata::util::kFbwfFunctionNames;

// The functions a build exports under their plain names.
std::vector<std::string> Exported(const std::wstring& file)
{
    const kx::orka::osdep::UniqueModule module(LoadLibraryW(file.c_str()));
    REQUIRE(module);
    std::vector<std::string> names;
    for (const char* name : kFbwfFunctionNames)
        if (GetProcAddress(module.Get(), name))
            names.push_back(name);
    return names;
}

} // namespace

TEST_CASE("the full build exports all 24 functions, the lacking one all but the threshold notification")
{
    const std::wstring bin = testsupport::ProgramDirectory();
    const std::vector<std::string> all(std::begin(kFbwfFunctionNames), std::end(kFbwfFunctionNames));
    REQUIRE(all.size() == 24);
    CHECK(Exported(bin + L"\\fbwflib.dll") == all);
    const std::vector<std::string> lacking(std::begin(kFbwfFunctionNames), std::end(kFbwfFunctionNames) - 1);
    CHECK(Exported(bin + L"\\lacking\\fbwflib.dll") == lacking);
}
