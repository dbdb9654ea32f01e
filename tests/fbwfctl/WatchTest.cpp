// watch: the overlay cache's use against its threshold, line by line, and as
// one check for monitoring scripts, whose exit code tells the level.
#include <doctest/doctest.h>

#include <algorithm>

#include "fbwfctl/ToolRunner.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;

// Each case caches one file and runs watch --once twice, as text and with --json, and both runs
// must give the same exit code. The threshold is set to 16 and the machine restarted in simulation
// before any case runs.
TEST_CASE("watch --once: exit codes 0, 4 and 5 for the normal, warning and critical levels")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"setthreshold", L"16"});
    Succeeds({L"sim", L"restart"});
    struct Case {
        std::uint32_t cached; // bytes of one cached file; 16 MB is the threshold
        std::vector<std::wstring> levels;
        DWORD exitCode;
        const char* level;
    };
    // Worked numbers against 16,777,216 bytes: 14,000,000 is 83.4% and 15,500,000 is 92.4%.
    // 200,000 is 1.2%, so --warn 1 with --critical 10 gives a warning; with both at 1 it is
    // critical. Equal levels are accepted, while a warn level above the critical one is refused
    // further down.
    const Case cases[] = {
        {0, {}, 0, "normal"},
        {14000000, {}, 4, "warning"},  // 83%: the default warning level is 80%
        {15500000, {}, 5, "critical"}, // 92%: the default critical level is 90%
        {15500000, {L"--warn", L"95", L"--critical=99"}, 0, "normal"},
        // 1.2%, or 6.25% where UWF counts the overlay in whole megabytes.
        {200000, {L"--warn", L"1", L"--critical", L"10"}, 4, "warning"},
        {200000, {L"--warn", L"1", L"--critical", L"1"}, 5, "critical"},
    };
    for (const Case& c : cases) {
        INFO(c.cached << " bytes, level " << c.level);
        if (c.cached > 0)
            Succeeds({L"sim", L"cache", L"C:", L"\\big.bin", std::to_wstring(c.cached)});
        std::vector<std::wstring> words = {L"watch", L"--once"};
        words.insert(words.end(), c.levels.begin(), c.levels.end());
        const ToolRun text = RunFbwfctl(words);
        CHECK(text.exitCode == c.exitCode);
        CHECK(text.err.empty());
        // --once prints exactly one line. A level other than normal ends that line with its name
        // in capitals after two spaces.
        CHECK(std::count(text.out.begin(), text.out.end(), '\n') == 1);
        if (c.exitCode != 0)
            CHECK(Contains(text.out, c.exitCode == 4 ? "  WARNING\n" : "  CRITICAL\n"));

        // The same words plus --json must report the level by its lower-case name.
        words.push_back(L"--json");
        const ToolRun json = RunFbwfctl(words);
        CHECK(json.exitCode == c.exitCode);
        const JsonValue sample = json.Json();
        CHECK(sample["ok"].get<bool>());
        CHECK(sample["level"].get<std::string>() == c.level);
        CHECK(sample["cacheThresholdBytes"].get<std::int64_t>() == 16 * 1024 * 1024);
        // The in-use bytes are checked only as a lower bound, not for equality. The percentage is
        // then checked against them with a 1% relative tolerance; for example 14,000,000 bytes
        // gives about 83.4.
        CHECK(sample["inUseBytes"].get<std::int64_t>() >= c.cached);
        CHECK(sample["percentOfThreshold"].get<double>() ==
              doctest::Approx(100.0 * sample["inUseBytes"].get<std::int64_t>() / (16 << 20)).epsilon(0.01));
    }
}

// No threshold is set here, so the header line reports the default size, which differs under UWF.
TEST_CASE("watch writes one line per interval, as text or as JSON lines")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});

    // --interval and --count take their value either as the next word or after '=', as the JSON
    // run shows.
    const ToolRun text = RunFbwfctl({L"watch", L"--interval", L"1", L"--count", L"2"});
    CHECK(text.exitCode == 0);
    // A line that says what is watched, then the two samples.
    CHECK(std::count(text.out.begin(), text.out.end(), '\n') == 3);
    CHECK(Contains(text.out, fbwfctltest::UnderUwf() ? "of 1,024 MB" : "of 64 MB")); // the stand-ins' defaults

    const ToolRun json = RunFbwfctl({L"watch", L"--interval=1", L"--count=2", L"--json"});
    CHECK(json.exitCode == 0);
    // The JSON form has no header line, so its first line is already the first sample. Everything
    // after the first newline is parsed as the second sample.
    const std::size_t end = json.out.find('\n');
    REQUIRE(end != std::string::npos);
    CHECK(fbwfctltest::ParseJson(json.out.substr(0, end))["level"].get<std::string>() == "normal");
    CHECK(fbwfctltest::ParseJson(json.out.substr(end + 1))["filterEnabled"].get<bool>());
}

// The refused sets are: a warn level above the critical one, a level over 100, a zero interval,
// --once together with --count, and a zero count. Each must exit with 2 and print the watch usage
// on stderr.
TEST_CASE("watch refuses levels and intervals that make no sense")
{
    for (const std::vector<std::wstring>& words :
         {std::vector<std::wstring>{L"watch", L"--warn", L"90", L"--critical", L"80"},
          {L"watch", L"--warn", L"101"},
          {L"watch", L"--interval", L"0"},
          {L"watch", L"--once", L"--count", L"3"},
          {L"watch", L"--count", L"0"}}) {
        const ToolRun run = RunFbwfctl(words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, "usage: fbwfctl watch"));
    }
}
