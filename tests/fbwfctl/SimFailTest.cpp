// fbwfctl sim fail: the simulated write filter answers the next calls of a
// function with an error of its own kind, so that the library's failure
// paths show on a machine that works: a Windows error code for FBWF's
// functions, an HRESULT as the ReturnValue of UWF's WMI methods.
#include <doctest/doctest.h>

#include <utility>

#include "fbwfctl/ToolRunner.h"
#include "support/TestSupport.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;

TEST_CASE("sim fail refuses what it cannot plan, as a usage error")
{
    SimulatedMachine machine;
    struct Case {
        std::vector<std::wstring> words;
        const char* message;
    };
    const std::vector<Case> fbwf = {
        {{L"sim", L"fail", L"FbwfNoSuchThing", L"8"}, "FUNCTION must name a function of the write filter"},
        {{L"sim", L"fail", L"kx_fbwf_enable", L"8"}, "FUNCTION must name a function of the write filter"},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"0"}, "CODE must be a Windows error code, not 0."},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"-5"}, "CODE must be a whole number"},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"8", L"--times", L"x"}, "--times must be a whole number"},
        {{L"sim", L"fail", L"FbwfEnableFilter"}, ""},
    };
    // UWF's stand-in fails WMI methods, with an HRESULT that is a failure:
    // FBWF's function names and Windows error codes plan nothing there.
    const char* const notAMethod = "FUNCTION must name a method of UWF's WMI classes as Class.Method";
    const std::vector<Case> uwf = {
        {{L"sim", L"fail", L"UWF_Filter.NoSuchThing", L"0x80041003"}, notAMethod},
        {{L"sim", L"fail", L"kx_fbwf_enable", L"0x80041003"}, notAMethod},
        {{L"sim", L"fail", L"FbwfEnableFilter", L"0x80041003"}, notAMethod},
        {{L"sim", L"fail", L"UWF_Filter.Enable", L"0"}, "CODE must be an HRESULT other than 0"},
        {{L"sim", L"fail", L"UWF_Filter.Enable", L"-5"}, "CODE must be an HRESULT such as 0x80041016, not \"-5\"."},
        {{L"sim", L"fail", L"UWF_Filter.Enable", L"5"},
         "CODE must be an HRESULT that reports a failure, 0x80000000 or above, not 0x00000005: Windows error 5 "
         "is 0x80070005 as an HRESULT."},
        {{L"sim", L"fail", L"UWF_Filter.Enable", L"0x80041003", L"--times", L"x"}, "--times must be a whole number"},
        {{L"sim", L"fail", L"UWF_Filter.Enable"}, ""},
    };
    for (const Case& refused : UnderUwf() ? uwf : fbwf) {
        CAPTURE(fbwfctltest::Utf8(refused.words[2]));
        CAPTURE(fbwfctltest::Utf8(refused.words.size() > 3 ? refused.words[3] : L""));
        const ToolRun run = RunFbwfctl(refused.words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(fbwfctltest::Unwrapped(run.err), refused.message));
    }
    // Nothing was planned.
    CHECK(RunFbwfctl({L"enable"}).exitCode == 0);
}

namespace {

// A planned failure of each filter: the function it names, the code, what
// sim fail says it planned and what the refused command says.
struct PlannedFailure {
    std::wstring function;
    std::wstring code;
    const char* planned;
    const char* refused;
};

// commit, refused by the write filter in a way the library does not expect.
PlannedFailure CommitFailure()
{
    if (UnderUwf())
        return {L"UWF_Volume.CommitFile", L"0x80041001",
                "The next call of UWF_Volume.CommitFile returns 0x80041001 as the method's ReturnValue.",
                "error -311051: UWF returned an unknown error. (0x80041001)"};
    return {L"FbwfCommitFile", L"1", "The next call of FbwfCommitFile answers 1 (Invalid function).",
            "error -311043: Cannot commit given file"};
}

// What overlaydetail calls, as the filter names it and in lower case:
// Windows' function names and WMI's method names are one in any case.
std::pair<std::wstring, std::wstring> ListingFunction()
{
    if (UnderUwf())
        return {L"UWF_Overlay.GetOverlayFiles", L"uwf_overlay.getoverlayfiles"};
    return {L"FbwfGetMemoryUsage", L"fbwfgetmemoryusage"};
}

} // namespace

TEST_CASE("sim fail: the next call of the function gets the code, in the next program that calls it")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\report.txt", L"100"});

    const PlannedFailure commit = CommitFailure();
    const ToolRun planned = Succeeds({L"sim", L"fail", commit.function, commit.code});
    CHECK(Contains(planned.out, commit.planned));
    const ToolRun refused = RunFbwfctl({L"commit", L"C:", L"\\Data\\report.txt"});
    CHECK(refused.exitCode == 1);
    CHECK(Contains(refused.err, commit.refused));
    Succeeds({L"commit", L"C:", L"\\Data\\report.txt"});

    // --times N, and a plan dropped with --times 0; JSON says ok.
    const auto [named, lowerCase] = ListingFunction();
    const std::wstring code = UnderUwf() ? L"0x80041001" : L"6";
    const ToolRun twice = Succeeds({L"sim", L"fail", lowerCase, code, L"--times", L"2", L"--json"});
    CHECK(twice.Json()["ok"].get<bool>());
    CHECK(RunFbwfctl({L"overlaydetail"}).exitCode == 1);
    Succeeds({L"sim", L"fail", named, code, L"--times", L"0"});
    Succeeds({L"overlaydetail"});
}

TEST_CASE("sim fail shows a failure that enable does not expect in the library's event log")
{
    SimulatedMachine machine;
    testsupport::ScratchDirectory shared;
    testsupport::ScopedRegistryValue logFolder(L"Common\\Installer", L"KXPUBAPPDATADIR", shared.Path().c_str());
    testsupport::ScopedRegistryValue logReports(L"Common\\ORKA Shared", L"ShowReleaseAsserts", 2);

    // On UWF, WMI's "not allowed now" is a refusal enable does not expect:
    // only a commit or the overlay's settings depend on the session.
    const bool uwf = UnderUwf();
    Succeeds({L"sim", L"fail", uwf ? L"UWF_Filter.Enable" : L"FbwfEnableFilter", uwf ? L"0x80041016" : L"8"});
    const ToolRun run = RunFbwfctl({L"enable"});
    CHECK(run.exitCode == 1);
    CHECK(Contains(run.err, uwf ? "-1967362034" : "-311049"));
    const std::string log = testsupport::ReadFileBytes(shared.Path() + L"\\ORKA\\Error Logs\\fbwfctl.html");
    INFO(log);
    CHECK(Contains(log, uwf ? "Invalid operation" : "Not enough memory to list all the cache entries."));
    CHECK(Contains(log, "kx\\strata\\fbwf\\exportablesFbwfApi"));
}
