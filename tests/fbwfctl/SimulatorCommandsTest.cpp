// The simulator's own commands as the tool shows them: the volume-name form
// (sim names sets it, sim state shows it, the listing follows it), and a
// program's write that the filter refuses or lets through to the volume.
#include <doctest/doctest.h>

#include <map>
#include <regex>
#include <string>

#include "fbwfctl/ToolRunner.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;

namespace {

// A control that UWF's stand-in lacks: on UWF a usage error that says so and
// changes nothing.
void RefusedUnderUwf(const std::vector<std::wstring>& words)
{
    // On FBWF the control exists, so this checks nothing; each caller then passes FBWF_ONLY and
    // runs the same words again, expecting them to succeed.
    if (!UnderUwf())
        return;
    // Both listings are taken as JSON and joined into one string, so the comparison after the
    // refusal catches a change to either the configuration or the overlay.
    const std::string before =
        Succeeds({L"displayconfig", L"--json"}).out + Succeeds({L"overlaydetail", L"--json"}).out;
    const ToolRun run = RunFbwfctl(words);
    INFO(run.err);
    // Exit code 2 is the usage-error code, as with the sim fail refusals; a command that is well
    // formed but fails gets 1 instead.
    CHECK(run.exitCode == 2);
    CHECK(Contains(fbwfctltest::Unwrapped(run.err),
                   "the simulated Unified Write Filter has none, so nothing was changed"));
    // Both listings are taken again and must match the snapshot exactly, which shows the refused
    // command left the configuration and the overlay as they were.
    CHECK(Succeeds({L"displayconfig", L"--json"}).out + Succeeds({L"overlaydetail", L"--json"}).out == before);
}

} // namespace

TEST_CASE("sim names: a form other than device or letter is a usage error that changes nothing")
{
    SimulatedMachine machine;
    RefusedUnderUwf({L"sim", L"names", L"letter"});
    // From here on the steps are for FBWF's simulator only; under UWF, the refusal above is the
    // whole test.
    FBWF_ONLY("UWF's stand-in names volumes one way only, as WMI does");
    // The form is set to letter first, so the last check shows that none of the refused forms
    // below changed it.
    Succeeds({L"sim", L"names", L"letter"});
    // Each word is refused: "devices" is close but not exact, "C:" names a volume rather than a
    // form, and the empty word names nothing. Case alone does not matter, since "LETTER" is
    // accepted further down.
    for (const wchar_t* form : {L"devices", L"C:", L""}) {
        CAPTURE(fbwfctltest::Utf8(form));
        const ToolRun run = RunFbwfctl({L"sim", L"names", form});
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, "device or letter"));
    }
    // Leaving out the form is a usage error too.
    CHECK(RunFbwfctl({L"sim", L"names"}).exitCode == 2);
    CHECK(Succeeds({L"sim", L"state", L"--json"}).Json()["volumeNames"].get<std::string>() == "letter");
}

TEST_CASE("sim names switches the form the machine lists its volumes in, and sim state shows it")
{
    SimulatedMachine machine;
    // QueryDosDeviceW gives C:'s device name, which the device form reports as the filter's own
    // name for the volume.
    wchar_t device[MAX_PATH];
    REQUIRE(QueryDosDeviceW(L"C:", device, MAX_PATH) > 0);
    Succeeds({L"enable"});
    // The volume is given in lower case; the listing still shows it as "C:".
    Succeeds({L"addvolume", L"c:"});

    RefusedUnderUwf({L"sim", L"names", L"device"});
    FBWF_ONLY("UWF's stand-in names volumes one way only, as WMI does");
    Succeeds({L"sim", L"names", L"device"});
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, "It names volumes by device name"));
    CHECK(Succeeds({L"sim", L"state", L"--json"}).Json()["volumeNames"].get<std::string>() == "device");
    // The tool shows the drive letter, and the write filter's own name too.
    const JsonValue listed = Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0];
    // Even under the device form, the tool shows the drive letter in "volume"; only "filterName"
    // follows the simulator's form.
    CHECK(listed["volume"].get<std::string>() == "C:");
    CHECK(listed["filterName"].get<std::string>() == fbwfctltest::Utf8(device));

    const ToolRun letters = Succeeds({L"sim", L"names", L"LETTER"});
    CHECK(Contains(letters.out, "drive letter"));
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, "It names volumes by drive letter"));
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0]["filterName"].get<std::string>() ==
          "C:");
}

TEST_CASE("sim cache: a write past the cache's threshold is refused and caches nothing")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    // A threshold of 16 is 16 MB, as UWF's message below says. A write of 16777216 bytes (16 ×
    // 1024 × 1024) on top of the 4096 already cached goes past it.
    Succeeds({L"setthreshold", L"16"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\small.txt", L"4096"});

    const ToolRun refused = RunFbwfctl({L"sim", L"cache", L"C:", L"\\big.bin", L"16777216"});
    INFO(refused.err);
    if (UnderUwf()) { // its stand-in does not fill up, so the tool refuses the write
        CHECK(refused.exitCode == 2);
        CHECK(Contains(fbwfctltest::Unwrapped(refused.err),
                       "the simulated Unified Write Filter does not simulate an overlay that fills up, and "
                       "16,777,216 bytes more would take its use past the maximum size of 16 MB; nothing was cached."));
    } else {
        CHECK(refused.exitCode == 1);
        CHECK(Contains(refused.err, "error 112 from the simulator"));
        CHECK(Contains(refused.err, "past its threshold"));
        CHECK(Contains(refused.err, "nothing is cached"));
    }
    const JsonValue overlay = Succeeds({L"overlaydetail", L"--json"}).Json();
    // A count of one, and that file being \small.txt, shows the refused write left nothing in the
    // overlay.
    REQUIRE(overlay["fileCount"].get<std::int64_t>() == 1);
    CHECK(overlay["files"][0]["path"].get<std::string>() == "\\small.txt");
}

TEST_CASE("sim cache: a file below an exclusion is written through, not cached, and the tool says so")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Temp"});
    Succeeds({L"sim", L"restart"});

    // The volume and the path are typed in other cases than the exclusion (C:, \Temp), so the
    // exclusion matches without regard to case. The message repeats the volume as it was typed.
    const ToolRun through = Succeeds({L"sim", L"cache", L"c:", L"\\TEMP\\x.tmp", L"10"});
    CHECK(Contains(through.out, "Written through to c:, not cached"));
    CHECK_FALSE(Contains(through.out, "Cached"));
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 0);

    // UWF lists no file smaller than a cluster.
    CHECK(Contains(Succeeds({L"sim", L"cache", L"C:", L"\\Tempo.txt", UnderUwf() ? L"4096" : L"10"}).out,
                   "Cached \\Tempo.txt"));
    // \Tempo.txt starts with the same letters as \Temp but is not inside that folder, so it is
    // cached. The exclusion covers the folder's contents, not every path that begins with its
    // name.
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 1);
}

TEST_CASE("sim readonlyvolume: a commit to a read-only volume fails until it is writable again")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\a.txt", L"100"});

    RefusedUnderUwf({L"sim", L"readonlyvolume", L"C:"});
    FBWF_ONLY("UWF's stand-in has no read-only media");
    // The words are well formed here but name no volume, so this is a failure (1), not a usage
    // error (2).
    const ToolRun unknown = RunFbwfctl({L"sim", L"readonlyvolume", L"Q:"});
    CHECK(unknown.exitCode == 1);
    CHECK(Contains(unknown.err, "no volume of this computer has that name"));
    // The optional last word is checked: 0 makes the volume writable again, as below, while 2 is
    // refused as a usage error.
    CHECK(RunFbwfctl({L"sim", L"readonlyvolume", L"C:", L"2"}).exitCode == 2);

    CHECK(Contains(Succeeds({L"sim", L"readonlyvolume", L"c:"}).out, "read-only now"));
    // The commit fails while the media are read-only, and the file stays cached, as the count of
    // one shows.
    CHECK(RunFbwfctl({L"commit", L"C:", L"\\a.txt"}).exitCode == 1);
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 1);
    CHECK(Contains(Succeeds({L"sim", L"readonlyvolume", L"C:", L"0"}).out, "writable now"));
    Succeeds({L"commit", L"C:", L"\\a.txt"});
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 0);
}

TEST_CASE("sim readonly and sim readonlyvolume show in sim state, and a read-only file in overlaydetail")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\a.txt", L"100"});
    Succeeds({L"sim", L"cache", L"C:", L"\\b.txt", L"100"});

    const JsonValue unmarked = Succeeds({L"sim", L"state", L"--json"}).Json();
    CHECK(unmarked["readOnlyFiles"].empty());
    CHECK(unmarked["readOnlyVolumes"].empty());
    RefusedUnderUwf({L"sim", L"readonly", L"c:", L"\\B.TXT"});
    RefusedUnderUwf({L"sim", L"readonlyvolume", L"e:"});
    FBWF_ONLY("UWF's stand-in has no read-only files or media");
    CHECK(Contains(Succeeds({L"sim", L"state"}).out, "No cached file is marked read-only."));

    // The file is marked with another case than it was cached in. sim state then shows the cached
    // path, \b.txt, and the volume in upper case.
    Succeeds({L"sim", L"readonly", L"c:", L"\\B.TXT"});
    Succeeds({L"sim", L"readonlyvolume", L"e:"});
    const JsonValue state = Succeeds({L"sim", L"state", L"--json"}).Json();
    REQUIRE(state["readOnlyFiles"].size() == 1);
    CHECK(state["readOnlyFiles"][0]["volume"].get<std::string>() == "C:");
    CHECK(state["readOnlyFiles"][0]["path"].get<std::string>() == "\\b.txt");
    REQUIRE(state["readOnlyVolumes"].size() == 1);
    CHECK(state["readOnlyVolumes"][0]["volume"].get<std::string>() == "E:");
    const std::string text = Succeeds({L"sim", L"state"}).out;
    CHECK(Contains(text, "Cached files marked read-only, which restore refuses:\n  C: \\b.txt\n"));
    CHECK(Contains(text, "Volumes whose media are read-only, to which a commit fails:\n  E:\n"));

    const JsonValue files = Succeeds({L"overlaydetail", L"--json"}).Json()["files"];
    REQUIRE(files.size() == 2);
    // These checks expect \a.txt to be listed before \b.txt.
    CHECK_FALSE(files[0]["readOnly"].get<bool>());
    CHECK(files[1]["readOnly"].get<bool>());
    const std::string table = Succeeds({L"overlaydetail"}).out;
    CHECK(Contains(table, "Read-only"));
    // A row from its path on: the size, the handles, then the mark.
    const auto rowFrom = [&](const std::string& path) {
        const std::size_t at = table.find(path);
        return at == std::string::npos ? std::string() : table.substr(at, table.find('\n', at) - at);
    };
    CHECK(Contains(rowFrom("\\b.txt"), "yes"));
    CHECK_FALSE(Contains(rowFrom("\\a.txt"), "yes"));

    // A trailing 0 takes the mark off again, as readonlyvolume's 0 does.
    Succeeds({L"sim", L"readonly", L"C:", L"\\b.txt", L"0"});
    CHECK_FALSE(Succeeds({L"overlaydetail", L"--json"}).Json()["files"][1]["readOnly"].get<bool>());
}

TEST_CASE("sim cache --new-file and --new-folder: commit refuses both, overlaydetail shows files and folders apart")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\changed.txt", L"100"});
    RefusedUnderUwf({L"sim", L"cache", L"C:", L"\\new.txt", L"200", L"--new-file"});
    RefusedUnderUwf({L"sim", L"cache", L"C:", L"\\Drafts", L"0", L"--new-folder"});
    FBWF_ONLY("UWF's stand-in writes changed files only; its overlay list holds no folders");
    CHECK(Contains(Succeeds({L"sim", L"cache", L"C:", L"\\new.txt", L"200", L"--new-file"}).out,
                   "Cached the new file \\new.txt"));
    CHECK(Contains(Succeeds({L"sim", L"cache", L"C:", L"\\Drafts", L"0", L"--new-folder"}).out,
                   "Cached the new folder \\Drafts"));
    // A cached entry cannot be both a new file and a new folder, so giving both flags is a usage
    // error.
    CHECK(RunFbwfctl({L"sim", L"cache", L"C:", L"\\x", L"1", L"--new-file", L"--new-folder"}).exitCode == 2);

    // Neither was on the volume underneath: the write filter answers 1.
    for (const wchar_t* path : {L"\\new.txt", L"\\Drafts"}) {
        // A failed commit still writes JSON, with the status in the error object, so the output
        // can be parsed.
        const JsonValue refused = RunFbwfctl({L"commit", L"C:", path, L"--json"}).Json();
        CHECK(refused["error"]["status"].get<std::int64_t>() == -311043); // KX_FBWF_UNCOMMITABLE_FILE
        CHECK(refused["error"]["statusName"].get<std::string>() == "KX_FBWF_UNCOMMITABLE_FILE");
    }

    const JsonValue overlay = Succeeds({L"overlaydetail", L"--json"}).Json();
    // fileCount counts \changed.txt and \new.txt. \Drafts is counted only in folderCount, though
    // it also appears in the files array, with kind "folder".
    CHECK(overlay["fileCount"].get<std::int64_t>() == 2);
    CHECK(overlay["folderCount"].get<std::int64_t>() == 1);
    std::map<std::string, std::string> kinds;
    for (const JsonValue& entry : overlay["files"])
        kinds[entry["path"].get<std::string>()] = entry["kind"].get<std::string>();
    CHECK(kinds ==
          std::map<std::string, std::string>{{"\\Drafts", "folder"}, {"\\changed.txt", "file"}, {"\\new.txt", "file"}});
    const std::string text = Succeeds({L"overlaydetail"}).out;
    // 300 bytes is 100 for \changed.txt, plus 200 for \new.txt, plus 0 for the folder.
    CHECK(Contains(text, "2 files, 1 folder, 300 bytes in all."));
    CHECK(std::regex_search(text, std::regex("\\\\Drafts +folder ")));
}
