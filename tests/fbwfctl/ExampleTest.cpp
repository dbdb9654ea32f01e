// The package's example host programs, in C and in C++, built by the tests
// as an integrator builds them, run as a user runs them. Both print the same.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fbwfctl/ToolRunner.h"
#include "support/ProgramFolder.h"

using fbwfctltest::RunFbwfctl;
using fbwfctltest::RunProgram;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;

namespace {

const wchar_t* const kExamples[] = {L"fbwf_protect.exe", L"fbwf_protect_cpp.exe"};

// Lines end in LF; a volume the write filter lists in its device form reads
// as the drive it stands for, so that either form of the list passes.
std::string Normalized(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string device = "\\Device\\HarddiskVolume1";
    for (std::size_t at; (at = text.find(device)) != std::string::npos;)
        text.replace(at, device.size(), "C:");
    return text;
}

void Prepare(const std::vector<std::vector<std::wstring>>& commands)
{
    for (const std::vector<std::wstring>& words : commands)
        REQUIRE(RunFbwfctl(words).exitCode == 0);
}

const std::string kProtected = "The filter is enabled for the next session.\n"
                               "C: is protected from the next session on.\n";

// A cached file as the examples list it: UWF counts no open handles, so
// they show none rather than its 0.
std::string CachedFileLine(const std::string& file, const std::string& bytes, const std::string& handles)
{
    return "  C: " + file + ", " + bytes + " bytes" + (UnderUwf() ? "" : ", " + handles + " open handles") + "\n";
}

} // namespace

TEST_CASE("the examples protect a volume, add the exclusion, and list volumes, exclusions and cached files")
{
    for (const wchar_t* example : kExamples) {
        CAPTURE(fbwfctltest::Utf8(example));
        SimulatedMachine machine;
        // A running session with a file in the cache.
        Prepare({{L"enable"},
                 {L"addvolume", L"C:"},
                 {L"sim", L"restart"},
                 {L"sim", L"cache", L"C:", L"\\Data\\report.txt", L"24576", L"1"}});
        const ToolRun run = RunProgram(example, {L"C:", L"\\Logs"});
        CHECK(run.exitCode == 0);
        CHECK(Normalized(run.out) == kProtected +
                                         "Writes below \\Logs reach the volume from the next session on.\n"
                                         "Protected in the next session: C:\n"
                                         "Its exclusions in the next session: \\Logs\n"
                                         "Files in the overlay cache now:\n" +
                                         CachedFileLine("\\Data\\report.txt", "24576", "1"));
    }
}

TEST_CASE("the examples print a refusal with its status, its name and its description or its absence")
{
    struct Case {
        const char* function;
        const wchar_t* code;
        std::string refusal;
    };
    const std::vector<Case> fbwf = {
        {"FbwfAddExclusion", L"15",
         "kx_fbwf_addExclusivePath refused: status -311041, KX_FBWF_NOT_VALID_VOLUME: The given volume is not "
         "valid or not protected by FBWF.\n"},
        // Not a failure enable expects: no description, the diagnostics have it.
        {"FbwfEnableFilter", L"8",
         "kx_fbwf_enable refused: status -311049, KX_FBWF_NOT_ENOUGH_MEMORY (no description)\n"},
        {"FbwfGetVolumeList", L"1359",
         "kx_fbwf_getProtectedVolumes refused: status -311051, KX_FBWF_UNKNOWN_ERROR: FBWF returned an unknown "
         "error.(1359)\n"},
    };
    // UWF's stand-in fails methods, not queries: the listing cannot be
    // made to fail, the changes can, with WMI's codes. Each such refusal has
    // a description on UWF.
    const std::vector<Case> uwf = {
        {"UWF_Volume.Protect", L"0x80041002",
         "kx_fbwf_addVolume refused: status -311041, KX_FBWF_NOT_VALID_VOLUME: The given volume is not valid or "
         "not protected by UWF.\n"},
        {"UWF_Filter.Enable", L"0x80041003",
         "kx_fbwf_enable refused: status -1967362023, KX_FBWF_ACCESS_DENIED: Access denied: Unified Write Filter\n"},
        {"UWF_Volume.AddExclusion", L"0x80041001",
         "kx_fbwf_addExclusivePath refused: status -311051, KX_FBWF_UNKNOWN_ERROR: UWF returned an unknown "
         "error. (0x80041001)\n"},
    };
    for (const wchar_t* example : kExamples) {
        for (const Case& refused : UnderUwf() ? uwf : fbwf) {
            CAPTURE(fbwfctltest::Utf8(example));
            CAPTURE(refused.function);
            SimulatedMachine machine;
            const std::wstring function(refused.function, refused.function + std::strlen(refused.function));
            Prepare({{L"sim", L"fail", function, refused.code}});
            const ToolRun run = RunProgram(example, {L"C:", L"\\Logs"});
            // Exit code 1, not 3: every handle was freed on the way out.
            CHECK(run.exitCode == 1);
            const std::string out = Normalized(run.out);
            CHECK(out.substr(out.size() - std::min(out.size(), refused.refusal.size())) == refused.refusal);
        }
    }
}

TEST_CASE("the examples without fbwflib.dll, and with a wrong command line")
{
    for (const wchar_t* example : kExamples) {
        CAPTURE(fbwfctltest::Utf8(example));
        SimulatedMachine machine; // UWF's, which the examples reach from any folder
        const testsupport::ProgramFolder folder{example, L"kxfbwfapi.dll", L"vara.dll"};
        const ToolRun failed = RunProgram(example, {L"C:", L"\\Logs"}, folder.Path());
        if (UnderUwf()) {
            // The machine has UWF, which needs no library beside the
            // program: the example manages it.
            CHECK(failed.exitCode == 0);
            CHECK(Normalized(failed.out).rfind(kProtected, 0) == 0);
        } else {
            CHECK(failed.exitCode == 1);
            CHECK(Normalized(failed.out) ==
                  "kx_fbwf_enable refused: status -311000, KX_FBWF_LIBRARY_NOT_LOADED: Failed to load Write Filter "
                  "API library. Neither the File-Based Write Filter (fbwflib.dll) nor the Unified Write Filter (WMI "
                  "namespace root\\StandardCimv2\\embedded) is present.\n");
        }

        const ToolRun usage = RunProgram(example, {L"C:"});
        CHECK(usage.exitCode == 2);
        CHECK(fbwfctltest::Contains(usage.out, "usage: fbwf_protect"));
    }
}
