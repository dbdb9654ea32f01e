// Whatever the write filter holds, the tool shows, exports, compares,
// applies and removes: exclusions a program added through the library in
// another form than \Logs, names with control characters, and a volume the
// write filter lists but will not answer for. And the forms an fbwfmgr user
// types: a bare drive letter, and a volume and path in one word.
#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>

#include "FbwfSimControl.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/Dispatcher.h"
#include "fbwfctl/output/Output.h"

using namespace fbwfctltest;

namespace {

class DocumentFile {
public:
    explicit DocumentFile(const std::string& text) : path(folder.File(L"device.json"))
    {
        testsupport::WriteFileBytes(path, text);
    }
    const std::wstring& Path() const { return path; }

private:
    testsupport::ScratchDirectory folder;
    std::wstring path;
};

JsonValue NextSession()
{
    return Succeeds({L"displayconfig", L"--json"}).Json()["next"];
}

std::vector<std::string> NextExclusionsOfC()
{
    const JsonValue volumes = NextSession()["volumes"];
    REQUIRE(volumes.size() >= 1);
    REQUIRE(volumes[0]["volume"].get<std::string>() == "C:");
    return Strings(volumes[0]["exclusions"]);
}

// A host program adds an exclusion through the library, which passes the
// path on as it is.
void AddThroughLibrary(const std::wstring& path)
{
    const ToolRun run = RunProgram(L"fbwf_protect.exe", {L"C:", path});
    INFO(run.out);
    REQUIRE(run.exitCode == 0);
}

// The tool run inside the test process, where the stand-in's scripts of
// this process shape the write filter's answers.
ToolRun InProcess(const std::vector<std::wstring>& words)
{
    fbwfctl::StringSink out, err;
    fbwfctl::Output output{out, err};
    const int exitCode = fbwfctl::Run(words, output);
    return {static_cast<DWORD>(exitCode), fbwfctl::ToUtf8(out.Text()), fbwfctl::ToUtf8(err.Text())};
}

const std::vector<std::string> kUnusual = {"Logs", "C:\\Logs", "\\Logs\\"};

// In the order the write filter lists them, which is not the order added.
std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

TEST_CASE("a bare drive letter and a volume with its path in one word are taken as fbwfmgr takes them")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"c"});
    CHECK(Strings(NextSession()["volumes"][0]["exclusions"]).empty());
    CHECK(NextSession()["volumes"][0]["volume"].get<std::string>() == "C:");
    Succeeds({L"addexclusion", L"C:\\Logs"});
    Succeeds({L"addexclusion", L"C", L"\\Temp"});
    CHECK(NextExclusionsOfC() == std::vector<std::string>{"\\Logs", "\\Temp"});
    Succeeds({L"sim", L"restart"}); // an exclusion is removed only while the filter is on now
    Succeeds({L"removeexclusion", L"C:\\Logs"});
    CHECK(NextExclusionsOfC() == std::vector<std::string>{"\\Temp"});
    Succeeds({L"removevolume", L"C", L"1"});
    CHECK(NextSession()["volumes"].size() == 0);

    struct Case {
        std::vector<std::wstring> words;
        const char* complaint;
    };
    const Case refused[] = {
        {{L"addvolume", L"Q"}, "\"Q\" names no volume of this machine"},
        {{L"addvolume", L"CC"}, "\"CC\" names no volume of this machine"},
        // What bash leaves of an unquoted C:\Logs.
        {{L"addexclusion", L"C:Logs"}, "Quote a path in bash"},
        {{L"removeexclusion", L"\\Logs"}, "\"\\Logs\" is not a path with its drive letter such as C:\\Logs"},
        {{L"addexclusion", L"C"}, "\"C\" is not a path with its drive letter"},
        {{L"addexclusion", L"Q:\\Logs"}, "\"Q:\" names no volume"},
    };
    Succeeds({L"addvolume", L"C:"});
    for (const Case& c : refused) {
        const ToolRun run = RunFbwfctl(c.words);
        INFO(run.err);
        CHECK(run.exitCode == 2);
        CHECK(Contains(Unwrapped(run.err), c.complaint));
    }
    CHECK(NextExclusionsOfC().empty());
}

TEST_CASE("exclusions a program added in another form round-trip through export, diff, apply and removeexclusion")
{
    SimulatedMachine machine;
    for (const std::string& path : kUnusual)
        AddThroughLibrary(std::wstring(path.begin(), path.end()));
    Succeeds({L"sim", L"restart"});
    CHECK(Sorted(NextExclusionsOfC()) == Sorted(kUnusual));

    // Shown, each with a warning.
    const ToolRun shown = Succeeds({L"displayconfig"});
    for (const std::string& path : kUnusual) {
        CHECK(Contains(shown.out, "  " + path + " "));
        CHECK(Contains(Unwrapped(shown.err), "warning: the exclusion \"" + path + "\" of C: in the next session"));
    }
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["warnings"].size() == 2 * kUnusual.size());

    // Exported as they are; the document is the machine's, for diff and apply.
    const ToolRun exported = Succeeds({L"export"});
    CHECK(Contains(Unwrapped(exported.err), "warning: the exclusion \"Logs\" of C:"));
    CHECK(Sorted(Strings(ParseJson(exported.out)["volumes"][0]["exclusions"])) == Sorted(kUnusual));
    const DocumentFile document(exported.out);
    const JsonValue diff = Succeeds({L"diff", document.Path(), L"--json"}).Json();
    CHECK(diff["identical"].get<bool>());
    CHECK(diff["warnings"].size() == 2 * kUnusual.size()); // the machine's and the document's
    const JsonValue same = Succeeds({L"apply", document.Path(), L"--json"}).Json();
    CHECK(same["changes"].size() == 0);
    CHECK(same["warnings"].size() == 2 * kUnusual.size());

    // On a fresh machine apply adds them as written.
    Succeeds({L"sim", L"reset"});
    const ToolRun applied = Succeeds({L"apply", document.Path()});
    CHECK(Contains(applied.out, "exclude Logs on C:"));
    CHECK(Sorted(NextExclusionsOfC()) == Sorted(kUnusual));

    // And each is removed by the path as shown.
    Succeeds({L"sim", L"restart"});
    for (const std::string& path : kUnusual) {
        const ToolRun removed = Succeeds({L"removeexclusion", L"C:", std::wstring(path.begin(), path.end())});
        CHECK(Contains(Unwrapped(removed.err), "warning: the exclusion \"" + path + "\""));
    }
    CHECK(NextExclusionsOfC().empty());
    // A path the machine does not list is refused as ever.
    CHECK(RunFbwfctl({L"removeexclusion", L"C:", L"Logs"}).exitCode == 2);
}

TEST_CASE("a control character in a path is refused with its position, and shown escaped wherever it is held")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    struct Case {
        std::vector<std::wstring> words;
        const char* complaint;
    };
    const Case cases[] = {
        {{L"addexclusion", L"C:", L"\\Data\temp"},
         "path \"\\Data\\u0009emp\" holds a control character, \\u0009, at position 6."},
        {{L"addexclusion", L"C:\\a\nb"}, "path \"\\a\\u000Ab\" holds a control character, \\u000A, at position 3."},
        {{L"removeexclusion", L"C:", L"\\x\x1b[2J"}, "\\u001B, at position 3."},
        {{L"commit", L"C:", L"\\a\x7f"}, "\\u007F, at position 3."},
        {{L"restore", L"C:", L"\x01\\a"}, "\\u0001, at position 1."},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunFbwfctl(c.words);
        INFO(run.err);
        CHECK(run.exitCode == 2);
        CHECK(Contains(Unwrapped(run.err), c.complaint));
        CHECK(run.err.find_first_of("\t\x1b\x7f\x01") == std::string::npos);
    }
    // In a document, "\\Data\temp" is \Data, a tab and "emp".
    const DocumentFile document("{\n  \"configurationFormat\": 1,\n  \"volumes\": [{\"volume\": \"C:\",\n"
                                "    \"exclusions\": [\"\\\\Data\\temp\"]}]\n}");
    for (const wchar_t* command : {L"apply", L"diff"}) {
        const ToolRun run = RunFbwfctl({command, document.Path()});
        CHECK(run.exitCode == 2);
        CHECK(Contains(Unwrapped(run.err), "device.json line 4, /volumes/0/exclusions/0: \"exclusions\": path "
                                           "\"\\Data\\u0009emp\" holds a control character, \\u0009, at position 6."));
    }
    CHECK(NextExclusionsOfC().empty());

    // A program may still add one through the library: shown escaped,
    // never raw, and removed by the tool.
    AddThroughLibrary(L"\\Data\temp");
    AddThroughLibrary(L"\\Esc\x1b[2J");
    Succeeds({L"sim", L"restart"});
    struct Shown {
        std::vector<std::wstring> words;
        bool text; // JSON escapes a tab as \t itself
    };
    for (const Shown& shown :
         {Shown{{L"displayconfig"}, true}, Shown{{L"export"}, true}, Shown{{L"displayconfig", L"--json"}, false}}) {
        const ToolRun run = Succeeds(shown.words);
        CHECK((run.out + run.err).find_first_of("\t\x1b") == std::string::npos);
        if (shown.text)
            CHECK(Contains(Unwrapped(run.err), "the exclusion \"\\Data\\u0009emp\" of C:"));
    }
    CHECK(Contains(Succeeds({L"displayconfig"}).out, "  \\Esc\\u001B[2J "));
    const ToolRun removed = Succeeds({L"removeexclusion", L"C:", L"\\Data\temp"});
    CHECK(Contains(removed.out, "\\Data\\u0009emp on C: will be filtered again"));
    CHECK(NextExclusionsOfC() == std::vector<std::string>{"\\Esc\x1b[2J"});
}

TEST_CASE("a listed volume that the write filter will not answer for is shown as unavailable, and the rest works")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addvolume", L"Z:"});
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    Succeeds({L"addexclusion", L"Z:", L"\\Temp"});
    Succeeds({L"sim", L"restart"});
    // C: comes first, so the refusal is its, as for an unplugged drive.
    const auto refuseNextListing = [](const wchar_t* code) {
        Succeeds({L"sim", L"fail", L"FbwfGetExclusionList", code, L"--times", L"1"});
    };

    for (const wchar_t* code : {L"15", L"87"}) {
        CAPTURE(Utf8(code));
        refuseNextListing(code);
        const JsonValue shown = Succeeds({L"displayconfig", L"--json"}).Json();
        const JsonValue now = shown["current"]["volumes"];
        REQUIRE(now.size() == 2);
        CHECK_FALSE(now[0]["available"].get<bool>());
        CHECK(now[0]["exclusions"].is_null());
        CHECK(now[1]["available"].get<bool>());
        CHECK(Strings(now[1]["exclusions"]) == std::vector<std::string>{"\\Temp"});
        CHECK(shown["next"]["volumes"][0]["available"].get<bool>());
        REQUIRE(shown["warnings"].size() == 1);
        CHECK(shown["warnings"][0].get<std::string>().rfind("C:", 0) == 0);
        CHECK(Contains(shown["warnings"][0].get<std::string>(),
                       "is protected in the current session, but the write filter would not answer for it"));
    }

    refuseNextListing(L"15");
    const ToolRun table = Succeeds({L"displayconfig"});
    CHECK(Contains(table.out, "unavailable"));
    CHECK(Contains(table.out, "  \\Temp "));
    CHECK(Contains(Unwrapped(table.err), "would not answer for it"));

    // export keeps the volume and leaves out the exclusions it cannot know,
    // which apply then leaves as they are.
    refuseNextListing(L"15");
    const ToolRun exported = Succeeds({L"export"});
    const JsonValue volumes = ParseJson(exported.out)["volumes"];
    REQUIRE(volumes.size() == 2);
    CHECK(volumes[0]["volume"].get<std::string>() == "C:");
    CHECK_FALSE(volumes[0].contains("exclusions"));
    CHECK(Strings(volumes[1]["exclusions"]) == std::vector<std::string>{"\\Temp"});
    CHECK(Contains(Unwrapped(exported.err), "would not answer for it"));
    const DocumentFile partial(exported.out);
    CHECK(Succeeds({L"apply", partial.Path(), L"--json"}).Json()["changes"].size() == 0);
    CHECK(NextExclusionsOfC() == std::vector<std::string>{"\\Logs"});

    // diff cannot compare its exclusions, and says so rather than call them
    // missing; apply refuses to guess.
    const DocumentFile whole(Succeeds({L"export"}).out);
    refuseNextListing(L"15");
    const JsonValue diff = Succeeds({L"diff", whole.Path(), L"--json"}).Json();
    CHECK(diff["identical"].get<bool>());
    CHECK(Strings(diff["unavailableVolumes"]) == std::vector<std::string>{"C:"});
    refuseNextListing(L"15");
    const ToolRun refused = RunFbwfctl({L"apply", whole.Path()});
    CHECK(refused.exitCode == 1);
    CHECK(Contains(Unwrapped(refused.err), "would not answer for it"));
    CHECK(NextExclusionsOfC() == std::vector<std::string>{"\\Logs"});
}

TEST_CASE("a volume the write filter lists under a name no drive maps to is shown and removed by that name")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    // The write filter lists a volume that is gone, as after unplugging a
    // drive; asked about it, it answers 15, as the stand-in does for a name
    // that gives no volume.
    FbwfSim_ClearScripts();
    const wchar_t listed[] = L"\\Device\\HarddiskVolume1\0\\Device\\HarddiskVolume99\0";
    FbwfSim_ScriptList("FbwfGetVolumeList", listed, sizeof listed, sizeof listed);
    FbwfSim_ScriptResult("FbwfUnprotectVolume", 0);

    const JsonValue next = InProcess({L"displayconfig", L"--json"}).Json()["next"]["volumes"];
    REQUIRE(next.size() == 2);
    CHECK(next[0]["volume"].get<std::string>() == "C:");
    CHECK(next[0]["available"].get<bool>());
    CHECK(next[1]["volume"].get<std::string>() == "\\Device\\HarddiskVolume99");
    CHECK_FALSE(next[1]["available"].get<bool>());

    // export names it as listed, and diff and apply take that name.
    const ToolRun exported = InProcess({L"export"});
    CHECK(exported.exitCode == 0);
    const DocumentFile document(exported.out);
    CHECK(InProcess({L"diff", document.Path(), L"--json"}).Json()["identical"].get<bool>());
    CHECK(InProcess({L"apply", document.Path(), L"--json"}).Json()["changes"].size() == 0);

    const ToolRun removed = InProcess({L"removevolume", L"\\device\\harddiskvolume99"});
    CHECK(removed.exitCode == 0);
    FbwfSimCall call{};
    REQUIRE(FbwfSim_GetCall("FbwfUnprotectVolume", 1, &call) != 0);
    CHECK(std::wstring(call.text1) == L"\\Device\\HarddiskVolume99");
    // A name the write filter does not list stays a wrong command line.
    CHECK(InProcess({L"removevolume", L"\\Device\\HarddiskVolume98"}).exitCode == 2);
    FbwfSim_ClearScripts();
}

TEST_CASE("a control character the tool prints in any message shows escaped")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    const DocumentFile twice("{\"configurationFormat\": 1, \"a\\u001b\": 1, \"a\\u001b\": 2}");
    struct Case {
        std::vector<std::wstring> words;
        DWORD exitCode;
        const char* shown;
    };
    const Case cases[] = {
        {{L"frob\x1b[2J"}, 2, "unknown command \"frob\\u001B[2j\""},
        {{L"displayconfig", L"--x\x1b"}, 2, "unknown option \"--x\\u001B\""},
        {{L"help", L"x\x07"}, 2, "no command \"x\\u0007\""},
        {{L"removevolume", L"C:", L"\x1b"}, 2, "must be 1 or 0, not \"\\u001B\""},
        {{L"apply", twice.Path()}, 2, "line 1, /a\\u001B: key \"a\\u001B\" is given twice"},
        // The simulator plays a program that writes such a file.
        {{L"sim", L"cache", L"C:", L"\\tab\there", L"10"}, 0, "Cached \\tab\\u0009here on C:"},
        {{L"overlaydetail"}, 0, "\\tab\\u0009here"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunFbwfctl(c.words);
        INFO(run.out << run.err);
        CHECK(run.exitCode == c.exitCode);
        CHECK(Contains(Unwrapped(run.out + run.err), c.shown));
        CHECK((run.out + run.err).find_first_of("\t\x07\x1b") == std::string::npos);
    }
}
