// A whole write-filter session through fbwfctl.exe, read back as JSON.
#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/Megabyte.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/VolumeNames.h"
#include "support/TestSupport.h"

using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Strings;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;
using fbwfctltest::Unwrapped;

namespace {

std::string Utf8(const std::wstring& text)
{
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                                     static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

// Signed, as the JSON numbers it is compared with.
constexpr auto kMegabyte = static_cast<std::int64_t>(kx::common::kMegabyte);

// Runs a command that must succeed and returns its JSON document.
JsonValue Ok(std::vector<std::wstring> words)
{
    words.push_back(L"--json");
    const ToolRun run = RunFbwfctl(words);
    INFO("stdout: " << run.out << "\nstderr: " << run.err);
    REQUIRE(run.exitCode == 0);
    const JsonValue document = run.Json();
    REQUIRE(document["ok"].get<bool>());
    return document;
}

// A file's size for either filter: UWF lists no file smaller than a
// cluster in its overlay.
const wchar_t* ListedSize(const wchar_t* fbwfSize, const wchar_t* uwfSize = L"4096")
{
    return UnderUwf() ? uwfSize : fbwfSize;
}

// A setting UWF lacks, or a file it cannot restore: FBWF does it, UWF
// refuses it as not supported and changes nothing.
void DoneWhereSupported(const std::vector<std::wstring>& words)
{
    if (!UnderUwf()) {
        Ok(words);
        return;
    }
    const ToolRun run = RunFbwfctl(words);
    INFO("stderr: " << run.err);
    CHECK(run.exitCode == 1);
    CHECK(fbwfctltest::Contains(run.err, "error -311052: The Unified Write Filter does not support"));
}

// A boolean of the cache that UWF does not have: null there.
void CheckCacheSetting(const JsonValue& value, bool fbwf)
{
    if (UnderUwf())
        CHECK(value.is_null());
    else
        CHECK(value.get<bool>() == fbwf);
}

// UWF counts no open handles: its 0 is no count, and not checked.
void CheckOpenHandles(const JsonValue& file, std::int64_t handles)
{
    if (!UnderUwf())
        CHECK(file["openHandles"].get<std::int64_t>() == handles);
}

// C:\Data, which UWF needs for an exclusion below it. Made when missing and
// kept: other runs of the prefix may use it at the same time, and an empty
// folder changes no test.
void EnsureDataFolder()
{
    REQUIRE((CreateDirectoryW(L"C:\\Data", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS));
}

} // namespace

TEST_CASE("a session: protect, enable, restart, cache, commit, restore, undo")
{
    SimulatedMachine machine;
    EnsureDataFolder();

    // Commands in any case and with a leading slash, as on Windows. The
    // write filter changes volumes only while it is on for the next session.
    Ok({L"enable"});
    Ok({L"/AddVolume", L"C:"});
    Ok({L"addvolume", L"z:"});
    Ok({L"addexclusion", L"C:", L"\\Logs"});
    Ok({L"ADDEXCLUSION", L"C:", L"\\Data\\Keep"});
    Ok({L"addexclusion", L"z:", L"\\Temp"});
    Ok({L"setthreshold", L"128"});
    DoneWhereSupported({L"setcompression", L"1"});
    DoneWhereSupported({L"setpreallocation", L"1"});

    const JsonValue before = Ok({L"displayconfig"});
    CHECK_FALSE(before["current"]["filterEnabled"].get<bool>());
    CHECK(before["current"]["cacheThresholdBytes"].get<std::int64_t>() == fbwfctltest::FreshThresholdBytes());
    CHECK(before["current"]["volumes"].size() == 0);
    const JsonValue& next = before["next"];
    CHECK(next["filterEnabled"].get<bool>());
    CHECK(next["cacheThresholdBytes"].get<std::int64_t>() == 128 * kMegabyte);
    CheckCacheSetting(next["compression"], true);
    CheckCacheSetting(next["preallocation"], true);
    REQUIRE(next["volumes"].size() == 2);
    CHECK(next["volumes"][0]["volume"].get<std::string>() == "C:");
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Data\\Keep", "\\Logs"});
    // A volume shows as its drive letter in upper case, however named.
    CHECK(next["volumes"][1]["volume"].get<std::string>() == "Z:");
    CHECK(Strings(next["volumes"][1]["exclusions"]) == std::vector<std::string>{"\\Temp"});

    Ok({L"sim", L"restart"});
    const JsonValue after = Ok({L"displayconfig"});
    CHECK(after["current"]["filterEnabled"].get<bool>());
    CHECK(after["current"]["cacheThresholdBytes"].get<std::int64_t>() == 128 * kMegabyte);
    REQUIRE(after["current"]["volumes"].size() == 2);
    CHECK(Strings(after["current"]["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Data\\Keep", "\\Logs"});

    Ok({L"sim", L"cache", L"z:", L"\\b.bin", L"123456789", L"3"});
    Ok({L"sim", L"cache", L"C:", L"\\Data\\a.txt", L"4096", L"1"});
    Ok({L"sim", L"cache", L"C:", L"\\Data\\new.txt", ListedSize(L"100")});
    const JsonValue overlay = Ok({L"overlaydetail"});
    CHECK(overlay["memoryUsage"]["fileDataBytes"].get<std::int64_t>() > 0);
    REQUIRE(overlay["fileCount"].get<std::int64_t>() == 3);
    const JsonValue& files = overlay["files"];
    REQUIRE(files.size() == 3);
    // By volume, then in the order the write filter lists them.
    CHECK(files[0]["volume"].get<std::string>() == "C:");
    CHECK(files[0]["path"].get<std::string>() == "\\Data\\a.txt");
    CHECK(files[0]["sizeBytes"].get<std::int64_t>() == 4096);
    CheckOpenHandles(files[0], 1);
    CHECK(files[1]["path"].get<std::string>() == "\\Data\\new.txt");
    CheckOpenHandles(files[1], 0);
    CHECK(files[2]["volume"].get<std::string>() == "Z:");
    CHECK(files[2]["sizeBytes"].get<std::int64_t>() == 123456789);
    CheckOpenHandles(files[2], 3);

    Ok({L"commit", L"C:", L"\\Data\\a.txt"});
    DoneWhereSupported({L"restore", L"C:", L"\\Data\\new.txt"});
    DoneWhereSupported({L"restore", L"z:", L"\\b.bin"});
    // UWF keeps a committed file in its overlay until the restart, and
    // restores none.
    const std::int64_t left = UnderUwf() ? 3 : 0;
    const JsonValue emptied = Ok({L"overlaydetail"});
    CHECK(emptied["fileCount"].get<std::int64_t>() == left);
    CHECK(emptied["files"].size() == static_cast<std::size_t>(left));

    // Undo everything for the next session; the current one keeps its state.
    Ok({L"removeexclusion", L"C:", L"\\Logs"});
    Ok({L"removevolume", L"z:"});
    Ok({L"removevolume", L"C:", L"1"});
    Ok({L"setcompression", L"0"});
    Ok({L"setpreallocation", L"0"});
    Ok({L"disable"});
    const JsonValue undone = Ok({L"displayconfig"});
    CHECK_FALSE(undone["next"]["filterEnabled"].get<bool>());
    CheckCacheSetting(undone["next"]["compression"], false);
    CheckCacheSetting(undone["next"]["preallocation"], false);
    CHECK(undone["next"]["volumes"].size() == 0);
    CHECK(undone["current"]["volumes"].size() == 2);

    // Protected again, Z: still has its exclusion; C:, removed with 1, not.
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addvolume", L"z:"});
    const JsonValue again = Ok({L"displayconfig"});
    REQUIRE(again["next"]["volumes"].size() == 2);
    CHECK(again["next"]["volumes"][0]["exclusions"].size() == 0);
    CHECK(Strings(again["next"]["volumes"][1]["exclusions"]) == std::vector<std::string>{"\\Temp"});
}

TEST_CASE("texts with quotes, tabs and accents come back intact in JSON")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"sim", L"restart"});
    // Windows gives no file a name with quotes or tabs, and UWF holds only
    // names Windows gives.
    const std::wstring path = UnderUwf() ? L"\\Caf\u00e9 'menu' v2\\a\\b.txt" : L"\\Caf\u00e9 \"menu\"\tv2\\a\\b.txt";
    Ok({L"sim", L"cache", L"C:", path, ListedSize(L"10")});
    const JsonValue files = Ok({L"overlaydetail"})["files"];
    REQUIRE(files.size() == 1);
    CHECK(files[0]["path"].get<std::string>() == fbwfctltest::Utf8(path));
}

TEST_CASE("the tables line their columns up")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"sim", L"restart"});
    Ok({L"sim", L"cache", L"C:", L"\\a", ListedSize(L"5", L"8195"), L"1"});
    Ok({L"sim", L"cache", L"C:", L"\\longer\\name.txt", L"123456", L"12"});

    const ToolRun run = RunFbwfctl({L"overlaydetail"});
    REQUIRE(run.exitCode == 0);
    // Header, rule, then the two rows: paths start under "File", sizes end
    // under the end of "Size (bytes)".
    const std::string& out = run.out;
    const std::size_t header = out.find("Volume  File");
    REQUIRE(header != std::string::npos);
    auto line = [&](std::size_t index) {
        std::size_t begin = header;
        for (std::size_t i = 0; i < index; ++i)
            begin = out.find('\n', begin) + 1;
        return out.substr(begin, out.find('\n', begin) - begin);
    };
    const std::string headerLine = line(0), first = line(2), second = line(3);
    const std::size_t fileColumn = headerLine.find("File");
    CHECK(first.find("\\a") == fileColumn);
    CHECK(second.find("\\longer\\name.txt") == fileColumn);
    const std::size_t sizeEnd = headerLine.find("Size (bytes)") + std::string("Size (bytes)").size();
    CHECK(first.substr(sizeEnd - 1, 1) == "5");
    CHECK(second.substr(sizeEnd - 3, 3) == "456");
    CHECK(out.find("2 files") != std::string::npos);
}

TEST_CASE("displayconfig marks the exclusions the write filter does not list instead of hiding them")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addexclusion", L"C:", L"\\Logs"});
    Ok({L"sim", L"restart"});
    Ok({L"removevolume", L"C:"});

    const ToolRun run = RunFbwfctl({L"displayconfig"});
    REQUIRE(run.exitCode == 0);
    // The simulated write filter keeps C:'s exclusion but lists none for a
    // volume that the next session does not protect.
    CHECK(run.out.find("  \\Logs             excluded         ?\n") != std::string::npos);
    CHECK(run.out.find("?: the write filter lists no exclusions") != std::string::npos);
    CHECK(Ok({L"displayconfig"})["next"]["unprotectedVolumes"].size() == 0);
}

TEST_CASE("overlaydetail: use against the threshold, rows by volume then path, one volume on request")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"Z:"});
    Ok({L"addvolume", L"C:"});
    Ok({L"setthreshold", L"16"});
    Ok({L"sim", L"restart"});
    Ok({L"sim", L"cache", L"Z:", L"\\b.txt", ListedSize(L"100")});
    Ok({L"sim", L"cache", L"C:", L"\\Z.txt", L"5000"});
    Ok({L"sim", L"cache", L"C:", L"\\a.txt", L"4096"});

    const JsonValue all = Ok({L"overlaydetail"});
    const JsonValue& usage = all["memoryUsage"];
    // UWF counts no directory structures apart, and its use in whole MB.
    const std::int64_t inUse =
        UnderUwf() ? kMegabyte
                   : usage["directoryStructureBytes"].get<std::int64_t>() + usage["fileDataBytes"].get<std::int64_t>();
    CHECK(usage["directoryStructureBytes"].is_null() == UnderUwf());
    CHECK(usage["fileDataBytes"].get<std::int64_t>() == (UnderUwf() ? kMegabyte : 3 * 4096 + 4096)); // whole units
    CHECK(usage["inUseBytes"].get<std::int64_t>() == inUse);
    CHECK(usage["cacheThresholdBytes"].get<std::int64_t>() == 16 * kMegabyte);
    CHECK(usage["percentOfThreshold"].get<double>() == doctest::Approx(100.0 * inUse / (16 * kMegabyte)).epsilon(0.01));
    REQUIRE(all["files"].size() == 3);
    CHECK(all["files"][0]["path"].get<std::string>() == "\\a.txt");
    CHECK(all["files"][1]["path"].get<std::string>() == "\\Z.txt");
    CHECK(all["files"][2]["volume"].get<std::string>() == "Z:");

    // --volume in any of the volume's names; one that names no volume is a
    // mistake, not a volume without cached files.
    for (const std::wstring& name : fbwfctltest::VolumeNames(L"Z:")) {
        CAPTURE(fbwfctltest::Utf8(name));
        const JsonValue one = Ok({L"overlaydetail", L"--volume", name});
        REQUIRE(one["fileCount"].get<std::int64_t>() == 1);
        CHECK(one["files"][0]["path"].get<std::string>() == "\\b.txt");
        CHECK(one["files"][0]["volume"].get<std::string>() == "Z:");
    }
    const ToolRun unknown = RunFbwfctl({L"overlaydetail", L"--volume=Q:"});
    CHECK(unknown.exitCode == 2);
    CHECK(fbwfctltest::Contains(unknown.err, "\"Q:\" names no volume of this machine"));
    // E: is not protected: no files to show is not "no files".
    CHECK(RunFbwfctl({L"overlaydetail", L"--volume=E:", L"--json"}).Json()["error"]["kind"].get<std::string>() ==
          "notProtected");

    const ToolRun text = RunFbwfctl({L"overlaydetail", L"--volume", L"C:"});
    REQUIRE(text.exitCode == 0);
    CHECK(text.out.find(UnderUwf() ? "1,048,576 bytes in use: 6.2% of the cache threshold, 16 MB."
                                   : "16,660 bytes in use: 0.1% of the cache threshold, 16 MB.") != std::string::npos);
    // The unit is the simulator's on FBWF, whose real filter names none; UWF
    // names its own.
    CHECK(Unwrapped(text.out).find(UnderUwf()
                                       ? "It counts the overlay's use in whole megabytes."
                                       : "counted in 4 KB units by the simulated write filter") != std::string::npos);
    CHECK(text.out.find("\\a.txt") < text.out.find("\\Z.txt"));
    CHECK(text.out.find("\\b.txt") == std::string::npos);
    CHECK(text.out.find("2 files, 9,096 bytes in all.") != std::string::npos);

    // An option that the command does not take is a usage error.
    CHECK(RunFbwfctl({L"displayconfig", L"--volume", L"C:"}).exitCode == 2);
    CHECK(RunFbwfctl({L"overlaydetail", L"--volume"}).exitCode == 2);
}

TEST_CASE("overlaydetail orders files as CompareStringW orders their volumes, then their paths, without regard to case")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addvolume", L"D:"});
    Ok({L"sim", L"restart"});
    // Hyphens and apostrophes weigh less than letters, accents less than
    // case is ignored, digits go by digit; the write filter lists them in
    // the order they were cached.
    const std::vector<std::pair<std::wstring, std::wstring>> cached = {
        {L"D:", L"\\b"},      {L"C:", L"\\co-op"}, {L"C:", L"\\coop"},
        {L"C:", L"\\Coo"},    {L"C:", L"\\a b"},   {L"C:", L"\\a-b"},
        {L"C:", L"\\ab"},     {L"C:", L"\\A_c"},   {L"C:", L"\\\u00e4b"},
        {L"C:", L"\\ae"},     {L"C:", L"\\Zeta"},  {L"C:", L"\\zebra"},
        {L"C:", L"\\file10"}, {L"C:", L"\\file9"}, {L"C:", L"\\File1"},
        {L"C:", L"\\it's"},   {L"C:", L"\\its"},   {L"C:", L"\\\u00c9t\u00e9"},
        {L"C:", L"\\ete"},    {L"C:", L"\\x\\y"},  {L"C:", L"\\x y"},
        {L"c:", L"\\~tilde"}, {L"C:", L"\\[b]"},
    };
    if (UnderUwf()) {
        // UWF's stand-in caches one file at a time, and lists those of a
        // cluster or more.
        for (const auto& [volume, path] : cached)
            Ok({L"sim", L"cache", volume, path, L"4096"});
    } else {
        std::string list = "\xEF\xBB\xBF";
        for (const auto& [volume, path] : cached)
            list += Utf8(volume) + "\t" + Utf8(path) + "\t1\t0\r\n";
        const std::wstring listFile = machine.Folder().File(L"files.txt");
        testsupport::WriteFileBytes(listFile, list);
        Ok({L"sim", L"cache", L"--from", listFile});
    }

    auto expected = cached;
    const auto compare = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1);
    };
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        const int volumes = compare(a.first, b.first);
        return volumes != CSTR_EQUAL ? volumes == CSTR_LESS_THAN : compare(a.second, b.second) == CSTR_LESS_THAN;
    });
    const JsonValue files = Ok({L"overlaydetail"})["files"];
    REQUIRE(files.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        CAPTURE(i);
        CHECK(files[i]["path"].get<std::string>() == Utf8(expected[i].second));
    }
}

TEST_CASE("sim cache --from puts every file of a list into the cache")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addvolume", L"Z:"});
    Ok({L"sim", L"restart"});
    // A byte-order mark, Windows line ends, a blank line, an accent, a line
    // without its optional handles, no end of line after the last file.
    const std::wstring list = machine.Folder().File(L"files.txt");
    testsupport::WriteFileBytes(list, "\xEF\xBB\xBF"
                                      "C:\t\\a.txt\t10\t1\r\n"
                                      "\r\n"
                                      "Z:\t\\Caf\xC3\xA9 menu.txt\t45678901\r\n"
                                      "c:\t\\b\\c.bin\t0\t2");
    if (UnderUwf()) {
        const ToolRun refused = RunFbwfctl({L"sim", L"cache", L"--from", list});
        CHECK(refused.exitCode == 3);
        CHECK(fbwfctltest::Contains(Unwrapped(refused.err),
                                    "Caching a list of files at once belongs to the File-Based Write Filter's "
                                    "simulator; the library manages the Unified Write Filter here."));
    }
    FBWF_ONLY("caching a list of files at once is a control of FBWF's stand-in alone");
    Ok({L"sim", L"cache", L"--from", list});

    const JsonValue files = Ok({L"overlaydetail"})["files"];
    REQUIRE(files.size() == 3);
    CHECK(files[0]["path"].get<std::string>() == "\\a.txt");
    CHECK(files[0]["sizeBytes"].get<std::int64_t>() == 10);
    CheckOpenHandles(files[0], 1);
    CHECK(files[1]["volume"].get<std::string>() == "C:");
    CHECK(files[1]["path"].get<std::string>() == "\\b\\c.bin");
    CHECK(files[1]["openHandles"].get<std::int64_t>() == 2);
    CHECK(files[2]["volume"].get<std::string>() == "Z:");
    CHECK(files[2]["path"].get<std::string>() == "\\Caf\xC3\xA9 menu.txt");
    CHECK(files[2]["sizeBytes"].get<std::int64_t>() == 45678901);
}
