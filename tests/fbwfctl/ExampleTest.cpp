// The package's example host program, built by the tests as an integrator
// builds it, run as a user runs it.
#include <doctest/doctest.h>

#include <algorithm>

#include "fbwfctl/ToolRunner.h"
#include "support/ProgramFolder.h"

using fbwfctltest::RunFbwfctl;
using fbwfctltest::RunProgram;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::ToolRun;

namespace {

// A C program's standard output ends its lines with CR LF.
std::string Unix(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

TEST_CASE("the example program shows both sessions, and a failure with its status and description")
{
    SimulatedMachine machine;
    for (const std::vector<std::wstring>& words : {std::vector<std::wstring>{L"enable"},
                                                   {L"addvolume", L"C:"},
                                                   {L"addvolume", L"Z:"},
                                                   {L"setthreshold", L"128"}})
        REQUIRE(RunFbwfctl(words).exitCode == 0);
    // The example prints the volumes as the write filter names them.
    const json::Value volumes = RunFbwfctl({L"displayconfig", L"--json"}).Json()["next"]["volumes"];
    REQUIRE(volumes.Size() == 2);

    const ToolRun run = RunProgram(L"fbwf_status.exe", {});
    CHECK(run.exitCode == 0);
    CHECK(Unix(run.out) ==
          "current session: filter disabled, cache threshold 64 MB, compression off, pre-allocation off\n"
          "  protected volumes: none\n"
          "next session: filter enabled, cache threshold 128 MB, compression off, pre-allocation off\n"
          "  protected volumes: " +
              volumes[0]["filterName"].string + " " + volumes[1]["filterName"].string + "\n");

    // Without fbwflib.dll every call fails with a description.
    const testsupport::ProgramFolder folder{L"fbwf_status.exe", L"kxfbwfapi.dll", L"vara.dll"};
    const ToolRun failed = RunProgram(L"fbwf_status.exe", {}, folder.Path());
    CHECK(failed.exitCode == 1);
    CHECK(Unix(failed.out) == "kx_fbwf_getGlobalInfomation failed with status -311000: Failed to load Write Filter API "
                              "library.\n");
}
