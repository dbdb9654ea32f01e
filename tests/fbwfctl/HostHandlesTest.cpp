// The tool is a host program: every string and array handle it makes in the
// host runtime is freed again, on success and on failure, on either filter.
#include <doctest/doctest.h>

#include "VaraControl.h"
#include "fbwfctl/InProcessRun.h"
#include "fbwfctl/ToolRunner.h"

namespace {

using Words = std::vector<std::wstring>;

struct Step {
    Words words;
    int exitCode;
};

// Every command that reads or changes the machine, and the refusals each
// filter gives.
std::vector<Step> Session(bool uwf)
{
    const std::vector<Step> reads = {
        {{L"displayconfig"}, 0},    {{L"displayconfig", L"--json"}, 0},
        {{L"overlaydetail"}, 0},    {{L"overlaydetail", L"--json"}, 0},
        {{L"watch", L"--once"}, 0}, {{L"check"}, 0},
        {{L"export"}, 0},
    };
    std::vector<Step> steps;
    const auto add = [&steps](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    if (uwf) {
        add({{{L"enable"}, 0},
             {{L"addvolume", L"C:"}, 0},
             {{L"addexclusion", L"C:", L"\\Logs"}, 0},
             {{L"addexclusion", L"C:", L"\\Temp"}, 0},
             {{L"sim", L"restart"}, 0},
             {{L"sim", L"cache", L"C:", L"\\a.txt", L"8192"}, 0}});
        add(reads);
        // UWF restores nothing and compresses nothing; a commit it refuses
        // comes back with the library's description.
        add({{{L"restore", L"C:", L"\\a.txt"}, 1},
             {{L"setcompression", L"1"}, 1},
             {{L"sim", L"fail", L"UWF_Volume.CommitFile", L"0x80041002"}, 0},
             {{L"commit", L"C:", L"\\a.txt"}, 1}});
    } else {
        add({{{L"enable"}, 0},
             {{L"addvolume", L"C:"}, 0},
             {{L"addvolume", L"Z:"}, 0},
             {{L"addexclusion", L"C:", L"\\Logs"}, 0},
             {{L"addexclusion", L"C:", L"\\Temp"}, 0},
             {{L"sim", L"restart"}, 0},
             {{L"sim", L"cache", L"C:", L"\\a.txt", L"10", L"1"}, 0},
             {{L"sim", L"cache", L"Z:", L"\\b.txt", L"20"}, 0}});
        add(reads);
        // A file without cached changes is restored already; a read-only
        // one is refused.
        add({{{L"restore", L"C:", L"\\missing.txt"}, 0},
             {{L"sim", L"readonly", L"C:", L"\\a.txt"}, 0},
             {{L"restore", L"C:", L"\\a.txt"}, 1}});
    }
    add({{{L"addexclusion", L"Q:", L"\\x"}, 2}});
    return steps;
}

} // namespace

TEST_CASE("every host handle the tool makes is freed, on success and on failure")
{
    fbwfctltest::SimulatedMachine machine;
    const std::int32_t live = VaraTest_LiveHandles();
    for (const Step& step : Session(fbwfctltest::UnderUwf())) {
        const fbwfctltest::InProcessRun run = fbwfctltest::RunInProcess(step.words);
        INFO(fbwfctltest::Utf8(step.words[0]) << ": " << fbwfctltest::Utf8(run.out + run.err));
        CHECK(run.exitCode == step.exitCode);
    }
    CHECK(VaraTest_LiveHandles() == live);
}
