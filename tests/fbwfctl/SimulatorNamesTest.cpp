// The simulator's volume-name form through the tool: sim names sets it,
// sim state shows it, and the listing follows it.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;

TEST_CASE("sim names: a form other than device or letter is a usage error that changes nothing")
{
    SimulatedMachine machine;
    // The letter form is set first, so the last check can show that none of the refused forms
    // changed it.
    Succeeds({L"sim", L"names", L"letter"});
    // These are near misses: a plural, a drive letter itself, and an empty word. Each must exit
    // with 2 and name the two accepted forms.
    for (const wchar_t* form : {L"devices", L"C:", L""}) {
        CAPTURE(fbwfctltest::Utf8(form));
        const ToolRun run = RunFbwfctl({L"sim", L"names", form});
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, "device or letter"));
    }
    // With no form given at all, the command is still a usage error with exit code 2.
    CHECK(RunFbwfctl({L"sim", L"names"}).exitCode == 2);
    CHECK(Succeeds({L"sim", L"state", L"--json"}).Json()["volumeNames"].string == "letter");
}

TEST_CASE("sim names switches the form the machine lists its volumes in, and sim state shows it")
{
    SimulatedMachine machine;
    wchar_t device[MAX_PATH];
    // QueryDosDeviceW gives the device path that C: maps to; the listing must show this path as
    // the filter's name while the device form is set.
    REQUIRE(QueryDosDeviceW(L"C:", device, MAX_PATH) > 0);
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"c:"});

    Succeeds({L"sim", L"names", L"device"});
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, "by device name"));
    CHECK(Succeeds({L"sim", L"state", L"--json"}).Json()["volumeNames"].string == "device");
    // The tool shows the drive letter, and the write filter's own name too.
    const json::Value listed = Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0];
    CHECK(listed["volume"].string == "C:");
    CHECK(listed["filterName"].string == fbwfctltest::Utf8(device));

    // Upper case is accepted, so the form word is compared without regard to case.
    const ToolRun letters = Succeeds({L"sim", L"names", L"LETTER"});
    CHECK(Contains(letters.out, "drive letter"));
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, "by drive letter"));
    // Back in letter form, the filter's name for the volume is the drive letter itself rather than
    // the device path.
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0]["filterName"].string == "C:");
}
