// A whole write-filter session through fbwfctl.exe, read back as JSON.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/VolumeNames.h"

using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Strings;
using fbwfctltest::ToolRun;

namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;

// Runs a command that must succeed and returns its JSON document.
json::Value Ok(std::vector<std::wstring> words)
{
    words.push_back(L"--json");
    const ToolRun run = RunFbwfctl(words);
    INFO("stdout: " << run.out << "\nstderr: " << run.err);
    REQUIRE(run.exitCode == 0);
    const json::Value document = run.Json();
    REQUIRE(document["ok"].boolean);
    return document;
}

} // namespace

TEST_CASE("a session: protect, enable, restart, cache, commit, restore, undo")
{
    SimulatedMachine machine;

    // Commands in any case and with a leading slash, as on Windows. The
    // write filter changes volumes only while it is on for the next session.
    Ok({L"enable"});
    Ok({L"/AddVolume", L"C:"});
    Ok({L"addvolume", L"z:"});
    Ok({L"addexclusion", L"C:", L"\\Logs"});
    Ok({L"ADDEXCLUSION", L"C:", L"\\Data\\Keep"});
    Ok({L"addexclusion", L"z:", L"\\Temp"});
    Ok({L"setthreshold", L"128"});
    Ok({L"setcompression", L"1"});
    Ok({L"setpreallocation", L"1"});

    const json::Value before = Ok({L"displayconfig"});
    CHECK_FALSE(before["current"]["filterEnabled"].boolean);
    CHECK(before["current"]["cacheThresholdBytes"].number == 64 * kMegabyte);
    CHECK(before["current"]["volumes"].Size() == 0);
    const json::Value& next = before["next"];
    CHECK(next["filterEnabled"].boolean);
    CHECK(next["cacheThresholdBytes"].number == 128 * kMegabyte);
    CHECK(next["compression"].boolean);
    CHECK(next["preallocation"].boolean);
    REQUIRE(next["volumes"].Size() == 2);
    CHECK(next["volumes"][0]["volume"].string == "C:");
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Data\\Keep", "\\Logs"});
    // A volume shows as its drive letter in upper case, however named.
    CHECK(next["volumes"][1]["volume"].string == "Z:");
    CHECK(Strings(next["volumes"][1]["exclusions"]) == std::vector<std::string>{"\\Temp"});

    Ok({L"sim", L"restart"});
    const json::Value after = Ok({L"displayconfig"});
    CHECK(after["current"]["filterEnabled"].boolean);
    CHECK(after["current"]["cacheThresholdBytes"].number == 128 * kMegabyte);
    REQUIRE(after["current"]["volumes"].Size() == 2);
    CHECK(Strings(after["current"]["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Data\\Keep", "\\Logs"});

    Ok({L"sim", L"cache", L"z:", L"\\b.bin", L"123456789", L"3"});
    Ok({L"sim", L"cache", L"C:", L"\\Data\\a.txt", L"4096", L"1"});
    Ok({L"sim", L"cache", L"C:", L"\\Data\\new.txt", L"100"});
    const json::Value overlay = Ok({L"overlaydetail"});
    CHECK(overlay["memoryUsage"]["fileData"].number > 0);
    REQUIRE(overlay["fileCount"].number == 3);
    const json::Value& files = overlay["files"];
    REQUIRE(files.Size() == 3);
    // By volume, then in the order the write filter lists them.
    CHECK(files[0]["volume"].string == "C:");
    CHECK(files[0]["path"].string == "\\Data\\a.txt");
    CHECK(files[0]["size"].number == 4096);
    CHECK(files[0]["openHandles"].number == 1);
    CHECK(files[1]["path"].string == "\\Data\\new.txt");
    CHECK(files[1]["openHandles"].number == 0);
    CHECK(files[2]["volume"].string == "Z:");
    CHECK(files[2]["size"].number == 123456789);
    CHECK(files[2]["openHandles"].number == 3);

    Ok({L"commit", L"C:", L"\\Data\\a.txt"});
    Ok({L"restore", L"C:", L"\\Data\\new.txt"});
    Ok({L"restore", L"z:", L"\\b.bin"});
    const json::Value emptied = Ok({L"overlaydetail"});
    CHECK(emptied["fileCount"].number == 0);
    CHECK(emptied["files"].Size() == 0);

    // Undo everything for the next session; the current one keeps its state.
    Ok({L"removeexclusion", L"C:", L"\\Logs"});
    Ok({L"removevolume", L"z:"});
    Ok({L"removevolume", L"C:", L"1"});
    Ok({L"setcompression", L"0"});
    Ok({L"setpreallocation", L"0"});
    Ok({L"disable"});
    const json::Value undone = Ok({L"displayconfig"});
    CHECK_FALSE(undone["next"]["filterEnabled"].boolean);
    CHECK_FALSE(undone["next"]["compression"].boolean);
    CHECK_FALSE(undone["next"]["preallocation"].boolean);
    CHECK(undone["next"]["volumes"].Size() == 0);
    CHECK(undone["current"]["volumes"].Size() == 2);

    // Protected again, Z: still has its exclusion; C:, removed with 1, not.
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addvolume", L"z:"});
    const json::Value again = Ok({L"displayconfig"});
    REQUIRE(again["next"]["volumes"].Size() == 2);
    CHECK(again["next"]["volumes"][0]["exclusions"].Size() == 0);
    CHECK(Strings(again["next"]["volumes"][1]["exclusions"]) == std::vector<std::string>{"\\Temp"});
}

TEST_CASE("texts with quotes, tabs and accents come back intact in JSON")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"sim", L"restart"});
    const std::wstring path = L"\\Caf\u00e9 \"menu\"\tv2\\a\\b.txt";
    Ok({L"sim", L"cache", L"C:", path, L"10"});
    const json::Value files = Ok({L"overlaydetail"})["files"];
    REQUIRE(files.Size() == 1);
    CHECK(files[0]["path"].string == fbwfctltest::Utf8(path));
}

TEST_CASE("the tables line their columns up")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"sim", L"restart"});
    Ok({L"sim", L"cache", L"C:", L"\\a", L"5", L"1"});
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
    CHECK(Ok({L"displayconfig"})["next"]["unprotectedVolumes"].Size() == 0);
}

TEST_CASE("overlaydetail: use against the threshold, rows by volume then path, one volume on request")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"Z:"});
    Ok({L"addvolume", L"C:"});
    Ok({L"setthreshold", L"16"});
    Ok({L"sim", L"restart"});
    Ok({L"sim", L"cache", L"Z:", L"\\b.txt", L"100"});
    Ok({L"sim", L"cache", L"C:", L"\\Z.txt", L"5000"});
    Ok({L"sim", L"cache", L"C:", L"\\a.txt", L"4096"});

    const json::Value all = Ok({L"overlaydetail"});
    const json::Value& usage = all["memoryUsage"];
    const std::int64_t inUse = usage["directoryStructure"].number + usage["fileData"].number;
    CHECK(usage["fileData"].number == 3 * 4096 + 4096); // whole 4 KB units
    CHECK(usage["inUse"].number == inUse);
    CHECK(usage["threshold"].number == 16 * kMegabyte);
    CHECK(usage["percentOfThreshold"].real == doctest::Approx(100.0 * inUse / (16 * kMegabyte)).epsilon(0.01));
    REQUIRE(all["files"].Size() == 3);
    CHECK(all["files"][0]["path"].string == "\\a.txt");
    CHECK(all["files"][1]["path"].string == "\\Z.txt");
    CHECK(all["files"][2]["volume"].string == "Z:");

    // --volume in any of the volume's names; one that names no volume is a
    // mistake, not a volume without cached files.
    for (const std::wstring& name : fbwfctltest::VolumeNames(L"Z:")) {
        CAPTURE(fbwfctltest::Utf8(name));
        const json::Value one = Ok({L"overlaydetail", L"--volume", name});
        REQUIRE(one["fileCount"].number == 1);
        CHECK(one["files"][0]["path"].string == "\\b.txt");
        CHECK(one["files"][0]["volume"].string == "Z:");
    }
    const ToolRun unknown = RunFbwfctl({L"overlaydetail", L"--volume=Q:"});
    CHECK(unknown.exitCode == 2);
    CHECK(fbwfctltest::Contains(unknown.err, "\"Q:\" names no volume of this machine"));

    const ToolRun text = RunFbwfctl({L"overlaydetail", L"--volume", L"C:"});
    REQUIRE(text.exitCode == 0);
    CHECK(text.out.find("16,660 bytes in use: 0.1% of the cache threshold, 16 MB.") != std::string::npos);
    CHECK(text.out.find("4 KB") != std::string::npos);
    CHECK(text.out.find("\\a.txt") < text.out.find("\\Z.txt"));
    CHECK(text.out.find("\\b.txt") == std::string::npos);
    CHECK(text.out.find("2 files, 9,096 bytes in all.") != std::string::npos);

    // An option that the command does not take is a usage error.
    CHECK(RunFbwfctl({L"displayconfig", L"--volume", L"C:"}).exitCode == 2);
    CHECK(RunFbwfctl({L"overlaydetail", L"--volume"}).exitCode == 2);
}

TEST_CASE("sim cache --from puts every file of a list into the cache")
{
    SimulatedMachine machine;
    Ok({L"enable"});
    Ok({L"addvolume", L"C:"});
    Ok({L"addvolume", L"Z:"});
    Ok({L"sim", L"restart"});
    // A byte-order mark, Windows line ends, a blank line, an accent, no end
    // of line after the last file.
    const std::wstring list = machine.Folder().File(L"files.txt");
    testsupport::WriteFileBytes(list, "\xEF\xBB\xBF"
                                      "C:\t\\a.txt\t10\t1\r\n"
                                      "\r\n"
                                      "Z:\t\\Caf\xC3\xA9 menu.txt\t45678901\t0\r\n"
                                      "c:\t\\b\\c.bin\t0\t2");
    Ok({L"sim", L"cache", L"--from", list});

    const json::Value files = Ok({L"overlaydetail"})["files"];
    REQUIRE(files.Size() == 3);
    CHECK(files[0]["path"].string == "\\a.txt");
    CHECK(files[0]["size"].number == 10);
    CHECK(files[0]["openHandles"].number == 1);
    CHECK(files[1]["volume"].string == "C:");
    CHECK(files[1]["path"].string == "\\b\\c.bin");
    CHECK(files[1]["openHandles"].number == 2);
    CHECK(files[2]["volume"].string == "Z:");
    CHECK(files[2]["path"].string == "\\Caf\xC3\xA9 menu.txt");
    CHECK(files[2]["size"].number == 45678901);
}
