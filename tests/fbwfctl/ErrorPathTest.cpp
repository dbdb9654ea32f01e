// What a user sees after a mistake: the library's status and description
// and exit code 1 when the write filter refuses, the usage line and exit code
// 2 when the command line is wrong, exit code 3 when nothing can be done here.
#include <doctest/doctest.h>

#include "fbwfctl/ToolRunner.h"
#include "support/ProgramFolder.h"

using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::ToolRun;

namespace {

void Succeeds(const std::vector<std::wstring>& words)
{
    const ToolRun run = RunFbwfctl(words);
    INFO("stderr: " << run.err);
    REQUIRE(run.exitCode == 0);
}

// C: protected and the filter on in the current session, D: not protected.
void ProtectC()
{
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"enable"});
    Succeeds({L"sim", L"restart"});
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_CASE("a refusal of the write filter shows the export's status and description")
{
    struct Case {
        std::vector<std::wstring> words;
        std::int32_t status;
        const char* description;
        const char* function;
    };
    const Case cases[] = {
        {{L"addexclusion", L"D:", L"\\Temp"}, -311041, "The given volume is not valid or not protected by FBWF.",
         "kx_fbwf_addExclusivePath"},
        {{L"addvolume", L""}, -1967362033, "Invalid argument(s): empty volume name", "kx_fbwf_addVolume"},
        {{L"commit", L"C:", L""}, -1967362033, "Invalid argument(s): empty volume name or file path",
         "kx_fbwf_commitFile"},
        {{L"restore", L"C:", L"\\not\\cached.txt"}, -311047, "File to restore does not in FBWF cache.",
         "kx_fbwf_restoreFile"},
        {{L"commit", L"C:", L"\\not\\cached.txt"}, -311042, "The given file is not valid, or not cached by FBWF.",
         "kx_fbwf_commitFile"},
        {{L"removeexclusion", L"C:", L"\\never"}, -311048,
         "Path want to remove does not in the exclusion list for next session.", "kx_fbwf_removeExclusivePath"},
        {{L"removevolume", L"D:"}, -311041, "The given volume is not valid or not protected by FBWF.",
         "kx_fbwf_removeVolume"},
        {{L"setthreshold", L"8"}, -1967362033, "Invalid argument(s): size limit value is out of range",
         "kx_fbwf_setCacheSizeLimit"},
    };
    SimulatedMachine machine;
    ProtectC();
    for (const Case& c : cases) {
        const std::string expected = "error " + std::to_string(c.status) + ": " + c.description + "\n";
        CAPTURE(expected);
        const ToolRun text = RunFbwfctl(c.words);
        CHECK(text.exitCode == 1);
        CHECK(text.err == expected);
        CHECK(text.out.empty());

        std::vector<std::wstring> words = c.words;
        words.push_back(L"--json");
        const ToolRun run = RunFbwfctl(words);
        CHECK(run.exitCode == 1);
        CHECK(run.err.empty());
        const json::Value document = run.Json();
        CHECK_FALSE(document["ok"].boolean);
        const json::Value& error = document["error"];
        CHECK(error["kind"].string == "api");
        CHECK(error["function"].string == c.function);
        CHECK(error["status"].number == c.status);
        CHECK(error["description"].string == c.description);
    }
}

TEST_CASE("the write filter reports a damaged state file as an unknown error")
{
    SimulatedMachine machine;
    testsupport::WriteFileBytes(machine.StatePath(), "this is not a machine\n");
    const ToolRun run = RunFbwfctl({L"enable"});
    CHECK(run.exitCode == 1);
    CHECK(run.err == "error -311051: FBWF returned an unknown error.(1392)\n");
}

TEST_CASE("a wrong command line explains itself and changes nothing")
{
    struct Case {
        std::vector<std::wstring> words;
        const char* usage;
        const char* complaint;
    };
    const Case cases[] = {
        {{}, "usage: fbwfctl COMMAND", "no command"},
        {{L"frobnicate"}, "usage: fbwfctl COMMAND", "unknown command \"frobnicate\""},
        {{L"--verbose", L"enable"}, "usage: fbwfctl COMMAND", "unknown option \"--verbose\""},
        {{L"addvolume"}, "usage: fbwfctl addvolume VOLUME\n", "takes 1 argument, got 0"},
        {{L"addvolume", L"C:", L"D:"}, "usage: fbwfctl addvolume VOLUME\n", "takes 1 argument, got 2"},
        {{L"removevolume", L"C:", L"yes"}, "usage: fbwfctl removevolume VOLUME [1|0]\n", "must be 1 or 0"},
        {{L"setcompression", L"2"}, "usage: fbwfctl setcompression 1|0\n", "must be 1 or 0"},
        {{L"setthreshold", L"12MB"}, "usage: fbwfctl setthreshold MB\n", "from 0 to 65535"},
        {{L"setthreshold", L"-1"}, "usage: fbwfctl setthreshold MB\n", "from 0 to 65535"},
        // 65616 would reach the library as 80: refused, not wrapped.
        {{L"setthreshold", L"65616"}, "usage: fbwfctl setthreshold MB\n", "from 0 to 65535"},
        {{L"sim"}, "usage: fbwfctl sim state|reset|restart|cache|readonly", "sim needs one of"},
        {{L"sim", L"cache", L"C:", L"--from", L"list.txt"}, "usage: fbwfctl COMMAND", "unknown option \"--from\""},
        {{L"sim", L"cache", L"C:", L"\\a", L"big"}, "usage: fbwfctl sim cache VOLUME PATH SIZE [HANDLES]\n",
         "SIZE must be a whole number"},
        // Host strings are ANSI text: Greek is not in the test's code page.
        {{L"addvolume", L"\u03a9:"}, "usage: fbwfctl addvolume VOLUME\n", "system code page cannot carry"},
    };
    SimulatedMachine machine;
    Succeeds({L"enable"});
    for (const Case& c : cases) {
        CAPTURE(c.complaint);
        const ToolRun run = RunFbwfctl(c.words);
        CHECK(run.exitCode == 2);
        CHECK(Contains(run.err, c.complaint));
        CHECK(Contains(run.err, c.usage));
        CHECK(run.out.empty());
    }

    const json::Value next = RunFbwfctl({L"displayconfig", L"--json"}).Json()["next"];
    CHECK(next["cacheThresholdBytes"].number == 64 * 1024 * 1024);
    CHECK(next["volumes"].Size() == 0);

    // With --json even a wrong command line answers in JSON.
    const ToolRun run = RunFbwfctl({L"addvolume", L"--json"});
    CHECK(run.exitCode == 2);
    const json::Value error = run.Json()["error"];
    CHECK(error["kind"].string == "usage");
    CHECK(error["usage"].string == "fbwfctl addvolume VOLUME");
}

TEST_CASE("a cache list with a mistake names its line and caches nothing")
{
    struct Case {
        const char* secondLine;
        DWORD exitCode;
        const char* complaint;
    };
    const Case cases[] = {
        {"C:\t\\b", 2, "line 2: expected VOLUME<TAB>PATH<TAB>SIZE<TAB>HANDLES, got 2 fields."},
        {"C:\t\\b\t1\t0\tmore", 2, "line 2: expected VOLUME<TAB>PATH<TAB>SIZE<TAB>HANDLES, got 5 fields."},
        {"C:\t\\b\tten\t0", 2, "line 2: SIZE must be a whole number"},
        {"C:\t\\b\t1\t-1", 2, "line 2: HANDLES must be a whole number"},
        {"C:\t\\\xCE\xA9\t1\t0", 2, "system code page cannot carry"},
        {"C:\t\\b\xFF\t1\t0", 2, "line 2: not UTF-8 text."},
        {"D:\t\\b\t1\t0", 1,
         "error 15 from the simulator: line 2: the volume is not protected in the current session.\n"},
    };
    SimulatedMachine machine;
    ProtectC();
    const std::wstring list = machine.Folder().File(L"files.txt");
    for (const Case& c : cases) {
        CAPTURE(c.complaint);
        testsupport::WriteFileBytes(list, std::string("C:\t\\a\t1\t0\n") + c.secondLine + "\nC:\t\\c\t1\t0\n");
        const ToolRun run = RunFbwfctl({L"sim", L"cache", L"--from", list});
        CHECK(run.exitCode == c.exitCode);
        CHECK(Contains(run.err, c.complaint));
        CHECK(Contains(run.err, "line 2: ")); // the line with the mistake, not another
        if (c.exitCode == 2)
            CHECK(Contains(run.err, "usage: fbwfctl sim cache --from FILE\n"));
        CHECK(RunFbwfctl({L"overlaydetail", L"--json"}).Json()["fileCount"].number == 0);
    }

    const ToolRun missing = RunFbwfctl({L"sim", L"cache", L"--from", machine.Folder().File(L"none.txt")});
    CHECK(missing.exitCode == 2);
    CHECK(Contains(missing.err, "cannot read"));
}

TEST_CASE("help exits with 0 and names every command")
{
    const ToolRun run = RunFbwfctl({L"help"});
    CHECK(run.exitCode == 0);
    for (const char* command : {"enable", "disable", "addvolume VOLUME", "removevolume VOLUME [1|0]",
                                "addexclusion VOLUME PATH", "removeexclusion VOLUME PATH", "commit VOLUME PATH",
                                "restore VOLUME PATH", "setthreshold MB", "setcompression 1|0",
                                "setpreallocation 1|0", "displayconfig", "overlaydetail", "sim cache",
                                "sim cache --from FILE"})
        CHECK_MESSAGE(Contains(run.out, command), command);
    const ToolRun one = RunFbwfctl({L"/HELP", L"commit"});
    CHECK(one.exitCode == 0);
    CHECK(Contains(one.out, "usage: fbwfctl commit VOLUME PATH\n"));
    const ToolRun list = RunFbwfctl({L"help", L"sim", L"cache", L"--from"});
    CHECK(list.exitCode == 0);
    CHECK(Contains(list.out, "usage: fbwfctl sim cache --from FILE\n"));
}

TEST_CASE("without fbwflib.dll the exports fail to load it and the sim commands are unavailable")
{
    SimulatedMachine machine;
    const testsupport::ProgramFolder folder{L"fbwfctl.exe", L"kxfbwfapi.dll", L"vara.dll"};

    const ToolRun enable = RunFbwfctl({L"enable"}, folder.Path());
    CHECK(enable.exitCode == 1);
    CHECK(enable.err == "error -311000: Failed to load Write Filter API library.\n");

    const ToolRun display = RunFbwfctl({L"displayconfig", L"--json"}, folder.Path());
    CHECK(display.exitCode == 1);
    CHECK(display.Json()["error"]["status"].number == -311000);

    const ToolRun sim = RunFbwfctl({L"sim", L"state"}, folder.Path());
    CHECK(sim.exitCode == 3);
    CHECK(Contains(sim.err, "only available with the write-filter simulator"));

    // And without the host runtime the tool cannot even start its work.
    REQUIRE(DeleteFileW(folder.File(L"vara.dll").c_str()));
    const ToolRun bare = RunFbwfctl({L"displayconfig"}, folder.Path());
    CHECK(bare.exitCode == 3);
    CHECK(Contains(bare.err, "cannot load the host runtime vara.dll"));
}

TEST_CASE("the tool loads its modules from its own folder, never from the current folder or PATH")
{
    struct Case {
        const wchar_t* module;
        const char* complaint;
    };
    const Case cases[] = {
        {L"vara.dll", "cannot load the host runtime vara.dll"},
        {L"kxfbwfapi.dll", "cannot load kxfbwfapi.dll"},
    };
    for (const Case& c : cases) {
        CAPTURE(fbwfctltest::Utf8(c.module));
        const testsupport::ProgramFolder tool;
        for (const wchar_t* file : {L"fbwfctl.exe", L"kxfbwfapi.dll", L"vara.dll"})
            if (std::wstring(file) != c.module)
                tool.Add(file);
        const testsupport::ProgramFolder planted{c.module};

        const ToolRun fromCurrent = RunFbwfctl({L"displayconfig"}, tool.Path(), planted.Path());
        CHECK(fromCurrent.exitCode == 3);
        CHECK(Contains(fromCurrent.err, c.complaint));

        const std::wstring path = planted.Path() + L";" + testsupport::EnvironmentVariable(L"PATH");
        const testsupport::ScopedEnvironment searched(L"PATH", path.c_str());
        const ToolRun fromPath = RunFbwfctl({L"displayconfig"}, tool.Path());
        CHECK(fromPath.exitCode == 3);
        CHECK(Contains(fromPath.err, c.complaint));
    }
}
