// fbwfctl log over logs the library's own writer made: the ring read back
// across its wrap and across the reader's blocks, --count and --since
// together, the fields as plain data, and a machine without a log yet.
#include <doctest/doctest.h>

#include <algorithm>

#include "fbwfctl/InProcessRun.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/commands/Dispatcher.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "support/TestSupport.h"

namespace {

using Result = fbwfctltest::InProcessRun;

Result Run(const std::vector<std::wstring>& words)
{
    return fbwfctltest::RunInProcess(words);
}

// A log of `capacity` rows holding entries 0 to entries - 1, the entry's
// number as its line.
void WriteLog(const std::wstring& path, std::uint32_t capacity, std::int32_t entries)
{
    kx::orka::osdep::EventLogFile log(kx::orka::TaskWString(path.c_str()), capacity, 0);
    REQUIRE(log.IsOpen());
    for (std::int32_t i = 0; i < entries; ++i)
        REQUIRE(log.Write(kx::orka::osdep::AbsTime::Now(), 1000, "kx\\test\\module", i, "an entry"));
}

// The rows' lines, e.g. "249 248 247", shown whole when a check fails.
std::string LinesOf(const Result& result)
{
    if (result.exitCode != 0)
        return "exit code " + std::to_string(result.exitCode) + ": " + fbwfctltest::Utf8(result.err);
    std::string lines;
    const JsonValue document = fbwfctltest::ParseJson(fbwfctltest::Utf8(result.out));
    for (const auto& row : document["rows"])
        lines += (lines.empty() ? "" : " ") + row["line"].dump();
    return lines;
}

std::string Descending(long long from, long long to)
{
    std::string lines;
    for (long long line = from; line >= to; --line)
        lines += (lines.empty() ? "" : " ") + std::to_string(line);
    return lines;
}

} // namespace

TEST_CASE("log reads the ring newest first across its wrap and in any count")
{
    const testsupport::ScratchDirectory scratch;
    // 250 entries in 200 rows: the newest is row 50, the oldest row 51, and
    // the rows span more than one of the reader's blocks on both sides.
    const std::wstring path = scratch.File(L"ring.html");
    WriteLog(path, 200, 250);
    struct Case {
        std::vector<std::wstring> options;
        std::string lines;
    };
    const Case cases[] = {
        {{}, Descending(249, 50)},
        {{L"--count", L"3"}, Descending(249, 247)},
        {{L"--count", L"50"}, Descending(249, 200)},
        {{L"--count", L"51"}, Descending(249, 199)},
        {{L"--count", L"150"}, Descending(249, 100)},
        {{L"--count", L"1000"}, Descending(249, 50)},
        {{L"--since", L"2000-01-01", L"--count", L"2"}, Descending(249, 248)},
        {{L"--since", L"2999-01-01", L"--count", L"2"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> words = {L"log", path, L"--json"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        INFO(c.options.size());
        CHECK(LinesOf(Run(words)) == c.lines);
    }
    // The table shows as many rows, under its header and rule.
    const Result table = Run({L"log", path, L"--count", L"3"});
    REQUIRE(table.exitCode == 0);
    CHECK(std::count(table.out.begin(), table.out.end(), L'\n') == 5);
}

TEST_CASE("log's JSON gives numbers as numbers and texts as written, without the layout's markup")
{
    const testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"fields.html");
    {
        kx::orka::osdep::EventLogFile log(kx::orka::TaskWString(path.c_str()), 10, 0);
        REQUIRE(log.IsOpen());
        REQUIRE(log.Write(kx::orka::osdep::AbsTime::Now(), 1000, "kx\\a<b>&\"c\"\x01", -7,
                          "\n        first line \n        Thrown From Line:12\n\n        <tag> & \"quoted\"\n"));
    }
    const Result result = Run({L"log", path, L"--json"});
    REQUIRE(result.exitCode == 0);
    const auto row = fbwfctltest::ParseJson(fbwfctltest::Utf8(result.out))["rows"].at(0);
    CHECK(row["priority"] == 1000);
    CHECK(row["line"] == -7);
    CHECK(row["module"] == "kx\\a<b>&\"c\"\x01");
    CHECK(row["description"] == "first line Thrown From Line:12 <tag> & \"quoted\"");

    const Result table = Run({L"log", path});
    REQUIRE(table.exitCode == 0);
    CHECK(table.out.find(L"first line Thrown From Line:12 <tag> & \"quoted\"") != std::wstring::npos);
}

TEST_CASE("log without a log yet shows no rows and succeeds")
{
    const testsupport::ScratchDirectory scratch;
    const std::wstring path = scratch.File(L"never-written.html");
    const Result json = Run({L"log", path, L"--json"});
    CHECK(json.exitCode == 0);
    const auto document = fbwfctltest::ParseJson(fbwfctltest::Utf8(json.out));
    CHECK(document["ok"] == true);
    CHECK(document["rows"].is_array());
    CHECK(document["rows"].empty());
    const Result text = Run({L"log", path});
    CHECK(text.exitCode == 0);
    CHECK(text.out.find(L"No rows yet") == 0);
    // A folder that does not exist either: still no log yet, not a failure.
    CHECK(Run({L"log", scratch.File(L"missing\\folder\\x.html")}).exitCode == 0);
}
