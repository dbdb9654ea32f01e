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
    const JsonValue dry = Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json();
    CHECK(dry["dryRun"].get<bool>());
    CHECK(Strings(dry["changes"]) ==
          std::vector<std::string>{"enable the write filter", "set the cache threshold to 128 MB",
                                   "turn compression on",
                                   "protect C:", "protect D:", "exclude \\Data\\Keep on C:", "exclude \\Logs on C:"});
    const JsonValue untouched = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK_FALSE(untouched["filterEnabled"].get<bool>());
    CHECK(untouched["volumes"].size() == 0);

    const ToolRun applied = Succeeds({L"apply", file.Path()});
    CHECK(Contains(applied.out, "  protect D:\n"));
    CHECK(Contains(applied.out, "Made 7 changes"));
    Succeeds({L"sim", L"restart"});
    CHECK(Succeeds({L"export"}).out == kDocument);

    const ToolRun again = Succeeds({L"apply", file.Path()});
    CHECK(Contains(again.out, "nothing to do"));
    CHECK(Succeeds({L"apply", file.Path(), L"--json"}).Json()["changes"].size() == 0);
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
    const JsonValue result = Succeeds({L"apply", file.Path(), L"--json"}).Json();
    CHECK(Strings(result["changes"]) ==
          std::vector<std::string>{"enable the write filter", "set the cache threshold to 32 MB",
                                   "unprotect E: and drop its exclusions",
                                   "stop excluding \\Old on C:", "exclude \\New on C:", "disable the write filter"});
    const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK_FALSE(next["filterEnabled"].get<bool>());
    CHECK(next["cacheThresholdBytes"].get<std::int64_t>() == 32 * 1024 * 1024);
    REQUIRE(next["volumes"].size() == 1);
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Logs", "\\New"});
    // Fields left out are left as they are.
    const DocumentFile partial(R"({"configurationFormat": 1, "compression": true})");
    CHECK(Strings(Succeeds({L"apply", partial.Path(), L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"enable the write filter", "turn compression on", "disable the write filter"});
}

TEST_CASE("a document in UTF-16 with a byte-order mark is read; without one the message names the encoding")
{
    SimulatedMachine machine;
    const std::string document = "{\"configurationFormat\": 1, \"compression\": true}";
    std::string littleEndian = "\xFF\xFE";
    std::string bare;
    for (const char c : document) {
        littleEndian += std::string{c, '\0'};
        bare += std::string{c, '\0'};
    }
    const DocumentFile marked(littleEndian);
    CHECK(Strings(Succeeds({L"apply", marked.Path(), L"--dry-run", L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"enable the write filter", "turn compression on", "disable the write filter"});

    const DocumentFile unmarked(bare);
    const ToolRun run = RunFbwfctl({L"apply", unmarked.Path()});
    CHECK(run.exitCode == 2);
    CHECK(Contains(run.err, "looks like UTF-16 little-endian text without a byte-order mark"));
}

TEST_CASE("a bad document is a usage error naming its line and field, and changes nothing")
{
    struct Case {
        const char* document;
        const char* complaint;
    };
    const Case cases[] = {
        {"{\n  \"configurationFormat\": 1,\n  \"compresion\": true\n}",
         "line 3, /compresion: unknown field \"compresion\""},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": \"128\"\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\" must be a whole number from 0 to 65535"},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": 12.5\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\""},
        {"{\n  \"configurationFormat\": 1,\n  \"filterEnabled\": 1\n}",
         "line 3, /filterEnabled: \"filterEnabled\" must be true or false"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n    {\"exclusions\": []}\n  ]\n}",
         "line 4, /volumes/0: \"volume\" is missing"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n"
         "    {\"volume\": \"C:\",\n     \"exclusions\": [\"Logs\"]}\n  ]\n}",
         "line 5, /volumes/0/exclusions/0: \"exclusions\": path \"Logs\" must start with a backslash"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\"}, {\"volume\": \"c:\"}]\n}",
         "line 3, /volumes/1/volume: \"volume\": c: is listed twice"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n  }\n}", "line 4: invalid JSON"},
        {"{\"filterEnabled\": true}", "line 1: \"configurationFormat\" is missing"},
        {"{\"configurationFormat\": 2}", "line 1, /configurationFormat: \"configurationFormat\" must be 1"},
        {"[]", "line 1: the document must be a JSON object"},
        {"{\n  \"configurationFormat\": 1,\n  \"compression\": true,\n  \"compression\": false\n}",
         "line 4, /compression: key \"compression\" is given twice, first on line 3"},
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
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"].size() == 0);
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
    const JsonValue document = run.Json();
    CHECK_FALSE(document["ok"].get<bool>());
    CHECK(document["error"]["status"].get<std::int64_t>() == -311041);
    CHECK(document["error"]["statusName"].get<std::string>() == "KX_FBWF_NOT_VALID_VOLUME");
    CHECK(Strings(document["applied"]) == std::vector<std::string>{"enable the write filter", "protect C:"});
    CHECK(document["refused"].get<std::string>() == "protect Q");
    CHECK(Strings(document["notApplied"]) == std::vector<std::string>{"exclude \\Logs on C:"});
    const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK(next["filterEnabled"].get<bool>());
    REQUIRE(next["volumes"].size() == 1);
    CHECK(next["volumes"][0]["exclusions"].size() == 0);
}
