// The tool's commands run inside the test process, where the stand-ins'
// controls can watch the host runtime's handles and script the write filter.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>

#include "FbwfSimControl.h"
#include "VaraControl.h"
#include "fbwfctl/InProcessRun.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/Dispatcher.h"

namespace {

using Result = fbwfctltest::InProcessRun;

// Standard error goes to a plain string sink that does not report itself as a console, so no
// progress line is written.
Result Run(const std::vector<std::wstring>& words)
{
    return fbwfctltest::RunInProcess(words);
}

// ConsoleSink reports IsConsole as true, so the commands write their progress line to standard
// error as they would at a terminal.
Result RunAtConsole(const std::vector<std::wstring>& words)
{
    return fbwfctltest::RunInProcess<fbwfctltest::ConsoleSink>(words);
}

} // namespace

// The scripted status 2 is not one kx_fbwf_enable describes, so the tool has only the export's
// status to show: -311042, named KX_FBWF_FILE_NOT_FOUND, with a null description in JSON.
TEST_CASE("a failure the export did not expect is shown with its status alone")
{
    fbwfctltest::SimulatedMachine machine;
    FbwfSim_ClearScripts();
    // 2 from FbwfEnableFilter is not in kx_fbwf_enable's catch list: the
    // export returns the status and leaves the error handle as it was.
    FbwfSim_ScriptResult("FbwfEnableFilter", 2);
    const Result text = Run({L"enable"});
    const Result json = Run({L"enable", L"--json"});
    // Scripts stay in effect across runs until cleared, so each case clears them once it is done
    // with them.
    FbwfSim_ClearScripts();

    CHECK(text.exitCode == 1);
    CHECK(text.err == L"error -311042: kx_fbwf_enable failed unexpectedly and gave no description.\n");
    CHECK(json.exitCode == 1);
    const JsonValue error = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["error"];
    CHECK(error["status"].get<std::int64_t>() == -311042);
    CHECK(error["statusName"].get<std::string>() == "KX_FBWF_FILE_NOT_FOUND");
    CHECK(error["description"].is_null());
}

// The scripted records reach overlaydetail through the batched reader; each file's size is its own
// index, so a row lost or read twice at a batch edge shows up as a size out of place.
TEST_CASE("a listing longer than one batch of rows loses and repeats no row")
{
    fbwfctltest::SimulatedMachine machine;
    for (const auto& words :
         std::vector<std::vector<std::wstring>>{{L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}})
        REQUIRE(Run(words).exitCode == 0);
    // Rows go out in batches of 1000; 2001 files cross two boundaries. The
    // records are scripted: the machine's state file would make it slow.
    // They are asked for under the write filter's own name of C:.
    const Result config = Run({L"displayconfig", L"--json"});
    REQUIRE(config.exitCode == 0);
    // The volume is scripted under the name the write filter reports for it in the current
    // session, as displayconfig lists it.
    const std::string filterName =
        fbwfctltest::ParseJson(fbwfctltest::Utf8(config.out))["current"]["volumes"][0]["filterName"].get<std::string>();
    // value() assumes the filter name is valid UTF-8; it throws otherwise.
    const std::wstring volume = fbwfctl::FromUtf8(filterName.data(), filterName.size()).value();
    // Batches of 1000 rows end at rows 1000 and 2000, so 2001 files cross both boundaries and
    // leave one row for a third batch.
    constexpr int kFiles = 2001;
    FbwfSim_ClearScripts();
    for (int i = 0; i < kFiles; ++i) {
        wchar_t name[16];
        // The names run from \f00000.txt to \f02000.txt, 11 characters each, which with the
        // terminator fit the 16-character buffer.
        swprintf(name, 16, L"\\f%05d.txt", i);
        const std::uint32_t nameBytes = static_cast<std::uint32_t>(wcslen(name) * sizeof(wchar_t));
        std::vector<std::uint8_t> record(12 + nameBytes);
        // Each record is a 12-byte header of three uint32 values followed by the name without a
        // terminator; the first value, i, comes back as the file's sizeBytes, and the third is the
        // name's length in bytes.
        const std::uint32_t header[3] = {static_cast<std::uint32_t>(i), 0, nameBytes};
        std::memcpy(record.data(), header, 12);
        std::memcpy(record.data() + 12, name, nameBytes);
        const std::uint32_t size = static_cast<std::uint32_t>(record.size());
        FbwfSim_ScriptCacheRecord(volume.c_str(), record.data(), size, size);
    }

    const Result json = Run({L"overlaydetail", L"--json"});
    REQUIRE(json.exitCode == 0);
    const JsonValue files = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["files"];
    REQUIRE(files.size() == kFiles);
    // Since file i has size i, comparing each position with its size detects both reordering and a
    // shifted run of rows.
    for (int i = 0; i < kFiles; ++i)
        if (files[static_cast<std::size_t>(i)]["sizeBytes"].get<std::int64_t>() != i)
            FAIL("file " << i << " out of place");

    const Result text = Run({L"overlaydetail"});
    REQUIRE(text.exitCode == 0);
    std::size_t rows = 0;
    // Each row begins a new line with "C:" and two spaces, so counting that prefix counts the rows
    // in the text table.
    for (std::size_t at = text.out.find(L"\nC:  "); at != std::wstring::npos; at = text.out.find(L"\nC:  ", at + 1))
        ++rows;
    CHECK(rows == kFiles);
    // \f01000.txt is the first file of the second batch, so finding it shows the first batch
    // boundary was crossed without a loss.
    CHECK(text.out.find(L"\\f01000.txt") != std::wstring::npos);
    // The total is printed with a thousands separator.
    CHECK(text.out.find(L"2,001 files") != std::wstring::npos);
    FbwfSim_ClearScripts();
}

// After removevolume, C: stays protected in the current session but is not protected in the next
// one; the scripted exclusion list must still show under the volume the next session leaves
// unprotected.
TEST_CASE("displayconfig shows the exclusions the write filter lists for a volume it does not protect")
{
    fbwfctltest::SimulatedMachine machine;
    for (const auto& words : std::vector<std::vector<std::wstring>>{
             {L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}, {L"removevolume", L"C:"}})
        REQUIRE(Run(words).exitCode == 0);
    // A write filter that lists kept exclusions whatever the volume.
    FbwfSim_ClearScripts();
    // The literal ends in an explicit NUL plus the implicit one, so it is "\Logs" followed by two
    // NULs, 7 wide characters, and sizeof gives its size in bytes.
    const wchar_t list[] = L"\\Logs\0";
    FbwfSim_ScriptList("FbwfGetExclusionList", list, sizeof list, sizeof list);
    const Result json = Run({L"displayconfig", L"--json"});
    const Result text = Run({L"displayconfig"});
    FbwfSim_ClearScripts();

    REQUIRE(json.exitCode == 0);
    const JsonValue next = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["next"];
    // No volume is protected in the next session, so the exclusion can only appear under
    // unprotectedVolumes.
    CHECK(next["volumes"].size() == 0);
    bool listed = false;
    for (const JsonValue& volume : next["unprotectedVolumes"])
        if (volume["volume"].get<std::string>() == "C:") {
            listed = true;
            REQUIRE(volume["exclusions"].size() == 1);
            CHECK(volume["exclusions"][0].get<std::string>() == "\\Logs");
        }
    CHECK(listed);
    // C: protected now, not next; its exclusion kept in both.
    CHECK(text.out.find(L"C:                  protected        -\n") != std::wstring::npos);
    CHECK(text.out.find(L"  \\Logs             excluded         excluded\n") != std::wstring::npos);
}

TEST_CASE("at a console the listing runs beside a count of seconds, which it erases, failures included")
{
    fbwfctltest::SimulatedMachine machine;
    for (const auto& words : std::vector<std::vector<std::wstring>>{
             {L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}, {L"sim", L"cache", L"C:", L"\\a.txt", L"10"}})
        REQUIRE(Run(words).exitCode == 0);
    // The handle count is taken after setup, so the check at the end covers only the two console
    // runs.
    const std::int32_t live = VaraTest_LiveHandles();

    const Result listed = RunAtConsole({L"overlaydetail"});
    CHECK(listed.exitCode == 0);
    CHECK(listed.out.find(L"\\a.txt") != std::wstring::npos);
    // rfind with position 0 matches only at the start: standard error must begin with a carriage
    // return and the progress text at 0 seconds.
    CHECK(listed.err.rfind(L"\rReading the overlay cache... 0 s", 0) == 0);
    // A trailing carriage return leaves the cursor at the start of the line once the progress text
    // is erased.
    CHECK(listed.err.back() == L'\r'); // the line is blank again

    FbwfSim_ClearScripts();
    // A status scripted for the cache-usage call makes the listing fail partway, so the progress
    // line must also be erased on the failure path and every handle must be freed.
    FbwfSim_ScriptResult("FbwfGetMemoryUsage", 1359);
    const Result failed = RunAtConsole({L"overlaydetail"});
    FbwfSim_ClearScripts();
    CHECK(failed.exitCode == 1);
    CHECK(failed.err.find(L"error -311051: FBWF returned an unknown error.(1359)\n") != std::wstring::npos);
    CHECK(VaraTest_LiveHandles() == live);
}

TEST_CASE("log shows the library's event log newest first, and only reads it")
{
    fbwfctltest::SimulatedMachine machine;
    const testsupport::ScratchDirectory scratch;
    // These scoped registry values point the library's application-data folder at the scratch
    // folder and set the two logging values, so the log is written where the test can read it.
    const testsupport::ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    const testsupport::ScopedRegistryValue mode(L"Common\\ORKA Shared", L"ShowReleaseAsserts", 2);
    const testsupport::ScopedRegistryValue size(L"Common\\ORKA Shared", L"ReleaseAssertLogFileSize", 2);
    const std::wstring log = scratch.Path() + L"\\ORKA\\Error Logs\\fbwfctl_tests.html";

    // Nothing logged yet: no rows, where the log will be.
    const Result missing = Run({L"log", L"fbwfctl_tests.exe"});
    CHECK(missing.exitCode == 0);
    // find(...) == 0 means the output starts with the message, which names where the log will be
    // written.
    CHECK(missing.out.find(L"No rows yet: there is no event log at " + log) == 0);

    // Three unexpected failures in a log of two rows: the ring wraps.
    // Each failure between runs that switch the filter, so that every
    // command has something to change and reaches the write filter.
    FbwfSim_ClearScripts();
    // Each pass makes one scripted failure, which is logged, then runs the same command again
    // unscripted so it succeeds; that flips the filter, so the next pass's command has a change to
    // make and reaches the write filter.
    for (const wchar_t* words : {L"enable", L"disable", L"enable"}) {
        const bool enable = words == std::wstring(L"enable");
        FbwfSim_ScriptResult(enable ? "FbwfEnableFilter" : "FbwfDisableFilter", 2);
        REQUIRE(Run({words}).exitCode == 1);
        FbwfSim_ClearScripts();
        REQUIRE(Run({words}).exitCode == 0);
    }
    FbwfSim_ClearScripts();
    // The raw bytes are kept so the final check can prove that the log commands only read the
    // file.
    const std::string before = testsupport::ReadFileBytes(log);

    const Result json = Run({L"log", L"fbwfctl_tests.exe", L"--json"});
    REQUIRE(json.exitCode == 0);
    const JsonValue rows = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["rows"];
    // Three failures were logged but two rows remain, the oldest dropped, and the rows are listed
    // newest first.
    REQUIRE(rows.size() == 2);
    CHECK(rows[0]["line"] == 301); // the enable export, newest
    CHECK(rows[1]["line"] == 316); // the disable export
    CHECK(rows[0]["priority"] == 1000);
    CHECK(rows[0]["module"].get<std::string>() == "kx\\strata\\fbwf\\exportablesFbwfApi");
    CHECK(fbwfctltest::Contains(rows[0]["description"].get<std::string>(), "not cached by FBWF"));
    const std::string time = rows[0]["time"].get<std::string>();
    // The time is a fixed-width ISO 8601 UTC string of 24 characters ending in Z, so comparing the
    // strings orders them in time.
    CHECK(time.size() == 24);
    CHECK(time.back() == 'Z');
    CHECK(rows[0]["time"].get<std::string>() >= rows[1]["time"].get<std::string>());

    // The log can be named by its path as well as by program, and --count 1 keeps only the newest
    // row.
    const Result table = Run({L"log", log, L"--count", L"1"});
    REQUIRE(table.exitCode == 0);
    CHECK(table.out.find(L"301") != std::wstring::npos);
    CHECK(table.out.find(L"316") == std::wstring::npos);
    CHECK(table.out.find(L"Description") != std::wstring::npos);

    // --since accepts a bare date or a date and time in UTC: a future date leaves no rows and a
    // past one keeps both, while a word like "yesterday" is a usage error.
    const Result later = Run({L"log", log, L"--since", L"2999-01-01", L"--json"});
    CHECK(fbwfctltest::ParseJson(fbwfctltest::Utf8(later.out))["rows"].size() == 0);
    const Result earlier = Run({L"log", log, L"--since", L"2000-01-01T00:00Z", L"--json"});
    CHECK(fbwfctltest::ParseJson(fbwfctltest::Utf8(earlier.out))["rows"].size() == 2);
    CHECK(Run({L"log", log, L"--since", L"yesterday"}).exitCode == 2);

    CHECK(testsupport::ReadFileBytes(log) == before);
}

TEST_CASE("a damaged event log is a clear message")
{
    const testsupport::ScratchDirectory scratch;
    struct Case {
        std::string bytes;
        const wchar_t* message;
    };
    // Three counter lines of 18 bytes each, 54 bytes; a log of two rows must total 2013 bytes, so
    // padding with 2013 - 54 spaces gives the right size.
    const std::string counters = "<!--0         -->\n<!--2         -->\n<!--2         -->\n";
    // The second case is 654 bytes and fails the size check; the third is the right size with zero
    // counters and lists no rows; the others differ only in their counter values.
    const Case cases[] = {
        {"hello", L"it does not start with the log's counters"},
        {counters + std::string(600, ' '), L"where a log of 2 rows has 2013"},
        {counters + std::string(2013 - counters.size(), ' '), L""},
        {"<!--5         -->\n<!--2         -->\n<!--2         -->\n" + std::string(2013 - counters.size(), ' '),
         L"its counters do not fit together"},
        {"<!--1         -->\n<!--1         -->\n<!--2         -->\n" + std::string(2013 - counters.size(), ' '),
         L"row 1 is not laid out as a row"},
        {"<!--0         -->\n<!--0         -->\n<!--4000000000-->\n" + std::string(2013 - counters.size(), ' '),
         L"its counters give 4000000000 rows, more than the largest log's 99999"},
    };
    for (const Case& c : cases) {
        // All cases rewrite the same file; WriteFileBytes is expected to replace its whole
        // contents each time.
        const std::wstring path = scratch.File(L"damaged.html");
        testsupport::WriteFileBytes(path, c.bytes);
        const Result result = Run({L"log", path});
        INFO(fbwfctltest::Utf8(result.err));
        // An empty expected message marks the one case that must be read without an error.
        if (*c.message == L'\0') {
            CHECK(result.exitCode == 0); // laid out, but empty
            continue;
        }
        CHECK(result.exitCode == 2);
        CHECK(result.err.find(c.message) != std::wstring::npos);
    }
}
namespace {

// Runs setup commands that must all succeed; the standard error of a failing one is attached to
// the REQUIRE failure.
void RunAll(const std::vector<std::vector<std::wstring>>& commands)
{
    for (const auto& words : commands) {
        const Result run = Run(words);
        INFO(fbwfctltest::Utf8(run.err));
        REQUIRE(run.exitCode == 0);
    }
}

// Both sessions as the tool shows them.
std::wstring State()
{
    const Result run = Run({L"displayconfig", L"--json"});
    REQUIRE(run.exitCode == 0);
    return run.out;
}

std::vector<std::string> Texts(const JsonValue& array)
{
    return fbwfctltest::Descriptions(array);
}

} // namespace

// Each case refuses one call, counted from the start of apply, with a scripted status; the steps
// made before it must be undone in reverse order and both sessions must end as before.
TEST_CASE("a refusal midway makes apply undo what it made, newest first, back to the state it found")
{
    struct Case {
        const char* function; // refuses its nth call since apply started
        std::uint32_t nth;
        std::uint32_t result;
        const char* refused;
        std::vector<std::string> undone;
    };
    // The filter is off for the next session; the document wants it on, the
    // cache tuned, Z: protected and the exclusions changed.
    const std::vector<std::string> allUndone = {
        "stop excluding \\Logs on C:", "exclude \\Old on C:",  "unprotect Z:, keeping its exclusions",
        "turn pre-allocation off",     "turn compression off", "set the cache threshold to 64 MB",
        "disable the write filter"};
    // Refusing the first step leaves nothing to undo; refusing the threshold undoes only the
    // enable, the protection of Z: undoes the four steps before it, and the second exclusion
    // undoes all seven steps.
    const Case cases[] = {
        {"FbwfEnableFilter", 1, 5, "enable the write filter", {}},
        // Once the threshold was refused, the filter stayed switched on.
        {"FbwfSetCacheThreshold", 1, 1, "set the cache threshold to 256 MB", {"disable the write filter"}},
        {"FbwfProtectVolume",
         1,
         1,
         "protect Z:",
         {"turn pre-allocation off", "turn compression off", "set the cache threshold to 64 MB",
          "disable the write filter"}},
        {"FbwfAddExclusion", 2, 5, "exclude \\Temp on C:", allUndone},
    };
    for (const Case& c : cases) {
        CAPTURE(c.refused);
        // A fresh machine per case, so one case's leftover state cannot match the next case's
        // "before".
        fbwfctltest::SimulatedMachine machine;
        // C: is protected with \Old excluded and made current by the restart, then the filter is
        // turned off for the next session, which the document turns back on.
        RunAll({{L"enable"},
                {L"addvolume", L"C:"},
                {L"addexclusion", L"C:", L"\\Old"},
                {L"sim", L"restart"},
                {L"disable"}});
        const std::wstring document = machine.Folder().File(L"device.json");
        testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "filterEnabled": true,
            "cacheThresholdMB": 256, "compression": true, "preallocation": true, "volumes": [
            {"volume": "C:", "exclusions": ["\\Logs", "\\Temp"]}, {"volume": "Z:", "exclusions": ["\\Data"]}]})");
        const std::wstring before = State();
        FbwfSim_ClearScripts();
        // Only the nth call to the named function fails; calls before and after it get their
        // normal results.
        FbwfSim_ScriptResultOnCall(c.function, c.nth, c.result);
        const Result run = Run({L"apply", document, L"--json"});
        FbwfSim_ClearScripts();

        CHECK(run.exitCode == 1);
        const JsonValue result = fbwfctltest::ParseJson(fbwfctltest::Utf8(run.out));
        CHECK(result["refused"]["description"].get<std::string>() == c.refused);
        CHECK(Texts(result["undone"]) == c.undone);
        CHECK(result["undoFailed"].size() == 0);
        CHECK(result["unchanged"].get<bool>());
        CHECK(State() == before);
        // Stopped at a protection, apply names the steps planned after it
        // too, though it plans them anew once the volumes are protected.
        if (std::string(c.refused) == "protect Z:")
            CHECK(Texts(result["notApplied"]) ==
                  std::vector<std::string>{"stop excluding \\Old on C:", "exclude \\Logs on C:", "exclude \\Temp on C:",
                                           "exclude \\Data on Z:"});
    }
}

// Without a restart the filter is off in the current session, so an added exclusion can be undone
// only by unprotecting C: with its exclusions dropped, protecting it again and adding back \Old,
// its one exclusion from before.
TEST_CASE("with the filter off now, apply undoes an added exclusion by protecting the volume anew")
{
    // Removing an exclusion needs the filter on in the current session: the
    // volume is unprotected with its exclusions and protected again with
    // those it had.
    struct Case {
        const char* function;
        std::uint32_t nth;
        std::vector<std::string> undone;
    };
    // The document adds \A and \B: refusing the second addition leaves one to undo, while refusing
    // the disable, planned after both, leaves both, and both undos come out as the same three
    // steps.
    const Case cases[] = {
        {"FbwfAddExclusion", 2, {"unprotect C: and drop its exclusions", "protect C:", "exclude \\Old on C:"}},
        // Every addition undone at once: the volume is put back once, not once
        // for each addition.
        {"FbwfDisableFilter", 1, {"unprotect C: and drop its exclusions", "protect C:", "exclude \\Old on C:"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.function);
        fbwfctltest::SimulatedMachine machine;
        RunAll({{L"enable"}, {L"addvolume", L"C:"}, {L"addexclusion", L"C:", L"\\Old"}});
        const std::wstring document = machine.Folder().File(L"device.json");
        testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "filterEnabled": false,
            "volumes": [{"volume": "C:", "exclusions": ["\\Old", "\\A", "\\B"]}]})");
        const std::wstring before = State();
        FbwfSim_ClearScripts();
        FbwfSim_ScriptResultOnCall(c.function, c.nth, 5);
        const Result run = Run({L"apply", document, L"--json"});
        FbwfSim_ClearScripts();

        CHECK(run.exitCode == 1);
        const JsonValue result = fbwfctltest::ParseJson(fbwfctltest::Utf8(run.out));
        CHECK(Texts(result["undone"]) == c.undone);
        CHECK(result["unchanged"].get<bool>());
        CHECK(State() == before);
    }
}

TEST_CASE("apply says what it undid, and names an undo the write filter refused too")
{
    fbwfctltest::SimulatedMachine machine;
    // sim reset lets the same setup run again inside the one simulated machine, so each run below
    // starts from the same state.
    auto setUp = [] { RunAll({{L"sim", L"reset"}, {L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}}); };
    setUp();
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "compression": true,
        "volumes": [{"volume": "C:", "exclusions": ["\\Logs", "\\Temp"]}]})");

    FbwfSim_ClearScripts();
    // The second exclusion, \Temp, is refused with 5, after compression was turned on and \Logs
    // excluded.
    FbwfSim_ScriptResultOnCall("FbwfAddExclusion", 2, 5);
    const Result text = Run({L"apply", document});
    FbwfSim_ClearScripts();
    CHECK(text.exitCode == 1);
    // Each undo is shown as it is made, as the changes are.
    CHECK(text.out == L"Changes to the next session from " + document +
                          L":\n  turn compression on\n  exclude \\Logs on C:\n"
                          L"Undoing the changes made, newest first:\n  stop excluding \\Logs on C:\n"
                          L"  turn compression off\n");
    // The hint may be wrapped across lines, so newlines become spaces before searching for it.
    std::wstring said = text.err;
    std::replace(said.begin(), said.end(), L'\n', L' ');
    CHECK(said.find(L"hint: Windows refused the write filter access (error 5): run fbwfctl as an administrator.") !=
          std::wstring::npos);
    CHECK(text.err.find(L"fbwfctl: apply stopped at \"exclude \\Temp on C:\", which the write filter refused.\n"
                        L"It undid the changes it had made, newest first, with 2 undos (shown above as it made "
                        L"them).\n"
                        L"The next session is as apply found it.\n") != std::wstring::npos);

    // The undo of the exclusion refused too: it stays, and apply says so.
    auto refusingUndo = [&](const std::vector<std::wstring>& words) {
        setUp();
        FbwfSim_ClearScripts();
        FbwfSim_ScriptResultOnCall("FbwfAddExclusion", 2, 5);
        FbwfSim_ScriptResult("FbwfRemoveExclusion", 5);
        const Result run = Run(words);
        FbwfSim_ClearScripts();
        return run;
    };
    // Each call runs setUp first, so the JSON run and the text run start from the same state.
    const Result failed = refusingUndo({L"apply", document, L"--json"});
    const Result textFailed = refusingUndo({L"apply", document});
    CHECK(failed.exitCode == 1);
    const JsonValue result = fbwfctltest::ParseJson(fbwfctltest::Utf8(failed.out));
    CHECK(Texts(result["undone"]) == std::vector<std::string>{"turn compression off"});
    REQUIRE(result["undoFailed"].size() == 1);
    CHECK(result["undoFailed"][0]["undo"]["description"].get<std::string>() == "stop excluding \\Logs on C:");
    CHECK(result["undoFailed"][0]["failure"].get<std::string>().rfind("error -311047: ", 0) == 0);
    // Once an undo failed, the state is not as apply found it, and "unchanged" must be false.
    CHECK_FALSE(result["unchanged"].get<bool>());
    INFO(fbwfctltest::Utf8(textFailed.err));
    // What stays is read back, not guessed: the exclusion, and not the
    // compression, whose undo was made.
    CHECK(Texts(result["stay"]) == std::vector<std::string>{"exclude \\Logs on C:"});
    // Each refused undo is printed with its description followed by ": " and the error, which here
    // gives the doubled colon after "C:".
    CHECK(textFailed.err.find(L"These undos were refused too:\n"
                              L"  stop excluding \\Logs on C:: error -311047: ") != std::wstring::npos);
    CHECK(textFailed.err.find(L"So these changes stay:\n  exclude \\Logs on C:\n") != std::wstring::npos);
}

// The same status can mean different things to different commands: each case scripts one
// function's result and checks the exit code and the hint in both text and JSON.
TEST_CASE("a refusal's hint names its real cause")
{
    struct Case {
        std::vector<std::wstring> words;
        const char* function;
        std::uint32_t result;
        int exitCode;
        const wchar_t* hint; // empty: no hint
    };
    const Case cases[] = {
        {{L"addvolume", L"D:"}, "FbwfProtectVolume", 1, 1, L"off for the next session"},
        {{L"removevolume", L"C:"}, "FbwfUnprotectVolume", 1, 1, L"off for the next session"},
        {{L"addexclusion", L"C:", L"\\x"}, "FbwfAddExclusion", 1, 1, L"run \"fbwfctl enable\" first"},
        {{L"removeexclusion", L"C:", L"\\Logs"},
         "FbwfRemoveExclusion",
         1,
         1,
         L"off in the current session, and removes an exclusion only while it is on in it: run \"fbwfctl enable\", "
         L"restart the machine"},
        {{L"disable"}, "FbwfDisableFilter", 5, 1, L"Windows refused the write filter access (error 5)"},
        {{L"addvolume", L"D:"}, "FbwfProtectVolume", 5, 1, L"run fbwfctl as an administrator"},
        {{L"commit", L"C:", L"\\x"}, "FbwfCommitFile", 5, 1, L"run fbwfctl as an administrator"},
        // From restore, 5 means the file is not in the cache.
        {{L"restore", L"C:", L"\\x"}, "FbwfRestoreFile", 5, 1, L""},
        // An argument the library refuses is a usage error, with its form.
        {{L"addexclusion", L"C:", L"\\x"}, "FbwfAddExclusion", 87, 2, L"PATH must not be empty"},
        {{L"addvolume", L"D:"}, "FbwfProtectVolume", 87, 2, L"VOLUME must name a volume"},
        {{L"setthreshold", L"2048"}, "FbwfSetCacheThreshold", 87, 2, L"MB must be from 16 to 1024"},
    };
    // Every command has something to change, and so reaches the write filter.
    fbwfctltest::SimulatedMachine machine;
    // The filter is on now, C: is protected with \Logs excluded and \x is cached, so each command
    // in the table has a change to make and reaches the scripted function.
    RunAll({{L"enable"},
            {L"addvolume", L"C:"},
            {L"addexclusion", L"C:", L"\\Logs"},
            {L"sim", L"restart"},
            {L"sim", L"cache", L"C:", L"\\x", L"10"}});
    for (const Case& c : cases) {
        CAPTURE(c.function);
        FbwfSim_ClearScripts();
        FbwfSim_ScriptResult(c.function, c.result);
        const Result text = Run(c.words);
        // The JSON run repeats the same words with --json added, while the script is still in
        // effect.
        std::vector<std::wstring> words = c.words;
        words.push_back(L"--json");
        const Result json = Run(words);
        FbwfSim_ClearScripts();

        CHECK(text.exitCode == c.exitCode);
        CHECK(json.exitCode == c.exitCode);
        std::wstring said = text.err;
        std::replace(said.begin(), said.end(), L'\n', L' ');
        const JsonValue error = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["error"];
        // An empty hint means none is expected: no "hint: " in the text and no hint member in the
        // JSON error.
        if (*c.hint) {
            CHECK(said.find(L"hint: ") != std::wstring::npos);
            CHECK(said.find(c.hint) != std::wstring::npos);
            CHECK(error["hint"].get<std::string>().find(fbwfctltest::Utf8(c.hint)) != std::string::npos);
        } else {
            CHECK(said.find(L"hint: ") == std::wstring::npos);
            CHECK_FALSE(error.contains("hint"));
        }
    }
}

TEST_CASE("a NUL inside a name is refused before any change, and never printed")
{
    fbwfctltest::SimulatedMachine machine;
    RunAll({{L"enable"}});
    const std::wstring before = State();
    const std::wstring nul(1, L'\0');
    const std::vector<std::vector<std::wstring>> cases = {
        {L"addvolume", L"C:" + nul + L"X"},
        {L"addexclusion", L"C:", L"\\Lo" + nul + L"gs"},
        {L"overlaydetail", L"--volume", L"C:" + nul},
    };
    for (const auto& words : cases) {
        // Each set of words runs once without and once with --json, so both output forms are
        // checked for the NUL.
        for (const bool asJson : {false, true}) {
            std::vector<std::wstring> line = words;
            if (asJson)
                line.push_back(L"--json");
            const Result run = Run(line);
            CHECK(run.exitCode == 2);
            CHECK(run.out.find(L'\0') == std::wstring::npos);
            CHECK(run.err.find(L'\0') == std::wstring::npos);
            CHECK((run.out + run.err).find(L"\\u0000") != std::wstring::npos);
        }
    }
    // The refused commands made no change to either session, since the JSON text is unchanged.
    CHECK(State() == before);
}
