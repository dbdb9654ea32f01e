// fbwfctl run by a fleet's tools: a monitoring agent running check, a
// configuration engine running the changing commands again and again, and
// lists of files made by scripts.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

using namespace fbwfctltest;

namespace {

// Writes what export prints now into a file in the scratch folder and returns its path. The file
// holds the next session's configuration as it is at this call, so later changes show up as drift
// or difference against it.
std::wstring SavedExport(const testsupport::ScratchDirectory& folder, const wchar_t* name)
{
    const std::wstring path = folder.File(name);
    testsupport::WriteFileBytes(path, Succeeds({L"export"}).out);
    return path;
}

// The filter on in both sessions, C: protected in both, a file of 10 MB in
// the cache of 64 MB.
void ProtectedMachine()
{
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    // UWF takes a new maximum size only while it is off in the current session, so this must come
    // before the simulated restart. Setting 64 MB on UWF gives both filters the same 64 MB cache,
    // so the percentages in the tests below come out the same on either.
    if (UnderUwf()) // FBWF's default threshold; UWF's default maximum size is 1024 MB
        Succeeds({L"setthreshold", L"64"});
    Succeeds({L"sim", L"restart"});
    // 10485760 bytes is 10 × 1048576, that is 10 MB, with one open handle.
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\a.txt", L"10485760", L"1"});
}

// check's status line as a monitoring agent reads it: the write filter
// checked, then the rest.
std::string Status(const char* rest)
{
    // A monitoring agent reads only the start of the line, so the tests compare it as a prefix
    // with rfind(..., 0) or look for it with Contains.
    return CheckedService() + " " + rest;
}

// What the changing commands can change: the next session's configuration
// and the cached files.
std::string Snapshot()
{
    // Joins the export text with the JSON dump of the cached files. Two snapshots compared as
    // strings then differ if either the next session's configuration or the cache changed.
    return Succeeds({L"export"}).out + Succeeds({L"overlaydetail", L"--json"}).Json()["files"].dump();
}

} // namespace

// The five cases walk through the sessions. Enabled without a restart, the filter is off in this
// session. A volume added after the restart waits for the next one. Only enable, addvolume and
// then a restart give OK, and a later disable makes the next session CRITICAL.
TEST_CASE("check is CRITICAL while the device is not protected, now or after the next restart")
{
    // One machine serves every case, so each case first resets it to fresh.
    SimulatedMachine machine;
    struct Case {
        std::vector<std::vector<std::wstring>> steps; // from a fresh machine
        DWORD exitCode;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{},
         2,
         {Status("CRITICAL - the write filter is off in this session; the write filter is disabled for the next")}},
        {{{L"enable"}, {L"addvolume", L"C:"}}, 2, {"off in this session; overlay cache"}},
        {{{L"enable"}, {L"sim", L"restart"}, {L"addvolume", L"C:"}}, 2, {"C: not protected until the next session"}},
        {{{L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}}, 0, {Status("OK - overlay cache")}},
        {{{L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}, {L"disable"}},
         2,
         {Status("CRITICAL - the write filter is disabled for the next session; overlay")}},
    };
    for (const Case& c : cases) {
        Succeeds({L"sim", L"reset"});
        for (const std::vector<std::wstring>& step : c.steps)
            Succeeds(step);
        const ToolRun text = RunFbwfctl({L"check"});
        INFO(text.out << text.err);
        CHECK(text.exitCode == c.exitCode);
        for (const std::string& part : c.said)
            CHECK(Contains(text.out, part));
        // Exactly one newline: check prints a single status line whatever it finds.
        CHECK(std::count(text.out.begin(), text.out.end(), '\n') == 1);
        const JsonValue json = RunFbwfctl({L"check", L"--json"}).Json();
        // The exit codes here are only 0 or 2, so the JSON level is OK or CRITICAL.
        CHECK(json["level"].get<std::string>() == (c.exitCode == 0 ? "OK" : "CRITICAL"));
        CHECK(json["problems"].empty() == (c.exitCode == 0));
        // No levels are given, so every problem found is CRITICAL.
        for (const JsonValue& problem : json["problems"])
            CHECK(problem["level"].get<std::string>() == "CRITICAL");
    }
}

// Bare numbers and numbers with % are percentages of the cache; MB and GB, in either case, are
// sizes. Percentage levels fill the warn and crit fields of the % data, and size levels fill them
// of the B data.
TEST_CASE("check takes the plugin convention's levels as percentages or sizes")
{
    SimulatedMachine machine;
    // Cache use is a little over the 10 MB file, so about 10/64 ≈ 16%. That is below 80% and above
    // 10%. It is also above 5 MB and above the lower-case 10mb, so that case is CRITICAL.
    ProtectedMachine(); // 10 MB and a little of 64 MB: about 16%
    struct Case {
        std::vector<std::wstring> levels;
        DWORD exitCode;
        std::string performance; // part of the performance data
    };
    // The fifth case traced: 20 MB is 20971520 bytes and 30 MB is 31457280 bytes. Use is below
    // both, so the exit code is 0. The 64 MB threshold prints as 67108864B. A warning above the
    // critical level, an unknown unit or a zero size gives UNKNOWN, exit code 3.
    const Case cases[] = {
        {{L"-w", L"80", L"-c", L"90"}, 0, "%;80;90;0;100 inuse="},
        {{L"-w", L"10%", L"-c", L"90%"}, 1, "%;10;90;0;100 inuse="},
        {{L"--warning", L"5MB", L"--critical", L"1GB"}, 1, "%;;;0;100 inuse=10"},
        {{L"--warning=80%", L"-c", L"10mb"}, 2, "%;80;;0;100 inuse="},
        {{L"-w", L"20MB", L"-c", L"30MB"}, 0, "B;20971520;31457280;0; threshold=67108864B"},
        {{L"-w", L"30MB", L"-c", L"20MB"}, 3, "the warning level (30 MB) must not be above the critical level (20 MB)"},
        {{L"-w", L"5XB"}, 3, Status("UNKNOWN - ")},
        {{L"-w", L"0MB"}, 3, Status("UNKNOWN - ")},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> words{L"check"};
        // The levels follow the command word, in the order the case lists them.
        words.insert(words.end(), c.levels.begin(), c.levels.end());
        const ToolRun run = RunFbwfctl(words);
        INFO(run.out << run.err);
        CHECK(run.exitCode == c.exitCode);
        CHECK(Contains(run.out, c.performance));
        CHECK(std::count(run.out.begin(), run.out.end(), '\n') == 1);
    }
    // watch takes the same levels and keeps its own exit codes.
    CHECK(RunFbwfctl({L"watch", L"--once", L"-w", L"5MB", L"-c", L"1GB"}).exitCode == 4);
}

TEST_CASE("check --expect reports drift from a baseline as WARNING, and a baseline volume unprotected as CRITICAL")
{
    SimulatedMachine machine;
    ProtectedMachine();
    // The exclusion is added and then restarted in, so the running session has it too and the
    // baseline taken next matches the machine exactly.
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    Succeeds({L"sim", L"restart"});
    const testsupport::ScratchDirectory folder;
    const std::wstring baseline = SavedExport(folder, L"baseline.json");
    const ToolRun same = RunFbwfctl({L"check", L"--expect", baseline});
    CHECK(same.exitCode == 0);
    CHECK(same.out.rfind(Status("OK - overlay cache"), 0) == 0);

    // UWF changes its maximum size only while it is off now: there the
    // exclusion alone drifts.
    const bool thresholdDrifts = !UnderUwf();
    // On FBWF the threshold also changes, from the baseline's 64 MB to 128 MB in the next session.
    // That makes two drifts; on UWF there is one.
    if (thresholdDrifts)
        Succeeds({L"setthreshold", L"128"});
    // Removing the exclusion touches only the next session, so it drifts from the baseline while
    // this session still has it.
    Succeeds({L"removeexclusion", L"C:", L"\\Logs"});
    const ToolRun drift = RunFbwfctl({L"check", L"--expect", baseline});
    INFO(drift.out);
    CHECK(drift.exitCode == 1);
    CHECK(Contains(drift.out, Status("WARNING - drift from ")));
    if (thresholdDrifts) {
        // The message names the baseline file, then the baseline's value, then the next session's
        // value.
        CHECK(Contains(drift.out, "baseline.json: cacheThresholdBytes 64 MB in "));
        CHECK(Contains(drift.out, ", 128 MB in the next session; exclusion \\Logs on C: only in "));
    } else {
        CHECK(Contains(drift.out, "baseline.json: exclusion \\Logs on C: only in "));
    }
    CHECK(std::count(drift.out.begin(), drift.out.end(), '\n') == 1);
    const JsonValue json = RunFbwfctl({L"check", L"--expect", baseline, L"--json"}).Json();
    CHECK(json["level"].get<std::string>() == "WARNING");
    CHECK(json["drift"].size() == (thresholdDrifts ? 2u : 1u));
    // The comparison is diff's: where diff finds no difference, check finds
    // no drift.
    CHECK(Succeeds({L"diff", baseline, L"--json"}).Json()["differences"] == json["drift"]);

    // A volume the baseline protects but the running session does not.
    Succeeds({L"addvolume", L"D:"});
    // After addvolume D:, this export protects D:, which the running session does not. check
    // reports that as CRITICAL, not as drift.
    const std::wstring withD = SavedExport(folder, L"with-d.json");
    const ToolRun unprotected = RunFbwfctl({L"check", L"--expect", withD});
    CHECK(unprotected.exitCode == 2);
    CHECK(
        Contains(unprotected.out, "D: not protected until the next session; D: not protected in this session, which "));

    // A baseline file that does not exist is UNKNOWN, exit code 3, not a drift.
    const ToolRun missing = RunFbwfctl({L"check", L"--expect", folder.File(L"none.json")});
    CHECK(missing.exitCode == 3);
    CHECK(missing.out.rfind(Status("UNKNOWN - "), 0) == 0);
}

TEST_CASE("check's failures are UNKNOWN in text and JSON alike, with the hint that other commands give")
{
    SimulatedMachine machine;
    ProtectedMachine();
    // Windows refuses the caller. On UWF plain check only queries, which
    // cannot be made to fail; --expect reads the exclusions by a method.
    const testsupport::ScratchDirectory folder;
    std::vector<std::wstring> check{L"check"};
    const std::vector<std::wstring> refuse =
        UnderUwf() ? std::vector<std::wstring>{L"sim", L"fail", L"UWF_Volume.GetExclusions", L"0x80041003"}
                   : std::vector<std::wstring>{L"sim", L"fail", L"FbwfIsFilterEnabled", L"5"};
    // The baseline is exported before any failure is planned, or the export itself could be
    // refused.
    if (UnderUwf())
        check = {L"check", L"--expect", SavedExport(folder, L"baseline.json")};
    std::vector<std::wstring> refuseTwice = refuse;
    // Two planned failures: one for the text run of check and one for its JSON run.
    refuseTwice.insert(refuseTwice.end(), {L"--times", L"2"});
    Succeeds(refuseTwice);
    const ToolRun text = RunFbwfctl(check);
    INFO(text.out << text.err);
    CHECK(text.exitCode == 3);
    CHECK(text.out.rfind(Status("UNKNOWN - "), 0) == 0);
    CHECK(std::count(text.out.begin(), text.out.end(), '\n') == 1);
    check.push_back(L"--json");
    const ToolRun json = RunFbwfctl(check);
    CHECK(json.exitCode == 3);
    CHECK(json.Json()["level"].get<std::string>() == "UNKNOWN");
    CHECK(Contains(text.out, "run fbwfctl as an administrator"));
    CHECK(Contains(json.Json()["error"]["hint"].get<std::string>(), "run fbwfctl as an administrator"));
    if (UnderUwf()) {
        CHECK(Contains(text.out, "Access denied"));
        // Plans one more failure so that displayconfig meets the same refusal. Its hint must match
        // check's word for word.
        Succeeds(refuse);
        const ToolRun other = RunFbwfctl({L"displayconfig", L"--json"});
        CHECK(other.exitCode == 1);
        CHECK(json.Json()["error"]["hint"] == other.Json()["error"]["hint"]);
    }
}

TEST_CASE("every changing command run twice changes the machine once, and says so both times")
{
    // The machine is never reset here: each case starts from what the cases before it left.
    SimulatedMachine machine;
    struct Case {
        std::vector<std::wstring> words;
        const char* already; // what the second run says
        // false: a setting or command UWF lacks, or commit: UWF keeps a
        // committed file in its overlay until the restart, and a second
        // commit writes it to the volume again.
        bool onUwf = true;
    };
    // UWF lists no cached file smaller than a cluster.
    const std::wstring size = UnderUwf() ? L"4096" : L"100";
    // In an order the write filter takes each first run in.
    const Case cases[] = {
        {{L"enable"}, "The write filter is already enabled for the next session."},
        {{L"setthreshold", L"128"}, "The overlay cache's size limit is already 128 MB in the next session."},
        {{L"setcompression", L"1"}, "Compression of the overlay cache is already on in the next session.", false},
        {{L"setpreallocation", L"1"}, "Pre-allocation of the overlay cache is already on in the next session.", false},
        {{L"addvolume", L"C:"}, "C: is already protected in the next session."},
        {{L"addvolume", L"D:"}, "D: is already protected in the next session."},
        {{L"addexclusion", L"C:", L"\\Logs"}, "\\Logs on C: is already excluded from filtering in the next session."},
        {{L"sim", L"restart"}, nullptr},
        {{L"sim", L"cache", L"C:", L"\\Data\\a.txt", size, L"1"}, nullptr},
        {{L"sim", L"cache", L"C:", L"\\Data\\b.txt", size, L"1"}, nullptr},
        {{L"commit", L"C:", L"\\Data\\a.txt"},
         "\\Data\\a.txt on C: has no changes in the overlay cache to commit.",
         false},
        {{L"restore", L"C:", L"\\DATA\\B.TXT"},
         "\\DATA\\B.TXT on C: has no changes in the overlay cache to discard.",
         false},
        {{L"removeexclusion", L"C:", L"\\logs"}, "\\logs on C: is already filtered in the next session."},
        {{L"removevolume", L"D:"}, "D: is already unprotected in the next session."},
        {{L"removevolume", L"C:", L"1"},
         "C: is already unprotected in the next session (exclusions the write filter keeps unlisted for it, if "
         "any, stay)."},
        {{L"setcompression", L"0"}, "Compression of the overlay cache is already off in the next session.", false},
        {{L"disable"}, "The write filter is already disabled for the next session."},
    };
    // Each case runs three times. The first JSON run must change the snapshot and say changed. The
    // second JSON run must say not changed with the same change description. The text run must
    // print the already message and leave the snapshot as it was.
    for (const Case& c : cases) {
        if (UnderUwf() && !c.onUwf)
            continue; // FilterKindTest has UWF refuse the settings and restore
        // Cases without an already message are setup, such as the restart and the cached files.
        // They run once so that later cases find something to commit or restore.
        if (!c.already) {
            Succeeds(c.words);
            continue;
        }
        CAPTURE(Utf8(c.words[0]));
        std::vector<std::wstring> json = c.words;
        json.push_back(L"--json");
        const std::string before = Snapshot();
        const JsonValue first = Succeeds(json).Json();
        CHECK(first["changed"].get<bool>());
        const std::string between = Snapshot();
        CHECK(between != before);
        const JsonValue second = Succeeds(json).Json();
        CHECK_FALSE(second["changed"].get<bool>());
        CHECK(second["change"] == first["change"]);
        const ToolRun third = Succeeds(c.words);
        // Both sides are unwrapped, so line wrapping in the output cannot make the comparison
        // fail.
        CHECK(Unwrapped(third.out) == Unwrapped(std::string(c.already) + "\n"));
        CHECK(Snapshot() == between);
    }
}

TEST_CASE("diff --exit-code exits 1 when the document and the session differ")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    const testsupport::ScratchDirectory folder;
    const std::wstring document = SavedExport(folder, L"device.json");
    // Right after the export the document matches the session, so --exit-code gives 0.
    CHECK(RunFbwfctl({L"diff", document, L"--exit-code"}).exitCode == 0);
    Succeeds({L"addvolume", L"C:"});
    for (const bool json : {false, true}) {
        std::vector<std::wstring> words{L"diff", document};
        if (json)
            words.push_back(L"--json");
        // Without --exit-code a difference still exits 0, in text and in JSON.
        CHECK(RunFbwfctl(words).exitCode == 0);
        words.push_back(L"--exit-code");
        const ToolRun differs = RunFbwfctl(words);
        CHECK(differs.exitCode == 1);
        // Exit code 1 here reports a difference, not an error, so nothing goes to stderr.
        CHECK(differs.err.empty());
        if (json)
            CHECK_FALSE(differs.Json()["identical"].get<bool>());
    }
}

TEST_CASE("a list as jq's @tsv writes it, with comments: a dry run changes nothing, a second run has nothing to do")
{
    SimulatedMachine machine;
    ProtectedMachine();
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\b.txt", L"10", L"1"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\c.txt", L"10", L"1"});
    if (UnderUwf())
        CHECK(RunFbwfctl({L"sim", L"readonly", L"C:", L"\\Data\\c.txt"}).exitCode == 2);
    FBWF_ONLY("the list here is restore's, and UWF cannot restore a single file");
    // c.txt is read-only, so restoring it is refused while a.txt and b.txt are restored.
    Succeeds({L"sim", L"readonly", L"C:", L"\\Data\\c.txt"});
    const testsupport::ScratchDirectory folder;
    // The list has five lines: a comment, a.txt with doubled backslashes, a line of spaces, b.txt
    // with single backslashes and CRLF, and c.txt. Only the three file lines count as files.
    const std::wstring list = folder.File(L"list.tsv");
    // jq -r '... | @tsv' doubles backslashes; a hand-written line has one.
    testsupport::WriteFileBytes(list, "# files to discard\n"
                                      "C:\t\\\\Data\\\\a.txt\n"
                                      "   \n"
                                      "C:\t\\Data\\b.txt\r\n"
                                      "C:\t\\\\Data\\\\c.txt\n");
    const std::string before = Snapshot();
    const ToolRun dry = RunFbwfctl({L"restore", L"--from", list, L"--dry-run"});
    INFO(dry.out << dry.err);
    CHECK(dry.exitCode == 0);
    CHECK(Contains(dry.out, "would be restored: \\Data\\a.txt on C:"));
    CHECK(Contains(dry.out, "A dry run: nothing is changed. Of the 3 files of"));
    // A dry run reports what would happen and leaves the machine as it was.
    CHECK(Snapshot() == before);

    const JsonValue first = RunFbwfctl({L"restore", L"--from", list, L"--json"}).Json();
    CHECK(first["changed"].get<bool>());
    CHECK(first["changedCount"].get<int>() == 2);
    // 2 changed plus 1 refused gives the 3 files of the list.
    CHECK(first["refusedCount"].get<int>() == 1); // c.txt is read-only
    CHECK(first["files"][0]["line"].get<int>() == 2);
    CHECK(first["files"][0]["path"].get<std::string>() == "\\Data\\a.txt");

    Succeeds({L"sim", L"readonly", L"C:", L"\\Data\\c.txt", L"0"});
    // With c.txt writable again, the second run restores only c.txt; a.txt and b.txt were restored
    // by the first run.
    const ToolRun second = RunFbwfctl({L"restore", L"--from", list});
    CHECK(second.exitCode == 0);
    CHECK(Contains(second.out, "already done: \\Data\\a.txt on C: has no changes in the overlay cache"));
    CHECK(Contains(second.out, "Restored 1 of the 3 files of"));
    CHECK(Contains(second.out, "; 2 had no changes in the overlay cache."));
    const JsonValue third = RunFbwfctl({L"restore", L"--from", list, L"--json"}).Json();
    CHECK(third["ok"].get<bool>());
    CHECK_FALSE(third["changed"].get<bool>());
    // The third run finds nothing left to do for all 3 files, and the cache ends empty.
    CHECK(third["alreadyCount"].get<int>() == 3);
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["files"].empty());

    struct Bad {
        const char* line;
        const char* said;
    };
    // A backslash followed by q, or a single backslash at the end of a path, is not one of the
    // escapes, so the line is rejected.
    const Bad bad[] = {
        {"C:\t\\\\Data\\\\x\\q.txt\n",
         "line 1: \"\\\\Data\\\\x\\q.txt\" holds a backslash that is not one of the escapes"},
        {"C:\t\\\\Data\\\\x\\\n", "holds a backslash that is not one of the escapes"},
    };
    for (const Bad& b : bad) {
        testsupport::WriteFileBytes(list, b.line);
        // commit --from reads the same list format, and a bad line makes it exit with code 2.
        const ToolRun refused = RunFbwfctl({L"commit", L"--from", list});
        CHECK(refused.exitCode == 2);
        CHECK(Contains(Unwrapped(refused.err), b.said));
    }
    const std::string help = Unwrapped(Succeeds({L"help", L"commit"}).out);
    CHECK(Contains(help, "fbwfctl commit --from FILE"));
    CHECK(Contains(help, "jq's @tsv"));
    CHECK(
        Contains(Unwrapped(Succeeds({L"help", L"restore"}).out), "Blank lines and lines starting with # are skipped"));
}
