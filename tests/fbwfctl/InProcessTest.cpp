// The tool's commands run inside the test process, where the stand-ins'
// controls can watch the host runtime's handles and script the write filter.
#include <doctest/doctest.h>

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

Result Run(const std::vector<std::wstring>& words)
{
    fbwfctl::StringSink out, err;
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
        {L"addvolume", L"C:"},
        {L"addvolume", L"D:"},
        {L"addexclusion", L"C:", L"\\Logs"},
        {L"addexclusion", L"C:", L"\\Temp"},
        {L"enable"},
        {L"sim", L"restart"},
        {L"sim", L"cache", L"C:", L"\\a.txt", L"10", L"1"},
        {L"sim", L"cache", L"D:", L"\\b.txt", L"20"},
        {L"displayconfig"},
        {L"displayconfig", L"--json"},
        {L"overlaydetail"},
        {L"overlaydetail", L"--json"},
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
    CHECK(error["description"].type == json::Value::Type::Null);
}
