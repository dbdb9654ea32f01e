// What new users stumbled on: a slip in a command's name, a percent sign,
// silence from overlaydetail, the runtime --version did not name, plurals.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

using namespace fbwfctltest;

// A command word that is a slip ends in usage exit 2; the suggestion comes from the commands of
// the same group, as "restrat" under sim gives "restart", and a word near no command gets no
// suggestion, its message ending at the period.
TEST_CASE("an unknown command suggests the nearest one, in its group")
{
    struct Case {
        std::vector<std::wstring> words;
        const char* message;
    };
    const Case cases[] = {
        {{L"enabel"}, "unknown command \"enabel\"; did you mean \"enable\"?"},
        {{L"dispalyconfig"}, "did you mean \"displayconfig\"?"},
        {{L"sim", L"restrat"}, "unknown sim command \"restrat\"; did you mean \"restart\"?"},
        {{L"frobnicate"}, "unknown command \"frobnicate\".\n"},
    };
    // Each case starts the tool as a separate run, so every message is checked on its own standard
    // error.
    for (const Case& c : cases) {
        const ToolRun run = RunFbwfctl(c.words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, c.message));
    }
}

// enable and addvolume change only the next session, so before the restart the current session has
// the filter off, which overlaydetail must say in text and report as filterEnabled false in JSON.
TEST_CASE("overlaydetail tells of a volume it cannot show and of a filter that is off")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    const ToolRun off = Succeeds({L"overlaydetail"});
    CHECK(Contains(off.out, "The write filter is off in this session"));
    CHECK_FALSE(Succeeds({L"overlaydetail", L"--json"}).Json()["filterEnabled"].get<bool>());

    // After enable and a restart the filter is on in the current session, so the "is off" notice
    // must disappear.
    Succeeds({L"enable"});
    Succeeds({L"sim", L"restart"});
    CHECK_FALSE(Contains(Succeeds({L"overlaydetail"}).out, "is off"));
    // D: was never added, so asking for it fails with exit 1, while an empty --volume= value is a
    // usage error (exit 2) and lowercase c: is accepted as C:.
    const ToolRun unprotected = RunFbwfctl({L"overlaydetail", L"--volume", L"D:"});
    CHECK(unprotected.exitCode == 1);
    CHECK(Contains(unprotected.err, "D: is not protected in the current session"));
    const ToolRun empty = RunFbwfctl({L"overlaydetail", L"--volume="});
    CHECK(empty.exitCode == 2);
    CHECK(Contains(empty.err, "--volume needs a volume"));
    CHECK(Succeeds({L"overlaydetail", L"--volume", L"c:"}).exitCode == 0);
}

// The cached amounts sit between the two marks: 20,000,000 bytes of 64 MB (67,108,864 bytes) is
// about 30%, and 300,000,000 of 1,024 MB is about 28%.
TEST_CASE("--warn and --critical take a percent sign")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    // Over 20% of the threshold, under 90%: FBWF's stand-in has 64 MB, UWF's
    // 1,024 MB.
    Succeeds({L"sim", L"cache", L"C:", L"\\a.txt", fbwfctltest::UnderUwf() ? L"300000000" : L"20000000"});
    // Both option forms are accepted, "--warn 20%" and "--critical=90%", and the expected exit is
    // 4 for usage past the warning mark but short of the critical one.
    CHECK(RunFbwfctl({L"watch", L"--once", L"--warn", L"20%", L"--critical=90%"}).exitCode == 4);
    // A doubled percent sign is not a number with a percent sign, so it is refused as a usage
    // error.
    CHECK(RunFbwfctl({L"watch", L"--once", L"--warn", L"20%%"}).exitCode == 2);
}

// The text line must name fbwfctlrt.dll and end with its full path, and the JSON must give the
// same path under hostRuntime.path.
TEST_CASE("--version names the host runtime module and where it was loaded from")
{
    const ToolRun text = Succeeds({L"--version"});
    // Its own runtime, though the stand-in vara.dll lies beside it here.
    CHECK(Contains(text.out, "host runtime fbwfctlrt.dll "));
    CHECK(Contains(text.out, "\\fbwfctlrt.dll\n"));
    const JsonValue json = Succeeds({L"--version", L"--json"}).Json();
    CHECK(Contains(json["hostRuntime"]["path"].get<std::string>(), "\\fbwfctlrt.dll"));
}

// One change must be counted in the singular, "1 change", both in the dry run's "needs" line and
// in the real run's "Made" line.
TEST_CASE("apply counts its changes in words that agree")
{
    SimulatedMachine machine;
    const testsupport::ScratchDirectory folder;
    const std::wstring file = folder.File(L"one.json");
    testsupport::WriteFileBytes(file, "{\"configurationFormat\": 1, \"volumes\": [{\"volume\": \"C:\"}]}");
    Succeeds({L"enable"});
    CHECK(Contains(Succeeds({L"apply", file, L"--dry-run"}).out, "needs 1 change to match"));
    CHECK(Contains(Succeeds({L"apply", file}).out, "Made 1 change;"));
}
