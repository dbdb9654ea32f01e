// The tool on either write filter: it names the one it manages, shows what
// UWF lacks as n/a, refuses what UWF cannot do before changing anything, and
// drives either stand-in from the sim commands. The cases run in both
// fbwfctl_tests and fbwfctl_tests_uwf and expect what their filter does.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "support/TestSupport.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;
using fbwfctltest::Unwrapped;

namespace {

// The filter protects C: in the current session, with a file in its cache.
void ProtectedWithCachedFile()
{
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\report.txt", L"8192"});
}

std::string NextSession()
{
    return Succeeds({L"displayconfig", L"--json"}).Json()["next"].dump();
}

} // namespace

TEST_CASE("the tool names the write filter it manages, and shows what UWF lacks as n/a")
{
    SimulatedMachine machine;
    ProtectedWithCachedFile();
    const bool uwf = UnderUwf();
    const std::string kind = uwf ? "UWF" : "FBWF";

    const JsonValue config = Succeeds({L"displayconfig", L"--json"}).Json();
    CHECK(config["filterKind"] == kind);
    for (const char* session : {"current", "next"})
        for (const char* setting : {"compression", "preallocation"})
            CHECK(config[session][setting].is_null() == uwf);
    const std::string table = Succeeds({L"displayconfig"}).out;
    CHECK(Contains(table, uwf ? "Write filter: Unified Write Filter (UWF)\n"
                              : "Write filter: File-Based Write Filter (FBWF)\n"));
    CHECK(Contains(table, "Compression      n/a              n/a") == uwf);
    CHECK(Contains(table, "Pre-allocation   n/a              n/a") == uwf);

    CHECK(Succeeds({L"version", L"--json"}).Json()["filterKind"] == kind);
    CHECK(Contains(Succeeds({L"version"}).out, uwf ? "write filter: Unified Write Filter (UWF)\n"
                                                   : "write filter: File-Based Write Filter (FBWF)\n"));

    // UWF's consumption has no directory-structure part, and its file list
    // is a diagnostic that the listing must say is one.
    const JsonValue detail = Succeeds({L"overlaydetail", L"--json"}).Json();
    CHECK(detail["memoryUsage"]["directoryStructureBytes"].is_null() == uwf);
    CHECK(detail["caveat"].is_null() == !uwf);
    REQUIRE(detail["files"].size() == 1);
    CHECK(detail["files"][0]["path"] == "\\Data\\report.txt");
    // UWF counts no open handles.
    CHECK(detail["files"][0]["openHandles"].is_null() == uwf);
    CHECK(Contains(Succeeds({L"overlaydetail"}).out, "8,192           n/a\n") == uwf);
    const std::string listing = Unwrapped(Succeeds({L"overlaydetail"}).out);
    CHECK(Contains(listing, "Directory structures        n/a") == uwf);
    CHECK(Contains(listing, "as a diagnostic only: do not base decisions to commit on it. Files smaller than a "
                            "cluster are not listed, and listing needs an administrator.") == uwf);
    // Nor does the simulated UWF keep a file open.
    CHECK(Contains(Succeeds({L"sim", L"cache", L"C:", L"\\Data\\other.txt", L"4096"}).out, "open handles") == !uwf);
}

TEST_CASE("what UWF cannot do is refused with the reason, before anything changes")
{
    if (!UnderUwf()) {
        MESSAGE("skipped under FBWF: these are UWF's refusals");
        return;
    }
    struct Case {
        const char* name;
        bool filterOnNow;
        const char* document; // for apply; null runs `words`
        std::vector<std::wstring> words;
        const char* said;
    };
    const std::vector<Case> cases{
        {"restore", true, nullptr, {L"restore", L"C:", L"\\Data\\report.txt"}, "cannot restore a single file"},
        {"compression", false, nullptr, {L"setcompression", L"1"}, "has no such setting"},
        {"pre-allocation", false, nullptr, {L"setpreallocation", L"1"}, "has no such setting"},
        {"apply with compression",
         false,
         R"({"configurationFormat": 1, "filterEnabled": true, "compression": true, "volumes": [{"volume": "D:"}]})",
         {},
         "\"turn compression on\": the Unified Write Filter (UWF) has no compression or pre-allocation"},
        {"apply with pre-allocation",
         false,
         R"({"configurationFormat": 1, "filterEnabled": true, "preallocation": true, "volumes": [{"volume": "D:"}]})",
         {},
         "\"turn pre-allocation on\": the Unified Write Filter (UWF) has no compression or pre-allocation"},
        {"apply with a threshold while UWF is on",
         true,
         R"({"configurationFormat": 1, "cacheThresholdMB": 512, "volumes": [{"volume": "C:"}, {"volume": "D:"}]})",
         {},
         "changes its overlay's maximum size only while it is off in the current session, and it is on"},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        SimulatedMachine machine;
        if (c.filterOnNow)
            ProtectedWithCachedFile();
        testsupport::ScratchDirectory folder;
        std::vector<std::wstring> words = c.words;
        if (c.document) {
            const std::wstring path = folder.File(L"config.json");
            testsupport::WriteFileBytes(path, c.document);
            words = {L"apply", path};
        }
        const std::string before = NextSession();
        const ToolRun run = RunFbwfctl(words);
        INFO("stderr: " << run.err);
        CHECK(run.exitCode == 1);
        CHECK(Contains(Unwrapped(run.err), c.said));
        if (!c.document)
            CHECK(Contains(run.err, "-311052"));
        CHECK(NextSession() == before);
    }
}

TEST_CASE("UWF's list of its overlay is no basis for commit: commit asks UWF of a file the list leaves out")
{
    if (!UnderUwf()) {
        MESSAGE("skipped under FBWF: its list of cached files is whole");
        return;
    }
    SimulatedMachine machine;
    ProtectedWithCachedFile();
    // Smaller than a cluster: in the overlay, not in UWF's list of it.
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\small.txt", L"100"});
    REQUIRE(Succeeds({L"overlaydetail", L"--json"}).Json()["files"].size() == 1);
    // The file reaches UWF, which answers as planned: the tool says so
    // rather than claim there was nothing to commit.
    Succeeds({L"sim", L"fail", L"UWF_Volume.CommitFile", L"0x80041001"});
    const ToolRun refused = RunFbwfctl({L"commit", L"C:", L"\\Data\\small.txt"});
    CHECK(refused.exitCode == 1);
    CHECK(Contains(refused.err, "(0x80041001)"));
    const ToolRun committed = RunFbwfctl({L"commit", L"C:", L"\\Data\\small.txt", L"--json"});
    CHECK(committed.exitCode == 0);
    CHECK(committed.Json()["changed"] == true);
    // Restoring is never possible on UWF, listed or not.
    const ToolRun restore = RunFbwfctl({L"restore", L"C:", L"\\Data\\small.txt"});
    CHECK(restore.exitCode == 1);
    CHECK(Contains(restore.err, "-311052"));
}

TEST_CASE("the sim commands drive the stand-in of the filter in use, failures planned by its own names")
{
    SimulatedMachine machine;
    const bool uwf = UnderUwf();
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, uwf ? "UWFSIM_STATE" : "FBWFSIM_STATE"));

    const std::wstring own = uwf ? L"UWF_Filter.Enable" : L"FbwfEnableFilter";
    const std::wstring other = uwf ? L"FbwfEnableFilter" : L"UWF_Filter.Enable";
    const std::wstring code = uwf ? L"0x80070005" : L"5";
    CHECK(RunFbwfctl({L"sim", L"fail", other, code}).exitCode == 2);
    Succeeds({L"sim", L"fail", own, code});
    CHECK(RunFbwfctl({L"enable"}).exitCode == 1);
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["filterEnabled"] == false);
    Succeeds({L"enable"}); // the plan was for one call

    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["current"]["filterEnabled"] == true);
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\notes.txt", L"4096"});
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"] == 1);
    Succeeds({L"sim", L"reset"});
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["current"]["filterEnabled"] == false);
}
