// fbwflib.dll absent when the library starts, arriving later, or lacking a
// function: each in a process of its own, started from a scratch folder that
// holds the library, the runtime and this program.
#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#include "exports/ExportsHarness.h"
#include "support/ChildCase.h"
#include "support/ProgramFolder.h"
#include "support/TestSupport.h"

using namespace exports;
using testsupport::MarkChildCaseDone;
using testsupport::RunChildCase;

namespace {

constexpr const wchar_t* kBinVariable = L"KX_EXPORTS_BIN";
const std::string kNotLoaded =
    "Failed to load Write Filter API library. Neither the File-Based Write Filter (fbwflib.dll) nor the Unified Write "
    "Filter (WMI namespace root\\StandardCimv2\\embedded) is present.";
const std::string kFunctionNotGot = "Failed to get Write Filter API library function.";

// A folder with the host's side of a process but no write filter.
class HostFolder : public testsupport::ProgramFolder {
public:
    HostFolder() : ProgramFolder{L"kxfbwfapi.dll", L"vara.dll"}
    {
        AddThisProgram();
        // Where the child finds the write filter.
        SetEnvironmentVariableW(kBinVariable, testsupport::ProgramDirectory().c_str());
    }
};

std::wstring Bin()
{
    wchar_t bin[MAX_PATH];
    REQUIRE(GetEnvironmentVariableW(kBinVariable, bin, MAX_PATH) > 0);
    return bin;
}

std::wstring Here()
{
    return testsupport::ProgramDirectory();
}

// Every export, twice: each call tries the binding again and fails alike.
void EveryExportFails(std::int32_t status, const std::string& description)
{
    for (int round = 0; round < 2; ++round) {
        for (const ExportCall& call : EveryExport()) {
            INFO(std::string(call.name));
            HostString error(kSentinel);
            CHECK(call.invoke(error.Get()) == status);
            CHECK(error.Text() == description);
        }
    }
}

} // namespace

TEST_CASE("child: library missing at start-up then present" * doctest::skip())
{
    Api();
    REQUIRE(GetModuleHandleW(L"fbwflib.dll") == nullptr);
    EveryExportFails(-311000, kNotLoaded);

    // The enable byte is read before the write filter is looked for.
    HostString error(kSentinel);
    CHECK(Api().setCacheCompress(nullptr, error.Get()) == -1967362033);
    CHECK(error.Text() == kSentinel);

    testsupport::CopyInto(Bin() + L"\\fbwflib.dll", Here(), L"fbwflib.dll");
    CHECK(Api().enable(error.Get()) == 0);
    CHECK(error.Text() == kSentinel);
    CHECK(Sim().CallCount("FbwfEnableFilter") == 1);
    MarkChildCaseDone();
}

TEST_CASE("child: library lacking one function" * doctest::skip())
{
    // This library lacks only FbwfCacheThresholdNotification, which no export
    // calls; the binding needs it all the same.
    EveryExportFails(-311001, kFunctionNotGot);
    const HMODULE lacking = GetModuleHandleW(L"fbwflib.dll");
    REQUIRE(lacking != nullptr);
    const bool hasNotification = GetProcAddress(lacking, "FbwfCacheThresholdNotification") != nullptr;
    const bool hasEnable = GetProcAddress(lacking, "FbwfEnableFilter") != nullptr;
    CHECK_FALSE(hasNotification);
    CHECK(hasEnable);
    MarkChildCaseDone();
}

TEST_CASE("fbwflib.dll missing when the library loads: every export fails until it can be loaded")
{
    HostFolder folder;
    CHECK(RunChildCase(folder.Path(), "child: library missing at start-up then present"));
}

TEST_CASE("fbwflib.dll lacking a function: every export fails on every call")
{
    HostFolder folder;
    folder.Add(L"lacking\\fbwflib.dll");
    CHECK(RunChildCase(folder.Path(), "child: library lacking one function"));
}

TEST_CASE("fbwflib.dll in the current folder or on PATH is never loaded")
{
    // The child starts from a folder without the write filter, finds none at
    // start-up (so no planted code runs in the process), and takes the one
    // that later arrives beside it.
    const testsupport::ProgramFolder planted{L"fbwflib.dll"};
    const char* const child = "child: library missing at start-up then present";
    SUBCASE("the current folder")
    {
        HostFolder folder;
        CHECK(RunChildCase(folder.Path(), child, planted.Path()));
    }
    SUBCASE("a folder on PATH")
    {
        HostFolder folder;
        const std::wstring path = planted.Path() + L";" + testsupport::EnvironmentVariable(L"PATH");
        const testsupport::ScopedEnvironment searched(L"PATH", path.c_str());
        CHECK(RunChildCase(folder.Path(), child));
    }
}
