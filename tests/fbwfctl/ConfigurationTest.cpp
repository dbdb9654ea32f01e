// Configuration as code: export prints the next session's configuration as a
// JSON document, apply makes a machine's next session match one.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Strings;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;

namespace {

// As export prints it: the round trip must give these very bytes back.
const char* const kDocument = R"({
  "configurationFormat": 1,
  "filterEnabled": true,
  "cacheThresholdMB": 128,
  "compression": true,
  "preallocation": false,
  "volumes": [
    {
      "volume": "C:",
      "exclusions": [
        "\\Data\\Keep",
        "\\Logs"
      ]
    },
    {
      "volume": "D:",
      "exclusions": []
    }
  ]
}
)";

// A configuration file in a scratch folder for the scope's life.
class DocumentFile {
public:
    explicit DocumentFile(const std::string& text) : path(folder.File(L"config.json"))
    {
        testsupport::WriteFileBytes(path, text);
    }
    const std::wstring& Path() const { return path; }

private:
    testsupport::ScratchDirectory folder;
    std::wstring path;
};

} // namespace

TEST_CASE("apply to a fresh machine, restart, export: the same document; a second apply has nothing to do")
{
    SimulatedMachine machine;
    const DocumentFile file(kDocument);

    // A dry run lists the changes and makes none.
    const json::Value dry = Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json();
    CHECK(dry["dryRun"].boolean);
    CHECK(Strings(dry["changes"]) ==
          std::vector<std::string>{"enable the write filter", "set the cache threshold to 128 MB",
                                   "turn compression on",
                                   "protect C:", "protect D:", "exclude \\Data\\Keep on C:", "exclude \\Logs on C:"});
    const json::Value untouched = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK_FALSE(untouched["filterEnabled"].boolean);
    CHECK(untouched["volumes"].Size() == 0);

    const ToolRun applied = Succeeds({L"apply", file.Path()});
    CHECK(Contains(applied.out, "  protect D:\n"));
    CHECK(Contains(applied.out, "Made 7 changes"));
    Succeeds({L"sim", L"restart"});
    CHECK(Succeeds({L"export"}).out == kDocument);

    const ToolRun again = Succeeds({L"apply", file.Path()});
    CHECK(Contains(again.out, "nothing to do"));
    CHECK(Succeeds({L"apply", file.Path(), L"--json"}).Json()["changes"].Size() == 0);
}

TEST_CASE("apply undoes what the document does not hold, and keeps the filter off when it says so")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"E:"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Old"});
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    // The filter runs now, which removing an exclusion needs, and is off
    // for the next session.
    Succeeds({L"sim", L"restart"});
    Succeeds({L"disable"});
    // The cache's settings change only while the filter is enabled for the
    // next session: apply enables it for them and disables it again.
    const DocumentFile file(R"({"configurationFormat": 1, "filterEnabled": false, "cacheThresholdMB": 32,
                                "volumes": [{"volume": "c:", "exclusions": ["\\LOGS", "\\New"]}]})");
    const json::Value result = Succeeds({L"apply", file.Path(), L"--json"}).Json();
    CHECK(Strings(result["changes"]) ==
          std::vector<std::string>{"enable the write filter", "set the cache threshold to 32 MB",
                                   "unprotect E: and drop its exclusions",
                                   "stop excluding \\Old on C:", "exclude \\New on C:", "disable the write filter"});
    const json::Value next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK_FALSE(next["filterEnabled"].boolean);
    CHECK(next["cacheThresholdBytes"].number == 32 * 1024 * 1024);
    REQUIRE(next["volumes"].Size() == 1);
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Logs", "\\New"});
    // Fields left out are left as they are.
    const DocumentFile partial(R"({"configurationFormat": 1, "compression": true})");
    CHECK(Strings(Succeeds({L"apply", partial.Path(), L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"enable the write filter", "turn compression on", "disable the write filter"});
}

TEST_CASE("a bad document is a usage error naming its line and field, and changes nothing")
{
    struct Case {
        const char* document;
        const char* complaint;
    };
    const Case cases[] = {
        {"{\n  \"configurationFormat\": 1,\n  \"compresion\": true\n}", "line 3: unknown field \"compresion\""},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": \"128\"\n}",
         "line 3: \"cacheThresholdMB\" must be a whole number from 0 to 65535"},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": 12.5\n}", "line 3: \"cacheThresholdMB\""},
        {"{\n  \"configurationFormat\": 1,\n  \"filterEnabled\": 1\n}",
         "line 3: \"filterEnabled\" must be true or false"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n    {\"exclusions\": []}\n  ]\n}",
         "line 4: \"volume\" is missing"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n"
         "    {\"volume\": \"C:\",\n     \"exclusions\": [\"Logs\"]}\n  ]\n}",
         "line 5: \"exclusions\": path \"Logs\" must start with a backslash"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\"}, {\"volume\": \"c:\"}]\n}",
         "line 3: \"volume\": c: is listed twice"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n  }\n}", "line 4: invalid JSON"},
        {"{\"filterEnabled\": true}", "line 1: \"configurationFormat\" is missing"},
        {"{\"configurationFormat\": 2}", "line 1: \"configurationFormat\" must be 1"},
        {"[]", "line 1: the document must be a JSON object"},
    };
    SimulatedMachine machine;
    for (const Case& c : cases) {
        INFO(c.document);
        const DocumentFile file(c.document);
        const ToolRun run = RunFbwfctl({L"apply", file.Path()});
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, "config.json " + std::string(c.complaint)));
        CHECK(Contains(run.err, "usage: fbwfctl apply FILE [--dry-run]"));
    }
    const ToolRun missing = RunFbwfctl({L"apply", L"Z:\\no\\such\\file.json"});
    CHECK(missing.exitCode == 2);
    CHECK(Contains(missing.err, "cannot read"));
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"].Size() == 0);
}

TEST_CASE("a refusal midway stops apply, which says what it applied and what not, and exits with 1")
{
    SimulatedMachine machine;
    // Q is no volume: the write filter refuses to protect it.
    const DocumentFile file(R"({"configurationFormat": 1, "filterEnabled": true,
        "volumes": [{"volume": "C:", "exclusions": ["\\Logs"]}, {"volume": "Q"}]})");
    const ToolRun text = RunFbwfctl({L"apply", file.Path()});
    CHECK(text.exitCode == 1);
    CHECK(Contains(text.err, "error -311041: The given volume is not valid or not protected by FBWF.\n"));
    CHECK(Contains(text.err, "apply stopped at \"protect Q\""));

    Succeeds({L"sim", L"reset"});
    const ToolRun run = RunFbwfctl({L"apply", file.Path(), L"--json"});
    CHECK(run.exitCode == 1);
    const json::Value document = run.Json();
    CHECK_FALSE(document["ok"].boolean);
    CHECK(document["error"]["status"].number == -311041);
    CHECK(document["error"]["statusName"].string == "KX_FBWF_NOT_VALID_VOLUME");
    CHECK(Strings(document["applied"]) == std::vector<std::string>{"enable the write filter", "protect C:"});
    CHECK(document["refused"].string == "protect Q");
    CHECK(Strings(document["notApplied"]) == std::vector<std::string>{"exclude \\Logs on C:"});
    const json::Value next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK(next["filterEnabled"].boolean);
    REQUIRE(next["volumes"].Size() == 1);
    CHECK(next["volumes"][0]["exclusions"].Size() == 0);
}
