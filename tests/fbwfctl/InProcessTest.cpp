// The tool's commands run inside the test process, where the stand-ins'
// controls can watch the host runtime's handles and script the write filter.
#include <doctest/doctest.h>

#include <cstring>

#include "FbwfSimControl.h"
#include "VaraControl.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/commands/Dispatcher.h"

namespace {

struct Result {
    int exitCode;
    std::wstring out;
    std::wstring err;
};

// Standard error as a console, where a person watches the progress line.
class ConsoleSink : public fbwfctl::StringSink {
public:
    bool IsConsole() const override { return true; }
};

Result Run(const std::vector<std::wstring>& words)
{
    fbwfctl::StringSink out, err;
    fbwfctl::Output output{out, err};
    const int exitCode = fbwfctl::Run(words, output);
    return {exitCode, out.Text(), err.Text()};
}

Result RunAtConsole(const std::vector<std::wstring>& words)
{
    fbwfctl::StringSink out;
    ConsoleSink err;
    fbwfctl::Output output{out, err};
    const int exitCode = fbwfctl::Run(words, output);
    return {exitCode, out.Text(), err.Text()};
}

} // namespace

TEST_CASE("every host handle the tool makes is freed, on success and on failure")
{
    fbwfctltest::SimulatedMachine machine;
    const std::int32_t live = VaraTest_LiveHandles();
    const std::vector<std::vector<std::wstring>> session = {
        {L"enable"},
        {L"addvolume", L"C:"},
        {L"addvolume", L"D:"},
        {L"addexclusion", L"C:", L"\\Logs"},
        {L"addexclusion", L"C:", L"\\Temp"},
        {L"sim", L"restart"},
        {L"sim", L"cache", L"C:", L"\\a.txt", L"10", L"1"},
        {L"sim", L"cache", L"D:", L"\\b.txt", L"20"},
        {L"displayconfig"},
        {L"displayconfig", L"--json"},
        {L"overlaydetail"},
        {L"overlaydetail", L"--json"},
        {L"watch", L"--once"},
        {L"export"},
    };
    for (const auto& words : session)
        REQUIRE(Run(words).exitCode == 0);
    CHECK(Run({L"restore", L"C:", L"\\missing.txt"}).exitCode == 1);
    CHECK(Run({L"addexclusion", L"Q:", L"\\x"}).exitCode == 1);
    CHECK(VaraTest_LiveHandles() == live);
}

TEST_CASE("a failure the export did not expect is shown with its status alone")
{
    fbwfctltest::SimulatedMachine machine;
    FbwfSim_ClearScripts();
    // 2 from FbwfEnableFilter is not in kx_fbwf_enable's catch list: the
    // export returns the status and leaves the error handle as it was.
    FbwfSim_ScriptResult("FbwfEnableFilter", 2);
    const Result text = Run({L"enable"});
    const Result json = Run({L"enable", L"--json"});
    FbwfSim_ClearScripts();

    CHECK(text.exitCode == 1);
    CHECK(text.err == L"error -311042: kx_fbwf_enable failed unexpectedly and gave no description.\n");
    CHECK(json.exitCode == 1);
    const JsonValue error = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["error"];
    CHECK(error["status"].get<std::int64_t>() == -311042);
    CHECK(error["statusName"].get<std::string>() == "KX_FBWF_FILE_NOT_FOUND");
    CHECK(error["description"].is_null());
}

TEST_CASE("a listing longer than one batch of rows loses and repeats no row")
{
    fbwfctltest::SimulatedMachine machine;
    for (const auto& words :
         std::vector<std::vector<std::wstring>>{{L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}})
        REQUIRE(Run(words).exitCode == 0);
    // Rows go out in batches of 1000; 2001 files cross two boundaries. The
    // records are scripted: the machine's state file would make it slow.
    constexpr int kFiles = 2001;
    FbwfSim_ClearScripts();
    for (int i = 0; i < kFiles; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"\\f%05d.txt", i);
        const std::uint32_t nameBytes = static_cast<std::uint32_t>(wcslen(name) * sizeof(wchar_t));
        std::vector<std::uint8_t> record(12 + nameBytes);
        const std::uint32_t header[3] = {static_cast<std::uint32_t>(i), 0, nameBytes};
        std::memcpy(record.data(), header, 12);
        std::memcpy(record.data() + 12, name, nameBytes);
        const std::uint32_t size = static_cast<std::uint32_t>(record.size());
        FbwfSim_ScriptCacheRecord(L"C:", record.data(), size, size);
    }

    const Result json = Run({L"overlaydetail", L"--json"});
    REQUIRE(json.exitCode == 0);
    const JsonValue files = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["files"];
    REQUIRE(files.size() == kFiles);
    for (int i = 0; i < kFiles; ++i)
        if (files[static_cast<std::size_t>(i)]["sizeBytes"].get<std::int64_t>() != i)
            FAIL("file " << i << " out of place");

    const Result text = Run({L"overlaydetail"});
    REQUIRE(text.exitCode == 0);
    std::size_t rows = 0;
    for (std::size_t at = text.out.find(L"\nC:  "); at != std::wstring::npos; at = text.out.find(L"\nC:  ", at + 1))
        ++rows;
    CHECK(rows == kFiles);
    CHECK(text.out.find(L"\\f01000.txt") != std::wstring::npos);
    CHECK(text.out.find(L"2,001 files") != std::wstring::npos);
    FbwfSim_ClearScripts();
}

TEST_CASE("displayconfig shows the exclusions the write filter lists for a volume it does not protect")
{
    fbwfctltest::SimulatedMachine machine;
    for (const auto& words : std::vector<std::vector<std::wstring>>{
             {L"enable"}, {L"addvolume", L"C:"}, {L"sim", L"restart"}, {L"removevolume", L"C:"}})
        REQUIRE(Run(words).exitCode == 0);
    // A write filter that lists kept exclusions whatever the volume.
    FbwfSim_ClearScripts();
    const wchar_t list[] = L"\\Logs\0";
    FbwfSim_ScriptList("FbwfGetExclusionList", list, sizeof list, sizeof list);
    const Result json = Run({L"displayconfig", L"--json"});
    const Result text = Run({L"displayconfig"});
    FbwfSim_ClearScripts();

    REQUIRE(json.exitCode == 0);
    const JsonValue next = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["next"];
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
    const std::int32_t live = VaraTest_LiveHandles();

    const Result listed = RunAtConsole({L"overlaydetail"});
    CHECK(listed.exitCode == 0);
    CHECK(listed.out.find(L"\\a.txt") != std::wstring::npos);
    CHECK(listed.err.rfind(L"\rReading the overlay cache... 0 s", 0) == 0);
    CHECK(listed.err.back() == L'\r'); // the line is blank again

    FbwfSim_ClearScripts();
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
    const testsupport::ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    const testsupport::ScopedRegistryValue mode(L"Common\\ORKA Shared", L"ShowReleaseAsserts", 2);
    const testsupport::ScopedRegistryValue size(L"Common\\ORKA Shared", L"ReleaseAssertLogFileSize", 2);
    const std::wstring log = scratch.Path() + L"\\ORKA\\Error Logs\\fbwfctl_tests.html";

    const Result missing = Run({L"log", L"fbwfctl_tests.exe"});
    CHECK(missing.exitCode == 2);
    CHECK(missing.err.find(L"there is no event log") != std::wstring::npos);

    // Three unexpected failures in a log of two rows: the ring wraps.
    FbwfSim_ClearScripts();
    for (const wchar_t* words : {L"enable", L"disable", L"enable"}) {
        FbwfSim_ScriptResult(words == std::wstring(L"enable") ? "FbwfEnableFilter" : "FbwfDisableFilter", 2);
        REQUIRE(Run({words}).exitCode == 1);
    }
    FbwfSim_ClearScripts();
    const std::string before = testsupport::ReadFileBytes(log);

    const Result json = Run({L"log", L"fbwfctl_tests.exe", L"--json"});
    REQUIRE(json.exitCode == 0);
    const JsonValue rows = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out))["rows"];
    REQUIRE(rows.size() == 2);
    CHECK(rows[0]["line"].get<std::string>() == "301"); // the enable export, newest
    CHECK(rows[1]["line"].get<std::string>() == "316"); // the disable export
    CHECK(rows[0]["module"].get<std::string>() == "kx\\strata\\fbwf\\exportablesFbwfApi");
    CHECK(fbwfctltest::Contains(rows[0]["description"].get<std::string>(), "not cached by FBWF"));
    const std::string time = rows[0]["time"].get<std::string>();
    CHECK(time.size() == 24);
    CHECK(time.back() == 'Z');
    CHECK(rows[0]["time"].get<std::string>() >= rows[1]["time"].get<std::string>());

    const Result table = Run({L"log", log, L"--count", L"1"});
    REQUIRE(table.exitCode == 0);
    CHECK(table.out.find(L"301") != std::wstring::npos);
    CHECK(table.out.find(L"316") == std::wstring::npos);
    CHECK(table.out.find(L"Description") != std::wstring::npos);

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
    const std::string counters = "<!--0         -->\n<!--2         -->\n<!--2         -->\n";
    const Case cases[] = {
        {"hello", L"it does not start with the log's counters"},
        {counters + std::string(600, ' '), L"where a log of 2 rows has 2013"},
        {counters + std::string(2013 - counters.size(), ' '), L""},
        {"<!--5         -->\n<!--2         -->\n<!--2         -->\n" + std::string(2013 - counters.size(), ' '),
         L"its counters do not fit together"},
        {"<!--1         -->\n<!--1         -->\n<!--2         -->\n" + std::string(2013 - counters.size(), ' '),
         L"row 1 is not laid out as a row"},
    };
    for (const Case& c : cases) {
        const std::wstring path = scratch.File(L"damaged.html");
        testsupport::WriteFileBytes(path, c.bytes);
        const Result result = Run({L"log", path});
        INFO(fbwfctltest::Utf8(result.err));
        if (*c.message == L'\0') {
            CHECK(result.exitCode == 0); // laid out, but empty
            continue;
        }
        CHECK(result.exitCode == 2);
        CHECK(result.err.find(c.message) != std::wstring::npos);
    }
}
