// What a user sees after a mistake: the library's status and description
// and exit code 1 when the write filter refuses, the usage line and exit code
// 2 when the command line is wrong, exit code 3 when nothing can be done here.
#include <doctest/doctest.h>

#include <algorithm>

#include "FbwfSimControl.h"
#include "fbwfctl/ToolRunner.h"
#include "support/ProgramFolder.h"

using fbwfctltest::Contains;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;
using fbwfctltest::UnderUwf;
using fbwfctltest::Unwrapped;

namespace {

// C: protected and the filter on in the current session, Z: not protected.
void ProtectC()
{
    // The order matters: enable and addvolume only change the next session, and the restart that
    // follows is what leaves C: protected and the filter on in the current session, which the
    // refusal cases below rely on.
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
}

} // namespace

TEST_CASE("a refusal of the write filter shows the export's status and description")
{
    // One row per refused command; the plain-text run and the --json run of the same words are
    // both checked against the same row.
    struct Case {
        std::vector<std::wstring> words;
        // The library's status, expected verbatim in the text line "error <status>: <description>"
        // and as error.status in the JSON run.
        std::int32_t status;
        const char* description;
        const char* function;
        const char* name; // of the status in the header
        DWORD exitCode;   // 2 for an argument the library refuses, as for the tool's own usage errors
        // When set, the text after the error line must hold "hint: " plus this text, and the JSON
        // error must carry a hint key holding it. When null, stderr must be exactly the error line
        // and JSON must have no hint key.
        const char* hint; // null: none
        // A change the machine allows, refused by the write filter with this
        // error in both runs (sim fail); null: the machine's state refuses it.
        const wchar_t* failing = nullptr;
        // The value handed to sim fail together with failing; it is read only when failing is set.
        const wchar_t* error = nullptr;
    };
    // clang-format off
    const std::vector<Case> fbwf = {
        {{L"addexclusion", L"Z:", L"\\Temp"}, -311041, "The given volume is not valid or not protected by FBWF.",
         "kx_fbwf_addExclusivePath", "KX_FBWF_NOT_VALID_VOLUME", 1, nullptr},
        {{L"commit", L"C:", L""}, -1967362033, "Invalid argument(s): empty volume name or file path",
         "kx_fbwf_commitFile", "KX_FBWF_INVALID_ARGUMENT", 2, "PATH must not be empty and starts with a backslash"},
        {{L"restore", L"C:", L"\\cached.txt"}, -311047, "File to restore does not in FBWF cache.",
         "kx_fbwf_restoreFile", "KX_FBWF_FILE_NOT_IN_CACHE", 1, nullptr, L"FbwfRestoreFile", L"5"},
        {{L"commit", L"C:", L"\\cached.txt"}, -311042, "The given file is not valid, or not cached by FBWF.",
         "kx_fbwf_commitFile", "KX_FBWF_FILE_NOT_FOUND", 1, nullptr, L"FbwfCommitFile", L"2"},
        {{L"removeexclusion", L"C:", L"\\Logs"}, -311048,
         "Path want to remove does not in the exclusion list for next session.", "kx_fbwf_removeExclusivePath",
         "KX_FBWF_EXCLUSION_NOT_FOUND", 1, nullptr, L"FbwfRemoveExclusion", L"2"},
        {{L"removevolume", L"C:"}, -311041, "The given volume is not valid or not protected by FBWF.",
         "kx_fbwf_removeVolume", "KX_FBWF_NOT_VALID_VOLUME", 1, nullptr, L"FbwfUnprotectVolume", L"15"},
        {{L"setthreshold", L"8"}, -1967362033, "Invalid argument(s): size limit value is out of range",
         "kx_fbwf_setCacheSizeLimit", "KX_FBWF_INVALID_ARGUMENT", 2, "MB must be from 16 to 1024"},
    };
    // UWF's refusals of the same commands, by its rules and with WMI's codes:
    // it excludes below existing folders only, on any volume; it restores
    // nothing; it resizes its overlay only while it is off now.
    const std::vector<Case> uwf = {
        {{L"addexclusion", L"C:", L"\\NoSuchFolder\\Temp"}, -1967362033,
         "Invalid argument(s): the folder of the path does not exist", "kx_fbwf_addExclusivePath",
         "KX_FBWF_INVALID_ARGUMENT", 2, "The Unified Write Filter excludes a file or folder only when the folder holding it exists"},
        {{L"commit", L"C:", L""}, -1967362033, "Invalid argument(s): the Unified Write Filter refused an argument",
         "kx_fbwf_commitFile", "KX_FBWF_INVALID_ARGUMENT", 2, "PATH must not be empty and starts with a backslash"},
        {{L"restore", L"C:", L"\\cached.txt"}, -311052,
         "The Unified Write Filter does not support this operation (restoring a cached file, cache compression or "
         "pre-allocation).", "kx_fbwf_restoreFile", "KX_FBWF_NOT_SUPPORTED", 1, "The Unified Write Filter cannot restore a single file"},
        {{L"commit", L"C:", L"\\cached.txt"}, -311042, "The given file is not valid, or not cached by UWF.",
         "kx_fbwf_commitFile", "KX_FBWF_FILE_NOT_FOUND", 1, nullptr, L"UWF_Volume.CommitFile", L"0x80041002"},
        {{L"removeexclusion", L"C:", L"\\Logs"}, -311048,
         "Path want to remove does not in the exclusion list for next session.", "kx_fbwf_removeExclusivePath",
         "KX_FBWF_EXCLUSION_NOT_FOUND", 1, nullptr, L"UWF_Volume.RemoveExclusion", L"0x80041002"},
        {{L"removevolume", L"C:"}, -311041, "The given volume is not valid or not protected by UWF.",
         "kx_fbwf_removeVolume", "KX_FBWF_NOT_VALID_VOLUME", 1, nullptr, L"UWF_Volume.Unprotect", L"0x80041002"},
        {{L"setthreshold", L"8"}, -1967362034, "Invalid operation", "kx_fbwf_setCacheSizeLimit",
         "KX_FBWF_INVALID_OPERATION", 1, "The Unified Write Filter changes its overlay's maximum size only while it is off in the current session"},
    };
    // clang-format on
    SimulatedMachine machine;
    // The exclusion \Logs is added for the next session and then made current by the restart. This
    // makes removeexclusion C: \Logs a change the machine allows, so only the injected failure
    // refuses it.
    ProtectC();
    Succeeds({L"addexclusion", L"C:", L"\\Logs"});
    Succeeds({L"sim", L"restart"});
    // UWF lists only files of a cluster or more.
    Succeeds({L"sim", L"cache", L"C:", L"\\cached.txt", UnderUwf() ? L"4096" : L"10"});
    // Every case runs against the one machine set up above, in table order; each expects a
    // refusal.
    for (const Case& c : UnderUwf() ? uwf : fbwf) {
        // "--times 2" covers the two runs of these words below, the text run and the --json run,
        // as the field comment on failing says both are refused.
        if (c.failing)
            Succeeds({L"sim", L"fail", c.failing, c.error, L"--times", L"2"});
        // The expected line for the first FBWF row is "error -311041: The given volume is not
        // valid or not protected by FBWF.\n". It is built once and used as a prefix check and, for
        // rows without a hint, as the whole of stderr.
        const std::string expected = "error " + std::to_string(c.status) + ": " + c.description + "\n";
        // CAPTURE makes doctest print expected with any failing check in this iteration, so a
        // mismatch shows which row failed.
        CAPTURE(expected);
        const ToolRun text = RunFbwfctl(c.words);
        CHECK(text.exitCode == c.exitCode);
        // rfind with position 0 only looks for expected at the very start, so this is a
        // starts-with test: the error line must come first on stderr.
        CHECK(text.err.rfind(expected, 0) == 0);
        // The hint is searched only in what follows the error line, so a description that happened
        // to contain the hint text would not satisfy it.
        if (c.hint)
            CHECK(Contains(Unwrapped(text.err.substr(expected.size())), std::string("hint: ") + c.hint));
        else
            CHECK(text.err == expected);
        // A refusal writes nothing to standard output; everything goes to stderr in the text form.
        CHECK(text.out.empty());

        // The same words with --json must give the same exit code, an empty stderr, and a JSON
        // document on stdout describing the refusal.
        std::vector<std::wstring> words = c.words;
        words.push_back(L"--json");
        const ToolRun run = RunFbwfctl(words);
        CHECK(run.exitCode == c.exitCode);
        CHECK(run.err.empty());
        const JsonValue document = run.Json();
        CHECK_FALSE(document["ok"].get<bool>());
        const JsonValue& error = document["error"];
        // "api" marks a refusal by the library, unlike the "usage" kind checked for wrong command
        // lines further down.
        CHECK(error["kind"].get<std::string>() == "api");
        CHECK(error["function"].get<std::string>() == c.function);
        CHECK(error["status"].get<std::int64_t>() == c.status);
        CHECK(error["description"].get<std::string>() == c.description);
        CHECK(error["statusName"].get<std::string>() == c.name);
        // The hint key must be present exactly when the row has a hint, so a stray or missing hint
        // fails either way.
        CHECK(error.contains("hint") == (c.hint != nullptr));
        if (c.hint)
            CHECK(Contains(error["hint"].get<std::string>(), c.hint));
    }
}

TEST_CASE("tuning the cache while the filter is off for the next session ends with a hint")
{
    SimulatedMachine machine;
    // Under UWF, ProtectC leaves the filter on in the current session, which is exactly the state
    // in which UWF refuses to resize its overlay. The refusal is therefore expected with status
    // -1967362034 and exit code 1.
    if (UnderUwf()) {
        // UWF's rule is another: it resizes its overlay only while it is off
        // in the current session, whatever the next one holds.
        ProtectC();
        const ToolRun text = RunFbwfctl({L"setthreshold", L"128"});
        CHECK(text.exitCode == 1);
        CHECK(text.err.rfind("error -1967362034: Invalid operation\n", 0) == 0);
        CHECK(Contains(Unwrapped(text.err), "hint: The Unified Write Filter changes its overlay's maximum size only "
                                            "while it is off in the current session"));
        // The JSON hint must spell out the way out in order: disable, restart, then set the
        // threshold.
        const JsonValue error = RunFbwfctl({L"setthreshold", L"128", L"--json"}).Json()["error"];
        CHECK(error["status"].get<std::int64_t>() == -1967362034);
        CHECK(Contains(error["hint"].get<std::string>(), "disable it, restart, set the threshold"));
    }
    FBWF_ONLY("FBWF takes the cache's settings only while it is enabled for the next session; UWF has no such rule, "
              "and no compression or pre-allocation");
    // Under FBWF nothing here enables the filter, so it is off for the next session. Each of the
    // three tuning commands must then be refused with -311040 and a hint naming fbwfctl enable.
    for (const std::vector<std::wstring>& words :
         {std::vector<std::wstring>{L"setthreshold", L"128"}, {L"setcompression", L"1"}, {L"setpreallocation", L"1"}}) {
        const ToolRun text = RunFbwfctl(words);
        CHECK(text.exitCode == 1);
        // The error line opens stderr, and the hint follows on a line of its own, hence the search
        // for "\nhint: ".
        CHECK(text.err.rfind("error -311040: FBWF is currently disabled", 0) == 0);
        CHECK(Contains(text.err, "\nhint: "));
        CHECK(Contains(text.err, "fbwfctl enable"));

        std::vector<std::wstring> json = words;
        json.push_back(L"--json");
        const JsonValue error = RunFbwfctl(json).Json()["error"];
        CHECK(error["status"].get<std::int64_t>() == -311040);
        CHECK(Contains(error["hint"].get<std::string>(), "enabled for the next session"));
    }
    // The help says so beforehand, with the range.
    const ToolRun help = RunFbwfctl({L"help", L"setthreshold"});
    // The range shown in the help is the same one the FBWF setthreshold 8 row's hint gives, 16 to
    // 1024.
    CHECK(Contains(help.out, "16 to 1024 MB"));
    CHECK(Contains(Unwrapped(help.out), "enabled for the next session"));
}

TEST_CASE("a damaged or huge state file of the simulator is named, with the way to start afresh")
{
    // The simulator reads no state larger than its limit: a few bytes more
    // make a file it did not write.
    if (UnderUwf()) {
        // UWF's stand-in answers every WMI call with 1392 as an HRESULT, which
        // the library can only call an unknown error of UWF's; the tool
        // cannot tell it apart, as that stand-in has no control that reads
        // its state without changing it.
        SimulatedMachine machine;
        // The file named by UWFSIM_STATE is overwritten with text that is no state. Each of the
        // three commands must then fail with exit code 1 and -311051, the HRESULT shown in
        // parentheses.
        testsupport::WriteFileBytes(testsupport::EnvironmentVariable(L"UWFSIM_STATE"), "this is not a machine\n");
        for (const std::vector<std::wstring>& words :
             {std::vector<std::wstring>{L"enable"}, {L"displayconfig"}, {L"overlaydetail"}}) {
            const ToolRun run = RunFbwfctl(words);
            INFO(fbwfctltest::Utf8(words[0]) << ": " << run.err);
            CHECK(run.exitCode == 1);
            CHECK(Contains(run.err, "error -311051: UWF returned an unknown error. (0x80070570)"));
        }
        // Reset, then enable, confirms the machine answers normally again once the bad state is
        // gone.
        Succeeds({L"sim", L"reset"});
        Succeeds({L"enable"});
    }
    FBWF_ONLY("only FBWF's stand-in tells a damaged state file apart, and the tool names it with the way out");
    // The file starts and ends like a state file but carries a comment line of
    // FBWFSIM_STATE_LIMIT_BYTES bytes. The 13 bytes before it ("version 1\r\n# ") and the 7 after
    // it ("\r\nend\r\n") put the file 20 bytes over the limit, so it is refused for its size, not
    // its form.
    const std::string huge = "version 1\r\n# " + std::string(FBWFSIM_STATE_LIMIT_BYTES, 'x') + "\r\nend\r\n";
    // Each content gets its own SimulatedMachine, so the first bad file cannot affect the second
    // case.
    for (const std::string& content : {std::string("this is not a machine\n"), huge}) {
        SimulatedMachine machine;
        testsupport::WriteFileBytes(machine.StatePath(), content);
        for (const std::vector<std::wstring>& words :
             {std::vector<std::wstring>{L"enable"}, {L"displayconfig"}, {L"overlaydetail"}, {L"sim", L"state"}}) {
            const ToolRun run = RunFbwfctl(words);
            INFO(fbwfctltest::Utf8(words[0]) << ": " << run.err);
            CHECK(run.exitCode == 1);
            // Unwrapped output is searched so the long message about the state file matches as one
            // line.
            const std::string err = Unwrapped(run.err);
            CHECK(Contains(err, "error 1392"));
            CHECK(Contains(err, "state file " + fbwfctltest::Utf8(machine.StatePath()) +
                                    " is damaged or larger than 64 MB"));
            CHECK(Contains(err, "\"fbwfctl sim reset\" starts afresh"));

            std::vector<std::wstring> json = words;
            json.push_back(L"--json");
            const JsonValue error = RunFbwfctl(json).Json()["error"];
            // This error carries result and message, not the status and description of the api
            // refusals above.
            CHECK(error["result"].get<std::int64_t>() == 1392);
            CHECK(Contains(error["message"].get<std::string>(), "sim reset"));
        }
        // Reset then enable must both succeed, showing "sim reset" really is the way to start
        // afresh that the message names.
        Succeeds({L"sim", L"reset"});
        Succeeds({L"enable"});
    }
}

TEST_CASE("a wrong command line explains itself and changes nothing")
{
    // usage is a prefix of the expected usage text, and complaint is a piece of the explanation;
    // both are only searched for in stderr.
    struct Case {
        std::vector<std::wstring> words;
        const char* usage;
        const char* complaint;
    };
    // Each row must exit with 2, name its complaint and its command's usage on stderr, and leave
    // stdout empty. For setthreshold 65616, wrapping at 65536 would leave 80, which lies within 16
    // to 1024. The "from 0 to 65535" check must refuse it before any call is made.
    const Case cases[] = {
        {{}, "usage: fbwfctl COMMAND", "no command"},
        {{L"frobnicate"}, "usage: fbwfctl COMMAND", "unknown command \"frobnicate\""},
        {{L"--verbose", L"enable"}, "usage: fbwfctl COMMAND", "unknown option \"--verbose\""},
        {{L"addvolume"}, "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n", "takes 1 argument, got 0"},
        {{L"addvolume", L"C:", L"Z:"}, "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n", "takes 1 argument, got 2"},
        // A volume is named as Windows names it, and must be one of this
        // machine: a typo reaches no write filter.
        {{L"addvolume", L""},
         "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n",
         "\"\" names no volume of this machine"},
        // A bare letter is a drive letter, as fbwfmgr takes it; Q: is none.
        {{L"addvolume", L"Q"},
         "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n",
         "\"Q\" names no volume of this machine"},
        {{L"addvolume", L"Q:"}, "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n", "\"Q:\" names no volume"},
        {{L"removevolume", L"C:\\Data"},
         "usage: fbwfctl removevolume VOLUME [1|0] [--wait SECONDS]\n",
         "names no volume"},
        {{L"addexclusion", L"\\Device\\HarddiskVolume99", L"\\x"},
         "usage: fbwfctl addexclusion VOLUME PATH [--wait SECONDS]\n",
         "names no volume"},
        {{L"commit", L"\\\\?\\Volume{00000000-0000-0000-0000-0000000000ff}\\", L"\\x"},
         "usage: fbwfctl commit VOLUME PATH [--wait SECONDS]\n",
         "names no volume"},
        {{L"restore", L"CC:", L"\\x"},
         "usage: fbwfctl restore VOLUME PATH [--wait SECONDS]\n",
         "its device name (\\Device\\HarddiskVolume1)"},
        {{L"removevolume", L"C:", L"yes"},
         "usage: fbwfctl removevolume VOLUME [1|0] [--wait SECONDS]\n",
         "must be 1 or 0"},
        {{L"setcompression", L"2"}, "usage: fbwfctl setcompression 1|0 [--wait SECONDS]\n", "must be 1 or 0"},
        {{L"setthreshold", L"12MB"}, "usage: fbwfctl setthreshold MB [--wait SECONDS]\n", "from 0 to 65535"},
        {{L"setthreshold", L"-1"}, "usage: fbwfctl setthreshold MB [--wait SECONDS]\n", "from 0 to 65535"},
        // 65616 would reach the library as 80: refused, not wrapped.
        {{L"setthreshold", L"65616"}, "usage: fbwfctl setthreshold MB [--wait SECONDS]\n", "from 0 to 65535"},
        {{L"sim"}, "usage: fbwfctl sim state|reset|restart|cache|readonly", "sim needs one of"},
        {{L"sim", L"cache", L"C:", L"--from", L"list.txt"}, "usage: fbwfctl COMMAND", "unknown option \"--from\""},
        {{L"sim", L"cache", L"C:", L"\\a", L"big"},
         "usage: fbwfctl sim cache VOLUME PATH SIZE [HANDLES] [--new-file] [--new-folder]\n",
         "SIZE must be a whole number"},
        // Host strings are ANSI text: Greek is not in the test's code page.
        {{L"addvolume", L"\u03a9:"},
         "usage: fbwfctl addvolume VOLUME [--wait SECONDS]\n",
         "system code page cannot carry"},
    };
    SimulatedMachine machine;
    // Enabling first gives the later displayconfig a known next session. Every row below must
    // leave it untouched.
    Succeeds({L"enable"});
    for (const Case& c : cases) {
        CAPTURE(c.complaint);
        const ToolRun run = RunFbwfctl(c.words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, c.complaint));
        CHECK(Contains(run.err, c.usage));
        CHECK(run.out.empty());
    }

    // After every wrong command line, the next session must still hold the threshold and the empty
    // volume list it had: none of the rows reached the write filter.
    const JsonValue next = RunFbwfctl({L"displayconfig", L"--json"}).Json()["next"];
    CHECK(next["cacheThresholdBytes"].get<std::int64_t>() == fbwfctltest::FreshThresholdBytes());
    CHECK(next["volumes"].size() == 0);

    // With --json even a wrong command line answers in JSON.
    const ToolRun run = RunFbwfctl({L"addvolume", L"--json"});
    // A missing argument with --json still exits with 2, but answers with kind "usage". The usage
    // is given without its "usage: " prefix and trailing newline.
    CHECK(run.exitCode == 2);
    const JsonValue error = run.Json()["error"];
    CHECK(error["kind"].get<std::string>() == "usage");
    CHECK(error["usage"].get<std::string>() == "fbwfctl addvolume VOLUME [--wait SECONDS]");
}

TEST_CASE("a path that does not start with a backslash is refused before it reaches the write filter")
{
    // What bash leaves of an unquoted \Data\report.txt, a path with its
    // volume, and a Unix-style path: each would name another file.
    struct Case {
        std::vector<std::wstring> words;
        const char* usage;
        const char* advice;
    };
    // Each row's advice is the part of the message suited to that mistake. For example, "C:\Temp"
    // as a path draws the advice to give C: and '\Temp' apart, while bare words draw the advice to
    // quote.
    const Case cases[] = {
        {{L"addexclusion", L"C:", L"Logs"},
         "usage: fbwfctl addexclusion VOLUME PATH [--wait SECONDS]\n",
         "'\\Data\\report.txt'"},
        {{L"addexclusion", L"C:", L"C:\\Temp"},
         "usage: fbwfctl addexclusion VOLUME PATH [--wait SECONDS]\n",
         "C: '\\Temp'"},
        {{L"removeexclusion", L"C:", L"Logs"},
         "usage: fbwfctl removeexclusion VOLUME PATH [--wait SECONDS]\n",
         "quote"},
        {{L"commit", L"C:", L"Datareport.txt"}, "usage: fbwfctl commit VOLUME PATH [--wait SECONDS]\n", "quote"},
        {{L"restore", L"C:", L"/Data/report.txt"}, "usage: fbwfctl restore VOLUME PATH [--wait SECONDS]\n", "quote"},
        {{L"sim", L"cache", L"C:", L"Datareport.txt", L"24576", L"1"},
         "usage: fbwfctl sim cache VOLUME PATH SIZE [HANDLES] [--new-file] [--new-folder]\n",
         "quote"},
        {{L"sim", L"readonly", L"C:", L"Datareport.txt"}, "usage: fbwfctl sim readonly VOLUME PATH [1|0]\n", "quote"},
    };
    SimulatedMachine machine;
    // C: is protected in the current session, so a path check is the only thing that can refuse
    // these commands.
    ProtectC();
    for (const Case& c : cases) {
        INFO(c.usage);
        const ToolRun run = RunFbwfctl(c.words);
        CHECK(run.exitCode == 2);
        // The simulated UWF has no read-only mark: that comes first.
        if (UnderUwf() && c.words[0] == L"sim" && c.words[1] == L"readonly") {
            CHECK(Contains(Unwrapped(run.err), "the simulated Unified Write Filter has none"));
        } else {
            CHECK(Contains(run.err, "must start with a backslash"));
            CHECK(Contains(run.err, c.advice));
        }
        CHECK(Contains(run.err, c.usage));
    }
    // Index 0 is C:, the only volume ProtectC added. No exclusion and no cached file afterwards
    // shows that none of the bad paths reached the filter or the simulator.
    const JsonValue config = RunFbwfctl({L"displayconfig", L"--json"}).Json();
    CHECK(config["next"]["volumes"][0]["exclusions"].size() == 0);
    CHECK(RunFbwfctl({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 0);
}

TEST_CASE("a cache list with a mistake names its line and caches nothing")
{
    struct Case {
        const char* secondLine;
        DWORD exitCode;
        const char* complaint;
    };
    // Exit code 2 marks mistakes found while reading the list, before any call. The Z: row parses
    // but is refused by the simulator with exit code 1, because ProtectC protects only C:.
    const Case cases[] = {
        {"C:\t\\b", 2, "line 2: expected VOLUME<TAB>PATH<TAB>SIZE[<TAB>HANDLES], got 2 fields."},
        {"C:\t\\b\t1\t0\tmore", 2, "line 2: expected VOLUME<TAB>PATH<TAB>SIZE[<TAB>HANDLES], got 5 fields."},
        {"C:\t\\b\tten\t0", 2, "line 2: SIZE must be a whole number"},
        {"C:\t\\b\t1\t-1", 2, "line 2: HANDLES must be a whole number"},
        // A path without its leading backslash would name another file.
        {"C:\tb\t1\t0", 2, "line 2: path \"b\" must start with a backslash, e.g. \\Data\\report.txt."},
        {"C:\tC:\\b\t1\t0", 2, "line 2: path \"C:\\b\" must start with a backslash: give the volume"},
        {"C:\t\\\xCE\xA9\t1\t0", 2, "system code page cannot carry"},
        {"C:\t\\b\xFF\t1\t0", 2, "line 2: not UTF-8 text."},
        {"Z:\t\\b\t1\t0", 1,
         "error 15 from the simulator: line 2: no volume has that name, or it is not protected in the current "
         "session.\n"},
    };
    SimulatedMachine machine;
    ProtectC();
    const std::wstring list = machine.Folder().File(L"files.txt");
    for (const Case& c : cases) {
        CAPTURE(c.complaint);
        testsupport::WriteFileBytes(list, std::string("C:\t\\a\t1\t0\n") + c.secondLine + "\nC:\t\\c\t1\t0\n");
        const ToolRun run = RunFbwfctl({L"sim", L"cache", L"--from", list});
        // Under UWF, only the Z: row, which parses cleanly, gets as far as the simulator. The
        // simulator there takes no list, so the run exits with 3 instead.
        if (c.exitCode == 1 && UnderUwf()) {
            // A list without mistakes reaches the simulator, and UWF's
            // stand-in caches no list.
            CHECK(run.exitCode == 3);
            CHECK(Contains(Unwrapped(run.err), "Caching a list of files at once belongs to the File-Based Write "
                                               "Filter's simulator"));
            continue;
        }
        CHECK(run.exitCode == c.exitCode);
        CHECK(Contains(run.err, c.complaint));
        CHECK(Contains(run.err, "line 2: "));    // the line with the mistake, not another
        CHECK_FALSE(Contains(run.err, "quote")); // no shell comes between the file and the tool
        // The list form's usage is shown only for mistakes in the list itself; the simulator's own
        // refusal carries none.
        if (c.exitCode == 2)
            CHECK(Contains(run.err, "usage: fbwfctl sim cache --from FILE\n"));
        CHECK(RunFbwfctl({L"overlaydetail", L"--json"}).Json()["fileCount"].get<std::int64_t>() == 0);
    }

    // A list file that cannot be read is a command-line mistake, exit code 2.
    const ToolRun missing = RunFbwfctl({L"sim", L"cache", L"--from", machine.Folder().File(L"none.txt")});
    CHECK(missing.exitCode == 2);
    CHECK(Contains(missing.err, "cannot read"));
    // --from=FILE, as every option with a value may be written.
    const ToolRun joined = RunFbwfctl({L"sim", L"cache", L"--from=" + machine.Folder().File(L"none.txt")});
    CHECK(joined.exitCode == 2);
    CHECK(Contains(joined.err, "cannot read \""));
    CHECK(Contains(joined.err, "none.txt\""));
}

TEST_CASE("help exits with 0 and names every command")
{
    const ToolRun run = RunFbwfctl({L"help"});
    CHECK(run.exitCode == 0);
    // Each command must appear with its arguments as written here, and CHECK_MESSAGE names the
    // missing one.
    for (const char* command : {"enable", "disable", "addvolume VOLUME", "removevolume VOLUME [1|0]",
                                "addexclusion VOLUME PATH", "removeexclusion VOLUME PATH", "commit VOLUME PATH",
                                "restore VOLUME PATH", "setthreshold MB", "setcompression 1|0", "setpreallocation 1|0",
                                "displayconfig", "overlaydetail", "sim cache", "sim cache --from FILE"})
        CHECK_MESSAGE(Contains(run.out, command), command);
    // The general help also mentions the slash form of the JSON option.
    CHECK(Contains(run.out, "/json"));
    // A slash and upper case are accepted for help, and naming a command gives that command's
    // usage line.
    const ToolRun one = RunFbwfctl({L"/HELP", L"commit"});
    CHECK(one.exitCode == 0);
    CHECK(Contains(one.out, "usage: fbwfctl commit VOLUME PATH [--wait SECONDS]\n"));

    // The sim group, asked about as a group.
    for (const std::vector<std::wstring>& words : {std::vector<std::wstring>{L"help", L"sim"}, {L"sim", L"--help"}}) {
        const ToolRun sim = RunFbwfctl(words);
        CHECK(sim.exitCode == 0);
        CHECK(Contains(sim.out, "sim cache VOLUME PATH SIZE [HANDLES]"));
        CHECK(Contains(sim.out, "sim cache --from FILE"));
        CHECK(Contains(sim.out, "sim restart"));
        CHECK_FALSE(Contains(sim.out, "addvolume"));
    }
    // Naming the list form of sim cache gives its own usage, separate from the single-file form.
    const ToolRun list = RunFbwfctl({L"help", L"sim", L"cache", L"--from"});
    CHECK(list.exitCode == 0);
    CHECK(Contains(list.out, "usage: fbwfctl sim cache --from FILE\n"));
}

TEST_CASE("help answers in JSON when asked to")
{
    const ToolRun all = RunFbwfctl({L"help", L"--json"});
    CHECK(all.exitCode == 0);
    const JsonValue commands = all.Json()["commands"];
    // REQUIRE stops the test if the list is too short to hold every command.
    REQUIRE(commands.size() > 15);
    bool found = false;
    // Each JSON entry carries name, usage without the "usage: " prefix, group and summary, checked
    // here on removevolume.
    for (const JsonValue& command : commands)
        if (command["name"].get<std::string>() == "removevolume") {
            found = true;
            CHECK(command["usage"].get<std::string>() == "fbwfctl removevolume VOLUME [1|0] [--wait SECONDS]");
            CHECK(command["group"].get<std::string>() == "volumes");
            CHECK(Contains(command["summary"].get<std::string>(), "exclusions"));
        }
    CHECK(found);

    const JsonValue one = RunFbwfctl({L"help", L"sim", L"cache", L"--json"}).Json()["commands"];
    // Naming sim cache narrows the JSON list to exactly one entry, named with both words.
    REQUIRE(one.size() == 1);
    CHECK(one[0]["name"].get<std::string>() == "sim cache");
}

TEST_CASE("without fbwflib.dll the tool says where it looked and where the stand-in is, and exits with 3")
{
    SimulatedMachine machine;
    // The folder holds the tool, kxfbwfapi.dll and the runtime, but no fbwflib.dll.
    const testsupport::ProgramFolder folder{L"fbwfctl.exe", L"kxfbwfapi.dll", L"fbwfctlrt.dll"};
    if (UnderUwf()) {
        // Where UWF answers, the library needs no fbwflib.dll: the tool
        // manages UWF from any folder.
        const ToolRun enable = RunFbwfctl({L"enable", L"--json"}, folder.Path());
        CHECK(enable.exitCode == 0);
        CHECK(RunFbwfctl({L"version", L"--json"}, folder.Path()).Json()["filterKind"] == "UWF");
    }
    FBWF_ONLY("a machine with neither write filter cannot be made while UWF's stand-in answers for WMI, and no "
              "process there loads any fbwflib.dll, lacking or not");
    wchar_t system[MAX_PATH];
    // The system folder is read here so the advice can be checked for naming it, and for naming it
    // before the tool's folder.
    REQUIRE(GetSystemDirectoryW(system, MAX_PATH) > 0);

    const ToolRun enable = RunFbwfctl({L"enable"}, folder.Path());
    CHECK(enable.exitCode == 3);
    CHECK(enable.err.rfind("error -311000: Failed to load Write Filter API library. Neither the File-Based Write "
                           "Filter (fbwflib.dll) nor the Unified Write Filter (WMI namespace "
                           "root\\StandardCimv2\\embedded) is present.\n",
                           0) == 0);
    // The library takes it from the system folder, then from the folder of
    // the host executable, and from nowhere else.
    const std::string advice = Unwrapped(enable.err);
    CHECK(Contains(advice, fbwfctltest::Utf8(folder.Path())));
    CHECK(Contains(advice, fbwfctltest::Utf8(system)));
    // The system folder must be named before the program folder, matching the search order the
    // comment above states.
    CHECK(advice.find(fbwfctltest::Utf8(system)) < advice.find(fbwfctltest::Utf8(folder.Path())));
    CHECK_FALSE(Contains(advice, "Windows folder"));
    CHECK(Contains(advice, "never from the current folder or a folder on PATH"));
    CHECK(Contains(advice, "standins-without-write-filter"));

    // displayconfig with --json gives the same status, -311000, and its hint points to the same
    // section.
    const ToolRun display = RunFbwfctl({L"displayconfig", L"--json"}, folder.Path());
    CHECK(display.exitCode == 3);
    const JsonValue error = display.Json()["error"];
    CHECK(error["status"].get<std::int64_t>() == -311000);
    CHECK(Contains(error["hint"].get<std::string>(), "standins-without-write-filter"));

    // Without any write filter, sim commands are refused too, also with exit code 3.
    const ToolRun sim = RunFbwfctl({L"sim", L"state"}, folder.Path());
    CHECK(sim.exitCode == 3);
    CHECK(Contains(sim.err, "only available with the write-filter simulator"));

    // A library of that name that lacks the write filter's functions.
    folder.Add(L"lacking\\fbwflib.dll");
    const ToolRun wrong = RunFbwfctl({L"enable"}, folder.Path());
    CHECK(wrong.exitCode == 3);
    CHECK(wrong.err.rfind("error -311001: Failed to get Write Filter API library function.\n", 0) == 0);
    CHECK(Contains(wrong.err, "hint:"));
    // Deleting it leaves fbwflib.dll absent again, so the last step checks only the missing
    // runtime.
    REQUIRE(DeleteFileW(folder.File(L"fbwflib.dll").c_str()));

    // And without the host runtime the tool cannot even start its work.
    REQUIRE(DeleteFileW(folder.File(L"fbwfctlrt.dll").c_str()));
    const ToolRun bare = RunFbwfctl({L"displayconfig"}, folder.Path());
    CHECK(bare.exitCode == 3);
    CHECK(Contains(bare.err, "cannot load the host runtime fbwfctlrt.dll"));
}

TEST_CASE("the tool loads its modules from its own folder, never from the current folder or PATH")
{
    struct Case {
        const wchar_t* module;
        const char* complaint;
    };
    const Case cases[] = {
        {L"fbwfctlrt.dll", "cannot load the host runtime fbwfctlrt.dll"},
        {L"kxfbwfapi.dll", "cannot load kxfbwfapi.dll"},
    };
    // Each row leaves one module out of the tool's folder and puts it in another folder. Loading
    // it from anywhere but the tool's own folder would let displayconfig get past the complaint.
    for (const Case& c : cases) {
        CAPTURE(fbwfctltest::Utf8(c.module));
        const testsupport::ProgramFolder tool;
        for (const wchar_t* file : {L"fbwfctl.exe", L"kxfbwfapi.dll", L"fbwfctlrt.dll"})
            if (std::wstring(file) != c.module)
                tool.Add(file);
        const testsupport::ProgramFolder planted{c.module};

        // The planted folder is passed as the third argument, the current folder of the run named
        // fromCurrent. The run must still fail with exit code 3.
        const ToolRun fromCurrent = RunFbwfctl({L"displayconfig"}, tool.Path(), planted.Path());
        CHECK(fromCurrent.exitCode == 3);
        CHECK(Contains(fromCurrent.err, c.complaint));

        // The planted folder goes first on PATH for as long as searched lives, and the tool must
        // still refuse to load the module from there.
        const std::wstring path = planted.Path() + L";" + testsupport::EnvironmentVariable(L"PATH");
        const testsupport::ScopedEnvironment searched(L"PATH", path.c_str());
        const ToolRun fromPath = RunFbwfctl({L"displayconfig"}, tool.Path());
        CHECK(fromPath.exitCode == 3);
        CHECK(Contains(fromPath.err, c.complaint));
    }
}

TEST_CASE("the tool plays the host with its own runtime, and leaves a host product's runtime beside it alone")
{
    SimulatedMachine machine;
    // A device's folder as the package has it, the stand-in write filter
    // added, and a module named as the host product's runtime that is none:
    // taken as the runtime, it would leave the tool without handles.
    const testsupport::ProgramFolder device{L"fbwfctl.exe", L"fbwfctlrt.dll", L"kxfbwfapi.dll", L"fbwflib.dll"};
    // vara.dll is a copy of the lacking fbwflib.dll, beside the real runtime. The tool must report
    // its own fbwfctlrt.dll as hostRuntime and still enable the filter.
    device.Add(L"lacking\\fbwflib.dll", L"vara.dll");
    const ToolRun version = RunFbwfctl({L"--version", L"--json"}, device.Path());
    CHECK(version.exitCode == 0);
    CHECK(version.Json()["hostRuntime"]["path"].get<std::string>() == fbwfctltest::Utf8(device.File(L"fbwfctlrt.dll")));
    const ToolRun enable = RunFbwfctl({L"enable", L"--json"}, device.Path());
    CHECK(enable.exitCode == 0);
    // changed true shows enable really changed the machine. The following displayconfig confirms
    // the filter is enabled for the next session.
    CHECK(enable.Json()["changed"].get<bool>());
    CHECK(Succeeds({L"displayconfig", L"--json"}).Json()["next"]["filterEnabled"].get<bool>());
}
