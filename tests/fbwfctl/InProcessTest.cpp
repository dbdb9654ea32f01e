// The tool's commands run inside the test process, where the stand-ins'
// controls can watch the host runtime's handles and script the write filter.
#include <doctest/doctest.h>

#include <cstring>

#include "Dispatcher.h"
#include "FbwfSimControl.h"
#include "VaraControl.h"
#include "fbwfctl/ToolRunner.h"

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
    const json::Value error = json::Parse(fbwfctltest::Utf8(json.out))["error"];
    CHECK(error["status"].number == -311042);
    CHECK(error["statusName"].string == "KX_FBWF_FILE_NOT_FOUND");
    CHECK(error["description"].type == json::Value::Type::Null);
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
    const json::Value files = json::Parse(fbwfctltest::Utf8(json.out))["files"];
    REQUIRE(files.Size() == kFiles);
    for (int i = 0; i < kFiles; ++i)
        if (files[static_cast<std::size_t>(i)]["size"].number != i)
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
    const json::Value next = json::Parse(fbwfctltest::Utf8(json.out))["next"];
    CHECK(next["volumes"].Size() == 0);
    bool listed = false;
    for (const json::Value& volume : next["unprotectedVolumes"].array)
        if (volume["volume"].string == "C:") {
            listed = true;
            REQUIRE(volume["exclusions"].Size() == 1);
            CHECK(volume["exclusions"][0].string == "\\Logs");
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
