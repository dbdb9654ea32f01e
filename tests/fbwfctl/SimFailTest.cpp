// fbwfctl sim fail: the simulated write filter answers the next calls of a
// function with a Windows error, so that the library's failure paths show
// on a machine that works.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "support/TestSupport.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;

TEST_CASE("sim fail refuses what it cannot plan, as a usage error")
{
    SimulatedMachine machine;
    struct Case {
        std::vector<std::wstring> words;
        const char* message;
    };
    const Case cases[] = {
        {{L"sim", L"fail", L"FbwfNoSuchThing", L"8"}, "FUNCTION must name a function of the write filter"},
        {{L"sim", L"fail", L"kx_fbwf_enable", L"8"}, "FUNCTION must name a function of the write filter"},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"0"}, "CODE must be a Windows error code, not 0."},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"-5"}, "CODE must be a whole number"},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"8", L"--times", L"x"}, "--times must be a whole number"},
        {{L"sim", L"fail", L"FbwfEnableFilter"}, ""},
    };
    for (const Case& refused : cases) {
        CAPTURE(fbwfctltest::Utf8(refused.words[2]));
        const ToolRun run = RunFbwfctl(refused.words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, refused.message));
    }
    // Nothing was planned.
    CHECK(RunFbwfctl({L"enable"}).exitCode == 0);
}

TEST_CASE("sim fail: the next call of the function gets the code, in the next program that calls it")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\report.txt", L"100"});

    const ToolRun planned = Succeeds({L"sim", L"fail", L"FbwfCommitFile", L"1"});
    CHECK(Contains(planned.out, "The next call of FbwfCommitFile answers 1 (Invalid function)."));
    const ToolRun refused = RunFbwfctl({L"commit", L"C:", L"\\Data\\report.txt"});
    CHECK(refused.exitCode == 1);
    CHECK(Contains(refused.err, "error -311043: Cannot commit given file"));
    Succeeds({L"commit", L"C:", L"\\Data\\report.txt"});

    // --times N, and a plan dropped with --times 0; JSON says ok.
    const ToolRun twice = Succeeds({L"sim", L"fail", L"fbwfgetmemoryusage", L"6", L"--times", L"2", L"--json"});
    CHECK(twice.Json()["ok"].get<bool>());
    CHECK(RunFbwfctl({L"overlaydetail"}).exitCode == 1);
    Succeeds({L"sim", L"fail", L"FbwfGetMemoryUsage", L"6", L"--times", L"0"});
    Succeeds({L"overlaydetail"});
}

TEST_CASE("sim fail shows a failure that enable does not expect in the library's event log")
{
    SimulatedMachine machine;
    testsupport::ScratchDirectory shared;
    testsupport::ScopedRegistryValue logFolder(L"Common\\Installer", L"KXPUBAPPDATADIR", shared.Path().c_str());
    testsupport::ScopedRegistryValue logReports(L"Common\\ORKA Shared", L"ShowReleaseAsserts", 2);

    Succeeds({L"sim", L"fail", L"FbwfEnableFilter", L"8"});
    const ToolRun run = RunFbwfctl({L"enable"});
    CHECK(run.exitCode == 1);
    CHECK(Contains(run.err, "-311049"));
    const std::string log = testsupport::ReadFileBytes(shared.Path() + L"\\ORKA\\Error Logs\\fbwfctl.html");
    CHECK(Contains(log, "Not enough memory to list all the cache entries."));
    CHECK(Contains(log, "kx\\strata\\fbwf\\exportablesFbwfApi"));
}
