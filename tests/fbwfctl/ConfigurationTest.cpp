// Configuration as code: export prints the next session's configuration as a
// JSON document, apply makes a machine's next session match one.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/VolumeNames.h"
#include "fbwfctl/output/Json.h"

using fbwfctltest::Contains;
using fbwfctltest::Descriptions;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Strings;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;

namespace {

// As export prints it: the round trip must give these very bytes back. UWF
// has no compression: its export says false, and apply refuses true.
std::string ExportedDocument()
{
    return std::string(R"({
  "configurationFormat": 1,
  "filterEnabled": true,
  "cacheThresholdMB": 128,
  "compression": )") +
           (UnderUwf() ? "false" : "true") + R"(,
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
      "volume": "Z:",
      "exclusions": []
    }
  ]
}
)";
}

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

// C:\Data for the scope's life, as the document's \Data\Keep needs: UWF
// excludes a path only within an existing folder. Removed again if made here.
class DataFolder {
public:
    DataFolder() : made(CreateDirectoryW(L"C:\\Data", nullptr) != FALSE) {}
    ~DataFolder()
    {
        if (made)
            RemoveDirectoryW(L"C:\\Data");
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

private:
    bool made;
};

// The machine's whole configuration as the tool shows it, both sessions.
std::string State()
{
    return Succeeds({L"displayconfig", L"--json"}).out;
}

// Filter on now and next, C: protected with \Old and \Logs excluded, Z:
// protected; the next session's cache threshold 32 MB, set before the
// restart, as UWF takes it only while off now.
void SetUpMachine(bool restart = true)
{
    Succeeds({L"enable"});
    Succeeds({L"setthreshold", L"32"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addvolume", L"Z:"});
    Succeeds({L"addexclusion", L"C:", L"\\Old"});
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    if (restart)
        Succeeds({L"sim", L"restart"});
}

// A JSON string of the text.
std::string Quoted(const std::wstring& text)
{
    return fbwfctl::JsonString(text).dump();
}

// A document of one cache setting, and the change apply makes of it with
// the filter off for the next session: UWF has no compression, and takes a
// new maximum size while it is off now.
struct OneChange {
    std::string document;
    std::string change;
};
OneChange OneSettingChange()
{
    if (UnderUwf())
        return {R"({"configurationFormat": 1, "cacheThresholdMB": 64})", "set the cache threshold to 64 MB"};
    return {R"({"configurationFormat": 1, "compression": true})", "turn compression on"};
}

// apply of a document, for real or as a dry run.
std::vector<std::wstring> ApplyWords(const std::wstring& path, bool dryRun)
{
    std::vector<std::wstring> words{L"apply", path};
    if (dryRun)
        words.push_back(L"--dry-run");
    return words;
}

} // namespace

TEST_CASE("apply to a fresh machine, restart, export: the same document; a second apply has nothing to do")
{
    SimulatedMachine machine;
    const DataFolder data;
    const std::string document = ExportedDocument();
    const DocumentFile file(document);

    // A dry run lists the changes and makes none. The write filter changes
    // the cache and the volumes only while it is on for the next session.
    const std::string before = State();
    const JsonValue dry = Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json();
    CHECK(dry["dryRun"].get<bool>());
    std::vector<std::string> changes{"enable the write filter", "set the cache threshold to 128 MB"};
    if (!UnderUwf()) // UWF has no compression to turn on
        changes.push_back("turn compression on");
    for (const char* change : {"protect C:", "protect Z:", "exclude \\Data\\Keep on C:", "exclude \\Logs on C:"})
        changes.push_back(change);
    CHECK(Descriptions(dry["changes"]) == changes);
    CHECK(State() == before);

    const ToolRun applied = Succeeds({L"apply", file.Path()});
    CHECK(Contains(applied.out, "  protect Z:\n"));
    CHECK(Contains(applied.out, "Made " + std::to_string(changes.size()) + " changes"));
    Succeeds({L"sim", L"restart"});
    CHECK(Succeeds({L"export"}).out == document);

    const ToolRun again = Succeeds({L"apply", file.Path()});
    CHECK(Contains(again.out, "nothing to do"));
    CHECK(Succeeds({L"apply", file.Path(), L"--json"}).Json()["changes"].size() == 0);
}

TEST_CASE("a document names a volume in any form Windows gives it, and each is the volume the write filter lists")
{
    SimulatedMachine machine;
    const DataFolder data;
    const DocumentFile file(ExportedDocument());
    Succeeds({L"apply", file.Path()});
    // Device names, GUID names and letters in either case: the same
    // configuration, so nothing to do, whatever form the write filter uses.
    const std::vector<std::wstring> c = fbwfctltest::VolumeNames(L"C:");
    const std::vector<std::wstring> z = fbwfctltest::VolumeNames(L"Z:");
    for (std::size_t form = 0; form < c.size(); ++form) {
        const std::string document = "{\"configurationFormat\": 1, \"filterEnabled\": true, \"volumes\": [\n"
                                     "  {\"volume\": " +
                                     Quoted(c[form]) +
                                     ", \"exclusions\": [\"\\\\logs\", \"\\\\DATA\\\\keep\"]},\n"
                                     "  {\"volume\": " +
                                     Quoted(z[(form + 1) % z.size()]) + "}]}";
        INFO(document);
        const DocumentFile named(document);
        const JsonValue result = Succeeds({L"apply", named.Path(), L"--json"}).Json();
        CHECK(result["changes"].size() == 0);
    }
    // Tables show drive letters; JSON the letter and the write filter's name.
    const JsonValue volumes = Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"];
    REQUIRE(volumes.size() == 2);
    CHECK(volumes[0]["volume"].get<std::string>() == "C:");
    CHECK((volumes[0]["filterName"].get<std::string>() == "C:" ||
           volumes[0]["filterName"].get<std::string>() == fbwfctltest::Utf8(fbwfctltest::DeviceName(L"C:"))));
    CHECK(volumes[1]["volume"].get<std::string>() == "Z:");

    // One volume twice under two names is a mistake of the document.
    const DocumentFile twice("{\"configurationFormat\": 1, \"volumes\": [{\"volume\": \"c:\"},\n"
                             "  {\"volume\": " +
                             Quoted(c[2]) + "}]}");
    const ToolRun run = RunFbwfctl({L"apply", twice.Path()});
    CHECK(run.exitCode == 2);
    CHECK(Contains(run.err, "line 2: \"volume\": " + fbwfctltest::Utf8(c[2]) + " is C:, listed twice."));
}

TEST_CASE("apply undoes what the document does not hold, and keeps the filter off when it says so")
{
    SimulatedMachine machine;
    SetUpMachine();
    auto document = [](bool threshold) {
        return std::string(R"({"configurationFormat": 1, "filterEnabled": false, )") +
               (threshold ? R"("cacheThresholdMB": 64, )" : "") +
               R"("volumes": [{"volume": "c:", "exclusions": ["\\LOGS", "\\New"]}]})";
    };
    std::vector<std::string> changes{"unprotect Z: and drop its exclusions",
                                     "stop excluding \\Old on C:", "exclude \\New on C:", "disable the write filter"};
    std::int64_t thresholdMB = 32;
    if (UnderUwf()) {
        // UWF takes a new maximum size only while it is off now: refused,
        // with the way to do it, before anything changes. Without it, the
        // rest is done.
        const std::string before = State();
        const DocumentFile threshold(document(true));
        const ToolRun refused = RunFbwfctl({L"apply", threshold.Path()});
        CHECK(refused.exitCode == 1);
        CHECK(Contains(fbwfctltest::Unwrapped(refused.err),
                       "apply changes nothing: \"set the cache threshold to 64 MB\": the Unified Write Filter (UWF) "
                       "changes its overlay's maximum size only while it is off in the current session, and it is "
                       "on. Run \"fbwfctl disable\", restart the machine, then apply the document again."));
        CHECK(State() == before);
    } else {
        // The cache's settings change only while the filter is enabled for
        // the next session: apply enables it for them and disables it again.
        changes.insert(changes.begin(), "set the cache threshold to 64 MB");
        thresholdMB = 64;
    }
    const DocumentFile file(document(!UnderUwf()));
    const JsonValue result = Succeeds({L"apply", file.Path(), L"--json"}).Json();
    CHECK(Descriptions(result["changes"]) == changes);
    const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK_FALSE(next["filterEnabled"].get<bool>());
    CHECK(next["cacheThresholdBytes"].get<std::int64_t>() == thresholdMB * 1024 * 1024);
    REQUIRE(next["volumes"].size() == 1);
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Logs", "\\New"});
    FBWF_ONLY("UWF, on now, takes no cache setting: it has no compression, and a new maximum size waits for it "
              "to be off now");
    // Fields left out are left as they are.
    const DocumentFile partial(R"({"configurationFormat": 1, "compression": true})");
    CHECK(Descriptions(Succeeds({L"apply", partial.Path(), L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"enable the write filter", "turn compression on", "disable the write filter"});
}

TEST_CASE("a document in UTF-16 with a byte-order mark is read; without one the message names the encoding")
{
    SimulatedMachine machine;
    const OneChange one = OneSettingChange();
    const std::string document = one.document;
    std::string littleEndian = "\xFF\xFE";
    std::string bare;
    for (const char c : document) {
        littleEndian += std::string{c, '\0'};
        bare += std::string{c, '\0'};
    }
    const DocumentFile marked(littleEndian);
    CHECK(Descriptions(Succeeds({L"apply", marked.Path(), L"--dry-run", L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"enable the write filter", one.change, "disable the write filter"});

    const DocumentFile unmarked(bare);
    const ToolRun run = RunFbwfctl({L"apply", unmarked.Path()});
    CHECK(run.exitCode == 2);
    CHECK(Contains(run.err, "looks like UTF-16 little-endian text without a byte-order mark"));
}

TEST_CASE("a bad document is a usage error naming its line and field, and changes nothing")
{
    struct Case {
        std::string document;
        std::string complaint;
    };
    // The write filter's range, and the numbers just past it.
    struct Range {
        const char* below;
        const char* above;
        std::string complaint;
    };
    const Range range = UnderUwf() ? Range{"0", "65536", "must be a whole number from 1 to 65535"}
                                   : Range{"15", "1025", "must be a whole number from 16 to 1024"};
    const Case cases[] = {
        {"{\n  \"configurationFormat\": 1,\n  \"compresion\": true\n}",
         "line 3, /compresion: unknown field \"compresion\""},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": \"128\"\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\" " + range.complaint},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": 12.5\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\""},
        // The write filter's range: nothing is changed before it would refuse.
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": " + std::string(range.below) + "\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\" " + range.complaint + ", the write filter's range."},
        {"{\n  \"configurationFormat\": 1,\n  \"cacheThresholdMB\": " + std::string(range.above) + "\n}",
         "line 3, /cacheThresholdMB: \"cacheThresholdMB\" " + range.complaint},
        {"{\n  \"configurationFormat\": 1,\n  \"filterEnabled\": 1\n}",
         "line 3, /filterEnabled: \"filterEnabled\" must be true or false"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n    {\"exclusions\": []}\n  ]\n}",
         "line 4, /volumes/0: \"volume\" is missing"},
        // A tab where "\\temp" was meant: the path would name another file.
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n"
         "    {\"volume\": \"C:\",\n     \"exclusions\": [\"\\\\Logs\\temp\"]}\n  ]\n}",
         "line 5, /volumes/0/exclusions/0: \"exclusions\": path \"\\Logs\\u0009emp\" holds a control character"},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\"}, {\"volume\": \"c:\"}]\n}",
         "line 3, /volumes/1/volume: \"volume\": c: is listed twice"},
        // A typo names no volume: before, apply unprotected every volume.
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n    {\"volume\": \"C\"}\n  ]\n}",
         "line 4: \"volume\": \"C\" names no volume of this machine."},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\"},\n {\"volume\": \"Q:\"}]\n}",
         "line 4: \"volume\": \"Q:\" names no volume of this machine."},
        // A NUL would end the name early and name another volume or path.
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\\u0000X\"}]\n}",
         "line 3, /volumes/0/volume: \"volume\": \"C:\\u0000X\" holds a NUL character."},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\",\n"
         "    \"exclusions\": [\"\\\\Lo\\u0000gs\"]}]\n}",
         "line 4, /volumes/0/exclusions/0: \"exclusions\": \"\\Lo\\u0000gs\" holds a NUL character."},
        {"{\n  \"configurationFormat\": 1,\n  \"volumes\": [\n  }\n}", "line 4: invalid JSON"},
        {"{\"filterEnabled\": true}", "line 1: \"configurationFormat\" is missing"},
        {"{\"configurationFormat\": 2}", "line 1, /configurationFormat: \"configurationFormat\" must be 1"},
        {"[]", "line 1: the document must be a JSON object"},
        {"{\n  \"configurationFormat\": 1,\n  \"compression\": true,\n  \"compression\": false\n}",
         "line 4, /compression: key \"compression\" is given twice, first on line 3"},
    };
    SimulatedMachine machine;
    SetUpMachine();
    const std::string before = State();
    for (const Case& c : cases) {
        INFO(c.document);
        const DocumentFile file(c.document);
        for (const bool dryRun : {false, true}) {
            const ToolRun run = RunFbwfctl(ApplyWords(file.Path(), dryRun));
            CHECK(run.exitCode == 2);
            CHECK(Contains(run.err, "config.json " + c.complaint));
            CHECK(Contains(run.err, "usage: fbwfctl apply FILE [--dry-run]"));
            CHECK(run.err.find('\0') == std::string::npos);
        }
    }
    const ToolRun missing = RunFbwfctl({L"apply", L"Z:\\no\\such\\file.json"});
    CHECK(missing.exitCode == 2);
    CHECK(Contains(missing.err, "cannot read"));
    CHECK(State() == before);
}

TEST_CASE("an exclusion can be removed only while FBWF is on now: apply says so and changes nothing; UWF removes "
          "one for the next session at any time")
{
    SimulatedMachine machine;
    SetUpMachine(false); // the filter is on for the next session, not the current one
    const std::string before = State();
    const DocumentFile file(R"({"configurationFormat": 1, "cacheThresholdMB": 128,
                                "volumes": [{"volume": "C:", "exclusions": ["\\Logs"]}]})");
    if (UnderUwf()) {
        // UWF refuses the last exclusion, whose folder does not exist: the
        // apply undoes what it added.
        const DocumentFile refused(R"({"configurationFormat": 1, "volumes": [
                                       {"volume": "C:", "exclusions": ["\\Logs", "\\New", "\\Old", "\\Zz\\Sub"]},
                                       {"volume": "Z:"}]})");
        const ToolRun undone = RunFbwfctl({L"apply", refused.Path(), L"--json"});
        CHECK(undone.exitCode == 2); // the filter refused an argument
        CHECK(undone.Json()["undone"].size() > 0);
        CHECK(State() == before);

        Succeeds({L"apply", file.Path()});
        const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
        CHECK(next["cacheThresholdBytes"].get<std::int64_t>() == 128 * 1024 * 1024);
        CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\Logs"});
        return;
    }
    for (const bool dryRun : {false, true}) {
        std::vector<std::wstring> words = ApplyWords(file.Path(), dryRun);
        const ToolRun text = RunFbwfctl(words);
        CHECK(text.exitCode == 1);
        CHECK(text.out.empty());
        const std::string said = fbwfctltest::Unwrapped(text.err);
        CHECK(Contains(said, "apply changes nothing: \"stop excluding \\Old on C:\" needs the write filter on in "
                             "the current session, and it is off."));
        CHECK(Contains(said, "restart the machine"));

        words.push_back(L"--json");
        const ToolRun json = RunFbwfctl(words);
        CHECK(json.exitCode == 1);
        const JsonValue document = json.Json();
        CHECK(document["error"]["kind"].get<std::string>() == "plan");
        CHECK(document["unchanged"].get<bool>());
        CHECK(document["undone"].size() == 0);
    }
    CHECK(State() == before);
}

TEST_CASE("apply compares names as the write filter does: equal only when they differ in case alone")
{
    SimulatedMachine machine;
    SetUpMachine();
    // A soft hyphen is a character of its own; ß is not ss.
    const DocumentFile file("{\"configurationFormat\": 1, \"volumes\": [{\"volume\": \"C:\", \"exclusions\": "
                            "[\"\\\\old\", \"\\\\Lo\u00ADgs\", \"\\\\stra\u00DFe\", \"\\\\strasse\"]},"
                            " {\"volume\": \"Z:\"}]}");
    const JsonValue dry = Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json();
    CHECK(Descriptions(dry["changes"]) ==
          std::vector<std::string>{"stop excluding \\Logs on C:", "exclude \\Lo\u00ADgs on C:",
                                   "exclude \\stra\u00DFe on C:", "exclude \\strasse on C:"});
    Succeeds({L"apply", file.Path()});
    const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    CHECK(Strings(next["volumes"][0]["exclusions"]).size() == 4);
    CHECK(Succeeds({L"apply", file.Path(), L"--json"}).Json()["changes"].size() == 0);
}

TEST_CASE("exclusions kept unlisted for an unprotected volume are set too once apply protects it again")
{
    // C:'s exclusion \Kept stays with it while unprotected, unlisted.
    auto setUp = [](bool restart) {
        Succeeds({L"sim", L"reset"});
        Succeeds({L"enable"});
        Succeeds({L"addvolume", L"C:"});
        Succeeds({L"addexclusion", L"C:", L"\\Kept"});
        if (restart)
            Succeeds({L"sim", L"restart"});
        Succeeds({L"removevolume", L"C:", L"0"});
    };
    SimulatedMachine machine;
    const DocumentFile file(R"({"configurationFormat": 1, "volumes": [{"volume": "C:", "exclusions": ["\\New"]}]})");

    setUp(true);
    const JsonValue result = Succeeds({L"apply", file.Path(), L"--json"}).Json();
    CHECK(Descriptions(result["changes"]) ==
          std::vector<std::string>{"protect C:", "stop excluding \\Kept on C:", "exclude \\New on C:"});
    const JsonValue next = Succeeds({L"displayconfig", L"--json"}).Json()["next"];
    REQUIRE(next["volumes"].size() == 1);
    CHECK(Strings(next["volumes"][0]["exclusions"]) == std::vector<std::string>{"\\New"});

    // With the filter off now, FBWF cannot remove \Kept: apply protects C:,
    // sees it, and unprotects C: again, keeping its exclusion as it was. UWF
    // removes it.
    setUp(false);
    if (UnderUwf()) {
        Succeeds({L"apply", file.Path()});
        CHECK(Strings(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0]["exclusions"]) ==
              std::vector<std::string>{"\\New"});
        return;
    }
    const std::string before = State();
    const ToolRun refused = RunFbwfctl({L"apply", file.Path()});
    CHECK(refused.exitCode == 1);
    const std::string said = fbwfctltest::Unwrapped(refused.err);
    CHECK(Contains(said, "apply stopped: \"stop excluding \\Kept on C:\" needs the write filter on in the current "
                         "session"));
    CHECK(Contains(refused.out, "Undoing the changes made, newest first:\n"
                                "  unprotect C:, keeping its exclusions\n"));
    CHECK(Contains(refused.err, "It undid the changes it had made, newest first, with 1 undo (shown above as it "
                                "made them).\nThe next session is as apply found it.\n"));
    CHECK(State() == before);
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    CHECK(Strings(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"][0]["exclusions"]) ==
          std::vector<std::string>{"\\Kept"});
}

TEST_CASE("a document of 20,000 exclusions is planned whole, in its own order, and a name given twice is found")
{
    SimulatedMachine machine;
    SetUpMachine();
    const int count = 20000;
    auto document = [&](const std::string& last) {
        std::string text =
            "{\"configurationFormat\": 1, \"volumes\": [{\"volume\": \"C:\", \"exclusions\": [\"\\\\OLD\"";
        for (int i = 1; i < count - 1; ++i)
            text += ",\n\"\\\\Data\\\\d" + std::to_string(count - i) + "\"";
        return text + ",\n\"" + last + "\"]}, {\"volume\": \"Z:\"}]}";
    };
    const DocumentFile file(document("\\\\Data\\\\last"));
    const JsonValue dry = Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json();
    const std::vector<std::string> changes = Descriptions(dry["changes"]);
    // \OLD is C:'s \Old: one removal and every other exclusion added.
    REQUIRE(changes.size() == count);
    CHECK(changes[0] == "stop excluding \\Logs on C:");
    CHECK(changes[1] == "exclude \\Data\\d19999 on C:");
    CHECK(changes[count - 2] == "exclude \\Data\\d2 on C:");
    CHECK(changes[count - 1] == "exclude \\Data\\last on C:");

    // The same name as the 2nd, in another case, on the last line.
    const DocumentFile twice(document("\\\\DATA\\\\D19999"));
    const ToolRun refused = RunFbwfctl({L"apply", twice.Path(), L"--dry-run"});
    CHECK(refused.exitCode == 2);
    CHECK(Contains(refused.err, "line " + std::to_string(count)));
    CHECK(Contains(refused.err, "\\DATA\\D19999 is listed twice."));
}

TEST_CASE("apply --json gives each change as a record: action, setting, volume, path, the value before and after")
{
    SimulatedMachine machine;
    SetUpMachine();
    // UWF, on now, takes no new maximum size: its document leaves it out.
    const DocumentFile file(std::string(R"({"configurationFormat": 1, )") +
                            (UnderUwf() ? "" : R"("cacheThresholdMB": 64,)") + R"(
        "volumes": [{"volume": "C:", "exclusions": ["\\Old", "\\New"]}]})");
    JsonValue expected = JsonValue::parse(R"([
      {"session": "next", "action": "set", "setting": "cacheThresholdBytes", "volume": null, "path": null,
       "old": 33554432, "new": 67108864, "description": "set the cache threshold to 64 MB"},
      {"session": "next", "action": "unprotectAndDropExclusions", "setting": null, "volume": "Z:", "path": null,
       "old": true, "new": false, "description": "unprotect Z: and drop its exclusions"},
      {"session": "next", "action": "removeExclusion", "setting": null, "volume": "C:", "path": "\\Logs",
       "old": true, "new": false, "description": "stop excluding \\Logs on C:"},
      {"session": "next", "action": "addExclusion", "setting": null, "volume": "C:", "path": "\\New",
       "old": false, "new": true, "description": "exclude \\New on C:"}])");
    if (UnderUwf())
        expected.erase(0);
    CHECK(Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json()["changes"] == expected);
    CHECK(Succeeds({L"apply", file.Path(), L"--json"}).Json()["changes"] == expected);
}

TEST_CASE("diff and apply agree: each difference diff shows is one change apply plans, and none means nothing to do")
{
    SimulatedMachine machine;
    SetUpMachine();
    struct Case {
        const char* document;
        std::size_t differences; // besides filterEnabled
        bool uwfTakesIt = true;  // false: cache settings that UWF, on now, refuses
    };
    const Case cases[] = {
        {R"({"configurationFormat": 1, "filterEnabled": true, "cacheThresholdMB": 32,
             "volumes": [{"volume": "c:", "exclusions": ["\\LOGS", "\\old"]}, {"volume": "Z:"}]})",
         0},
        {R"({"configurationFormat": 1, "volumes": [{"volume": "C:"}, {"volume": "Z:", "exclusions": []}]})", 0},
        {R"({"configurationFormat": 1, "cacheThresholdMB": 64, "compression": true, "preallocation": false})", 2,
         false},
        {R"({"configurationFormat": 1, "filterEnabled": false,
             "volumes": [{"volume": "C:", "exclusions": ["\\Logs", "\\New"]}]})",
         3},
        {R"({"configurationFormat": 1, "volumes": [{"volume": "Z:", "exclusions": ["\\A", "\\B"]}]})", 3},
    };
    for (const Case& row : cases) {
        INFO(row.document);
        if (UnderUwf() && !row.uwfTakesIt)
            continue;
        const DocumentFile file(row.document);
        const JsonValue diff = Succeeds({L"diff", file.Path(), L"--json"}).Json();
        std::size_t differences = 0;
        for (const JsonValue& record : diff["differences"])
            if (record.value("name", "") != "filterEnabled")
                ++differences;
        std::size_t changes = 0;
        for (const std::string& change :
             Descriptions(Succeeds({L"apply", file.Path(), L"--dry-run", L"--json"}).Json()["changes"]))
            if (change != "enable the write filter" && change != "disable the write filter")
                ++changes;
        CHECK(differences == row.differences);
        CHECK(changes == differences);
        CHECK(diff["identical"].get<bool>() == (diff["differences"].size() == 0));
    }
}
