// check, commit --from and restore --from, export --session current and
// diff, run as a script or a monitoring agent runs them.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

using namespace fbwfctltest;

namespace {

// Enables the filter, protects C:, restarts so that protection is current, then caches one file of
// 10,000,000 bytes with one open handle; against a 64 MB threshold (67,108,864 bytes) that is
// about 14.9%, which the check cases below rely on.
void CacheOneFile()
{
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    if (UnderUwf()) // FBWF's default threshold; UWF's default maximum size is 1024 MB
        Succeeds({L"setthreshold", L"64"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\a.txt", L"10000000", L"1"});
}

// The folder is declared before the path because members are built in declaration order and the
// path's initializer asks the folder for its file name.
class ListFile {
public:
    explicit ListFile(const std::string& text) : path(folder.File(L"list.txt"))
    {
        testsupport::WriteFileBytes(path, text);
    }
    const std::wstring& Path() const { return path; }

private:
    testsupport::ScratchDirectory folder;
    std::wstring path;
};

} // namespace

TEST_CASE("check speaks the monitoring plugins' convention, failures included")
{
    SimulatedMachine machine;
    CacheOneFile(); // about 15% of 64 MB
    struct Case {
        std::vector<std::wstring> words;
        DWORD exitCode;
        std::string status; // after the write filter's name
    };
    // With use near 15%: the default levels give OK, 10% is passed (WARNING), 10 is passed
    // (CRITICAL), and a warning level above the critical one is refused as UNKNOWN, exit 3.
    const Case cases[] = {
        {{L"check"}, 0, " OK - "},
        {{L"check", L"--warn", L"10%", L"--critical", L"50%"}, 1, " WARNING - "},
        {{L"check", L"--warn", L"5", L"--critical", L"10"}, 2, " CRITICAL - "},
        {{L"check", L"--warn", L"90", L"--critical", L"10"}, 3, " UNKNOWN - the warning level"},
        {{L"check", L"--bogus"}, 3, " UNKNOWN - unknown option"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunFbwfctl(c.words);
        INFO(run.out << run.err);
        CHECK(run.exitCode == c.exitCode);
        // rfind at position 0 checks that the output starts with the service name and status.
        CHECK(run.out.rfind(CheckedService() + c.status, 0) == 0);
        // The output is exactly one line.
        CHECK(std::count(run.out.begin(), run.out.end(), '\n') == 1);
        // UNKNOWN lines carry no performance data, so only the other cases are checked for it.
        if (c.exitCode != 3)
            CHECK(Contains(run.out, " | use="));
    }
    const ToolRun ok = RunFbwfctl({L"check"});
    // The default levels show as warning 80, critical 90, minimum 0 and maximum 100 percent.
    CHECK(Contains(ok.out, ";80;90;0;100 "));
    // 64 MB is 64 << 20 = 67,108,864 bytes.
    CHECK(Contains(ok.out, "threshold=67108864B"));
    // watch --once keeps its own codes.
    CHECK(RunFbwfctl({L"watch", L"--once", L"--warn", L"5", L"--critical", L"10"}).exitCode == 5);
}

TEST_CASE("commit --from and restore --from try every line, report each, and exit 1 after a refusal")
{
    SimulatedMachine machine;
    CacheOneFile();
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\b.txt", L"10", L"1"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\c.txt", L"10", L"1"});
    FBWF_ONLY("restore and read-only files and media are FBWF's; UWF has none of them");
    Succeeds({L"sim", L"readonly", L"C:", L"\\Data\\c.txt"});
    const ListFile list("C:\t\\Data\\a.txt\r\n\nC:\t\\Data\\c.txt\nC:\t\\Data\\b.txt\n");

    const ToolRun restore = RunFbwfctl({L"restore", L"--from", list.Path(), L"--json"});
    CHECK(restore.exitCode == 1);
    const JsonValue document = restore.Json();
    CHECK_FALSE(document["ok"].get<bool>());
    // a.txt and b.txt are restored, and c.txt, which is read-only, is refused; that one refusal is
    // what makes the exit code 1.
    CHECK(document["doneCount"].get<int>() == 2);
    CHECK(document["refusedCount"].get<int>() == 1);
    const JsonValue files = document["files"];
    REQUIRE(files.size() == 3);
    CHECK(files[0]["line"].get<int>() == 1);
    CHECK(files[1]["line"].get<int>() == 3);
    CHECK(files[1]["statusName"].get<std::string>() == "KX_FBWF_FILE_READ_ONLY");
    CHECK(files[2]["ok"].get<bool>()); // tried after the refusal
    // Only the refused c.txt is left in the overlay.
    CHECK(Succeeds({L"overlaydetail", L"--json"}).Json()["fileCount"].get<int>() == 1);

    // The read-only medium refuses the one file left; the two restored are
    // done already.
    Succeeds({L"sim", L"readonlyvolume", L"C:"});
    const ToolRun text = RunFbwfctl({L"commit", L"--from", list.Path()});
    CHECK(text.exitCode == 1);
    CHECK(Contains(text.out, "refused \\Data\\c.txt on C:"));
    // The count covers all three lines of the list, and none of them is committed.
    CHECK(Contains(text.out, "Committed 0 of the 3 files of"));

    const ListFile bad("C:\t\\Data\\a.txt\nC:\tData\\b.txt\n");
    const ToolRun refused = RunFbwfctl({L"commit", L"--from", bad.Path()});
    // A malformed line makes the whole list a usage error before any line runs, so nothing is
    // printed on stdout.
    CHECK(refused.exitCode == 2);
    CHECK(Contains(refused.err, "line 2: path \"Data\\b.txt\" must start with a backslash"));
    CHECK(refused.out.empty());
}

TEST_CASE("export --session current and diff compare the running state with the next session")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    Succeeds({L"sim", L"restart"});
    const testsupport::ScratchDirectory folder;
    const std::wstring current = folder.File(L"current.json");
    // The current session is exported right after the restart, so it matches the next session
    // until one of them is changed.
    testsupport::WriteFileBytes(current, Succeeds({L"export", L"--session", L"current"}).out);
    CHECK(Succeeds({L"diff", current, L"--json"}).Json()["identical"].get<bool>());

    Succeeds({L"removeexclusion", L"C:", L"\\Logs"});
    Succeeds({L"addexclusion", L"C:", L"\\Temp"});
    Succeeds({L"addvolume", L"D:"});
    // UWF changes its maximum size only while it is off now, and it is on.
    const bool thresholdDiffers = !UnderUwf();
    if (thresholdDiffers)
        Succeeds({L"setthreshold", L"128"});
    const JsonValue next = Succeeds({L"diff", current, L"--json"}).Json();
    CHECK_FALSE(next["identical"].get<bool>());
    CHECK(next["session"].get<std::string>() == "next");
    const JsonValue differences = next["differences"];
    // The threshold difference, when there is one, comes first, so the exclusion and volume
    // differences start at index 1 instead of 0.
    const std::size_t first = thresholdDiffers ? 1 : 0;
    REQUIRE(differences.size() == first + 3);
    if (thresholdDiffers) {
        CHECK(differences[0]["name"].get<std::string>() == "cacheThresholdBytes");
        // The document holds the 64 MB threshold of the current session, and the machine's next
        // session has 128 MB.
        CHECK(differences[0]["document"].get<std::int64_t>() == 64LL << 20);
        CHECK(differences[0]["machine"].get<std::int64_t>() == 128LL << 20);
    }
    CHECK(differences[first]["path"].get<std::string>() == "\\Logs");
    CHECK(differences[first]["onlyIn"].get<std::string>() == "document");
    CHECK(differences[first + 1]["path"].get<std::string>() == "\\Temp");
    CHECK(differences[first + 1]["onlyIn"].get<std::string>() == "machine");
    CHECK(differences[first + 2]["volume"].get<std::string>() == "D:");

    // Every change above touched only the next session, so the current session still matches the
    // document.
    CHECK(Succeeds({L"diff", current, L"--session", L"current", L"--json"}).Json()["identical"].get<bool>());
    const ToolRun text = Succeeds({L"diff", current});
    CHECK(Contains(text.out, "volume D: protected only in the next session"));
    // "previous" names no session, so the command is a usage error.
    CHECK(RunFbwfctl({L"export", L"--session", L"previous"}).exitCode == 2);
}
