// Every --json output speaks one vocabulary: one envelope, names that carry
// their units, times in ISO 8601 UTC, and usage errors without shell advice.
#include <doctest/doctest.h>

#include <regex>
#include <set>

#include "fbwfctl/ToolRunner.h"

using namespace fbwfctltest;

namespace {

// Numbers whose names carry no unit because they have none, and the values
// of records whose "setting" or "name" carries it.
const std::set<std::string> kCounts = {"status", "result", "fileCount", "folderCount", "unknownKindCount",
                                       "openHandles", "configurationFormat", "line", "value", "document", "machine",
                                       "old", "new", "priority",
                                       // the registry values of logsettings, by the library's names
                                       "ShowReleaseAsserts", "ReleaseAssertLogFileSize"};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each member, at any depth, against the vocabulary.
void CheckMembers(const JsonValue& value, const std::string& where)
{
    if (value.is_array()) {
        for (const JsonValue& element : value)
            CheckMembers(element, where + "[]");
        return;
    }
    if (!value.is_object())
        return;
    for (const auto& member : value.items()) {
        const std::string& name = member.key();
        INFO(where << "/" << name);
        if (member.value().is_number())
            CHECK((kCounts.count(name) == 1 || EndsWith(name, "Bytes") || EndsWith(name, "MB") ||
                   EndsWith(name, "Count") || name == "percentOfThreshold"));
        if (name == "time")
            CHECK(
                std::regex_match(member.value().get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
        CheckMembers(member.value(), where + "/" + name);
    }
}

} // namespace

TEST_CASE("every --json output has the envelope and names that carry their units")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"sim", L"cache", L"C:", L"\\Data\\a.txt", L"4096", L"1"});
    const testsupport::ScratchDirectory folder;
    const std::wstring document = folder.File(L"next.json");
    testsupport::WriteFileBytes(document, Succeeds({L"export"}).out);
    const std::wstring list = folder.File(L"list.txt");
    // a.txt read-only: the list's restore is refused; missing.txt is done
    // already. UWF refuses every restore, and its stand-in marks nothing.
    if (!fbwfctltest::UnderUwf())
        Succeeds({L"sim", L"readonly", L"C:", L"\\Data\\a.txt"});
    testsupport::WriteFileBytes(list, "C:\t\\Data\\a.txt\nC:\t\\Data\\missing.txt\n");
    const std::wstring changed = folder.File(L"changed.json");
    testsupport::WriteFileBytes(changed, R"({"configurationFormat": 1, "cacheThresholdMB": 128,
                                            "volumes": [{"volume": "C:", "exclusions": ["\\New"]}]})");

    struct Case {
        std::vector<std::wstring> words;
        bool ok;
    };
    // UWF changes its maximum size only while it is off now, and it is on.
    const bool thresholdTaken = !fbwfctltest::UnderUwf();
    const Case cases[] = {
        {{L"displayconfig"}, true},
        {{L"overlaydetail"}, true},
        {{L"overlaydetail", L"--volume", L"C:"}, true},
        {{L"watch", L"--once"}, true},
        {{L"--version"}, true},
        {{L"help"}, true},
        {{L"sim", L"state"}, true},
        {{L"setthreshold", L"64"}, thresholdTaken},
        {{L"addexclusion", L"C:", L"Logs"}, false},
        {{L"enabel"}, false},
        {{L"setthreshold", L"3"}, false},
        {{L"check"}, true},
        {{L"diff", document, L"--session", L"current"}, true},
        {{L"addexclusion", L"C:", L"\\Logs"}, true},
        {{L"restore", L"--from", list}, false},
        {{L"log", folder.File(L"none.html")}, true}, // no log yet: no rows
        {{L"log", changed}, false},                  // not a log
        {{L"logsettings"}, true},
        {{L"apply", changed, L"--dry-run"}, thresholdTaken},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> words = c.words;
        words.push_back(L"--json");
        const ToolRun run = RunFbwfctl(words);
        INFO(run.out << run.err);
        const JsonValue document = run.Json();
        REQUIRE(document.contains("ok"));
        CHECK(document["ok"].get<bool>() == c.ok);
        CHECK((c.ok || document.contains("error")));
        CheckMembers(document, "");
    }
}

TEST_CASE("changing commands say what they changed")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    const JsonValue added = Succeeds({L"addvolume", L"C:", L"--json"}).Json()["change"];
    CHECK(added == JsonValue::parse(R"({"session": "next", "action": "protect", "volume": "C:"})"));
    const JsonValue excluded = Succeeds({L"addexclusion", L"C:", L"\\Logs", L"--json"}).Json()["change"];
    CHECK(excluded["action"].get<std::string>() == "addExclusion");
    CHECK(excluded["path"].get<std::string>() == "\\Logs");
    const JsonValue threshold = Succeeds({L"setthreshold", L"128", L"--json"}).Json()["change"];
    CHECK(threshold == JsonValue::parse(R"({"session": "next", "setting": "cacheThresholdMB", "value": 128})"));
}

TEST_CASE("a usage error in JSON is one line of message without a shell's quoting advice")
{
    SimulatedMachine machine;
    const ToolRun json = RunFbwfctl({L"addexclusion", L"C:", L"Logs", L"--json"});
    CHECK(json.exitCode == 2);
    const std::string message = json.Json()["error"]["message"].get<std::string>();
    CHECK(Contains(message, "must start with a backslash"));
    CHECK(message.find('\n') == std::string::npos);
    CHECK_FALSE(Contains(message, "bash"));
    CHECK_FALSE(Contains(message, "'"));

    // A person at a shell still learns how to quote.
    const ToolRun text = RunFbwfctl({L"addexclusion", L"C:", L"Logs"});
    CHECK(Contains(text.err, "bash"));
}
