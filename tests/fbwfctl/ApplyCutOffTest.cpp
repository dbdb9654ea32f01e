// apply cut off: killed at a chosen write-filter call (the stand-in's
// FBWFSIM_EXIT_AT_CALL), in its changes or in the undo after a refusal, or
// interrupted with Ctrl+Break. Every later command says so, check is
// CRITICAL, and recover puts the machine back as apply found it.
#include <doctest/doctest.h>

#include <string>

#include "fbwfctl/ToolRunner.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "support/Process.h"

using fbwfctltest::Contains;
using fbwfctltest::Descriptions;
using fbwfctltest::RunFbwfctl;
using fbwfctltest::SimulatedMachine;
using fbwfctltest::Strings;
using fbwfctltest::Succeeds;
using fbwfctltest::ToolRun;

namespace {

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The next session as export prints it: recover must give these very bytes back.
std::string Export()
{
    return Succeeds({L"export"}).out;
}

ToolRun RunCutOffAt(int call, const std::vector<std::wstring>& words)
{
    const testsupport::ScopedEnvironment exitAt(L"FBWFSIM_EXIT_AT_CALL", std::to_wstring(call).c_str());
    return RunFbwfctl(words);
}

// The machine's state file, kept once and put back before each run, so that
// a run costs no set-up commands.
class SavedMachine {
public:
    explicit SavedMachine(const SimulatedMachine& machine)
        : state(machine.StatePath()), saved(machine.Folder().File(L"saved-state"))
    {
        REQUIRE(CopyFileW(state.c_str(), saved.c_str(), FALSE));
    }
    void PutBack() const { REQUIRE(CopyFileW(saved.c_str(), state.c_str(), FALSE)); }

private:
    std::wstring state;
    std::wstring saved;
};

using kx::orka::osdep::UniqueKernelHandle;

// One end of a pipe for a child to inherit, the other for the test; `size`
// is the buffer, which a writer fills and then waits on.
struct ChildPipe {
    UniqueKernelHandle ours;
    UniqueKernelHandle childs;

    ChildPipe(bool childWrites, DWORD size)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueKernelHandle read, write;
        REQUIRE(CreatePipe(read.Receive(), write.Receive(), &inherit, size));
        ours = childWrites ? std::move(read) : std::move(write);
        childs = childWrites ? std::move(write) : std::move(read);
        SetHandleInformation(ours.Get(), HANDLE_FLAG_INHERIT, 0);
    }

    DWORD Waiting() const
    {
        DWORD available = 0;
        PeekNamedPipe(ours.Get(), nullptr, 0, nullptr, &available, nullptr);
        return available;
    }

    std::string ReadSome() const
    {
        char buffer[4096];
        DWORD got = 0;
        return ReadFile(ours.Get(), buffer, sizeof buffer, &got, nullptr) ? std::string(buffer, got) : std::string();
    }
};

// fbwfctl.exe in a process group of its own, as a console's Ctrl+Break
// reaches it.
struct GroupedTool {
    PROCESS_INFORMATION started{};
    UniqueKernelHandle process, thread;

    GroupedTool(const std::vector<std::wstring>& words, HANDLE out, HANDLE err)
    {
        std::vector<std::wstring> line{testsupport::ProgramDirectory() + L"\\fbwfctl.exe"};
        line.insert(line.end(), words.begin(), words.end());
        std::wstring commandLine = testsupport::CommandLine(line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        REQUIRE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                               nullptr, &startup, &started));
        process.Reset(started.hProcess);
        thread.Reset(started.hThread);
    }
    ~GroupedTool()
    {
        if (WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process.Get(), 1);
    }
};

// A console event as Windows delivers one: a thread that the system starts
// in the process at its CtrlRoutine, which calls the process's handlers.
// Wine's consoles here take no GenerateConsoleCtrlEvent (it fails with 6 or
// 12), so the test starts that thread itself; the system's routine sits at
// the same address in every process.
void Deliver(HANDLE process, DWORD event)
{
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    REQUIRE(GetModuleHandleW(L"kernelbase.dll") != nullptr);
    const UniqueKernelHandle thread(CreateRemoteThread(
        process, nullptr, 0, routine, reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr));
    REQUIRE(thread);
}

// A document that changes the next session, and with `first` false one that
// changes it back, while the filter is on now. UWF, on now, takes no cache
// setting: its documents protect D: and unprotect it again.
std::string ChangingDocument(bool first)
{
    if (fbwfctltest::UnderUwf())
        return first ? R"({"configurationFormat": 1, "volumes": [{"volume": "C:"}, {"volume": "D:"}]})"
                     : R"({"configurationFormat": 1, "volumes": [{"volume": "C:"}]})";
    return first ? R"({"configurationFormat": 1, "compression": true})"
                 : R"({"configurationFormat": 1, "compression": false})";
}

} // namespace

TEST_CASE("apply cut off in its changes or in its undo: every command says so, check is CRITICAL, recover puts "
          "the next session back as apply found it")
{
    SimulatedMachine machine;
    // The usual first set-up: the filter off in the current session, and off
    // for the next one too; C: protected with \Old. The document keeps the
    // filter off, so apply enables it first and disables it last: cut off
    // between, the next session would protect volumes the administrator chose
    // not to.
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Old"});
    Succeeds({L"disable"});
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "filterEnabled": false,
        "cacheThresholdMB": 128, "volumes": [{"volume": "C:", "exclusions": ["\\Old", "\\A", "\\B"]},
        {"volume": "D:", "exclusions": []}]})");
    FBWF_ONLY("UWF's stand-in cannot end a process at a chosen call; FBWFSIM_EXIT_AT_CALL is FBWF's");
    const SavedMachine saved(machine);
    const std::string found = Export();
    Succeeds({L"apply", document});
    const std::string applied = Export();

    // The last change, disabling the filter, is refused, so the runs cut off
    // at later calls are cut off in the undo.
    int cutOff = 0;
    int firstCutOff = 0;
    for (int call = 1;; call += 6) {
        CAPTURE(call);
        saved.PutBack();
        Succeeds({L"sim", L"fail", L"FbwfDisableFilter", L"5"});
        const ToolRun run = RunCutOffAt(call, {L"apply", document});
        if (run.exitCode == 1) { // past its last call: refused and undone whole
            CHECK(Export() == found);
            CHECK_FALSE(Exists(machine.JournalPath()));
            break;
        }
        REQUIRE(run.exitCode == 86);
        Succeeds({L"sim", L"fail", L"FbwfDisableFilter", L"5", L"--times", L"0"});
        if (!Exists(machine.JournalPath())) { // cut off before its first change
            CHECK(Export() == found);
            continue;
        }
        if (++cutOff == 1)
            firstCutOff = call;
        const ToolRun checked = RunFbwfctl({L"check"});
        CHECK(checked.exitCode == 2);
        CHECK(checked.out.rfind(fbwfctltest::CheckedService() + " CRITICAL - an apply of ", 0) == 0);
        CHECK(Contains(checked.err, "was cut off before it ended"));
        if (cutOff == 1) {
            // The notice comes on standard error: JSON stays one document.
            const ToolRun exported = RunFbwfctl({L"displayconfig", L"--json"});
            CHECK(Contains(fbwfctltest::Unwrapped(exported.err), "Run \"fbwfctl recover\""));
            CHECK(exported.Json()["ok"].get<bool>());
        }
        const ToolRun recovered = RunFbwfctl({L"recover"});
        CHECK(recovered.exitCode == 0);
        CHECK(recovered.err.empty());
        CHECK(Export() == found);
        CHECK_FALSE(Exists(machine.JournalPath()));
    }
    CHECK(cutOff >= 5);

    // Applying the document again ends a cut-off apply too.
    saved.PutBack();
    REQUIRE(RunCutOffAt(firstCutOff + 2, {L"apply", document}).exitCode == 86);
    REQUIRE(Exists(machine.JournalPath()));
    const ToolRun again = RunFbwfctl({L"apply", document});
    CHECK(again.exitCode == 0);
    CHECK(Contains(again.err, "was cut off"));
    CHECK(Export() == applied);
    CHECK_FALSE(Exists(machine.JournalPath()));
    // check no longer finds the cut-off apply, and the next session is the
    // document's (which keeps the filter off: that stays CRITICAL).
    const ToolRun checked = RunFbwfctl({L"check", L"--expect", document, L"--json"});
    CHECK(checked.Json()["applyCutOff"].is_null());
    CHECK(checked.Json()["drift"].empty());
    CHECK(checked.err.empty());

    // Cut off after its last change, before it removed its journal (the
    // power going then): recover undoes every change, switching the filter
    // on again first and off last.
    saved.PutBack();
    REQUIRE(RunCutOffAt(firstCutOff, {L"apply", document}).exitCode == 86);
    const std::string journal = testsupport::ReadFileBytes(machine.JournalPath());
    saved.PutBack();
    DeleteFileW(machine.JournalPath().c_str());
    Succeeds({L"apply", document});
    testsupport::WriteFileBytes(machine.JournalPath(), journal);
    // The same document again has nothing to do, and ends that apply.
    CHECK(RunFbwfctl({L"apply", document}).exitCode == 0);
    CHECK_FALSE(Exists(machine.JournalPath()));
    testsupport::WriteFileBytes(machine.JournalPath(), journal);
    CHECK(RunFbwfctl({L"recover"}).exitCode == 0);
    CHECK(Export() == found);
}

TEST_CASE("recover undoes only what the cut-off apply changed: an exclusion added meanwhile stays")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Old"});
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "volumes": [{"volume": "C:",
        "exclusions": ["\\Old", "\\A", "\\B", "\\C", "\\D", "\\E"]}]})");
    FBWF_ONLY("UWF's stand-in cannot end a process at a chosen call; FBWFSIM_EXIT_AT_CALL is FBWF's");
    const SavedMachine saved(machine);
    for (const bool filterOnNow : {false, true}) {
        CAPTURE(filterOnNow);
        // Cut off among the additions, which are five calls in a row: a
        // stride of four lands among them.
        for (int call = 1;; call += 4) {
            saved.PutBack();
            if (filterOnNow)
                Succeeds({L"sim", L"restart"});
            DeleteFileW(machine.JournalPath().c_str());
            REQUIRE(RunCutOffAt(call, {L"apply", document}).exitCode == 86);
            const std::vector<std::string> listed = Strings(Succeeds({L"export"}).Json()["volumes"][0]["exclusions"]);
            if (listed.size() > 1)
                break;
        }
        // Another administrator, or a host program, adds an exclusion of its own.
        Succeeds({L"addexclusion", L"C:", L"\\Important"});
        const ToolRun recovered = RunFbwfctl({L"recover", L"--json"});
        CHECK(recovered.exitCode == 0);
        const JsonValue result = recovered.Json();
        CHECK(result["ok"].get<bool>());
        // With the filter off now, the volume is put back once, whatever the
        // number of additions.
        if (!filterOnNow)
            CHECK(Descriptions(result["undone"]) ==
                  std::vector<std::string>{"unprotect C: and drop its exclusions",
                                           "protect C:", "exclude \\Important on C:", "exclude \\Old on C:"});
        CHECK(Strings(Succeeds({L"export"}).Json()["volumes"][0]["exclusions"]) ==
              std::vector<std::string>{"\\Important", "\\Old"});
        CHECK_FALSE(Exists(machine.JournalPath()));
    }
}

TEST_CASE("Ctrl+Break or the console closing midway: apply finishes the change in flight, undoes the changes made "
          "and says so")
{
    SimulatedMachine machine;
    // The filter off now, as at the first set-up: the undo puts C: back once.
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Old"});
    std::string exclusions = "\"\\\\Old\"";
    for (int i = 0; i < 1000; ++i)
        exclusions += ", \"\\\\Data" + std::to_string(i) + "\"";
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(document, R"({"configurationFormat": 1, "volumes": [{"volume": "C:", "exclusions": [)" +
                                              exclusions + "]}]}");
    const std::string found = Export();

    for (const DWORD event : {DWORD{CTRL_BREAK_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
        CAPTURE(event);
        ChildPipe out(true, 4096), err(true, 4096);
        GroupedTool tool({L"apply", document}, out.childs.Get(), err.childs.Get());
        out.childs.Reset();
        err.childs.Reset();
        // apply prints each change once made, and waits while the pipe is
        // full: with this much in it, it is midway, past many changes.
        while (out.Waiting() < 2048)
            REQUIRE(WaitForSingleObject(tool.process.Get(), 10) == WAIT_TIMEOUT);
        Deliver(tool.process.Get(), event);
        std::string said;
        while (!Contains(said, "interrupted")) {
            const std::string more = err.ReadSome();
            REQUIRE_FALSE(more.empty());
            said += more;
        }
        std::string printed;
        for (std::string more = out.ReadSome(); !more.empty(); more = out.ReadSome())
            printed += more;
        for (std::string more = err.ReadSome(); !more.empty(); more = err.ReadSome())
            said += more;
        REQUIRE(WaitForSingleObject(tool.process.Get(), 60000) == WAIT_OBJECT_0);
        DWORD exitCode = 0;
        GetExitCodeProcess(tool.process.Get(), &exitCode);
        CHECK(exitCode != 0);
        INFO(said);
        CHECK(Contains(printed, "Undoing the changes made, newest first:\n"
                                "  unprotect C: and drop its exclusions\n  protect C:\n  exclude \\Old on C:\n"));
        // Windows ends a closing console's processes once the handler
        // returns, which it does when apply has undone its changes: the
        // report may be cut short then, but not the undo.
        if (event == CTRL_BREAK_EVENT) {
            CHECK(exitCode == 1);
            CHECK(Contains(fbwfctltest::Unwrapped(said),
                           "fbwfctl: apply was interrupted. It finished the change in flight"));
            CHECK(Contains(said, "The next session is as apply found it."));
        }
        CHECK(Export() == found);
        CHECK_FALSE(Exists(machine.JournalPath()));
    }
}

TEST_CASE("a dry run and diff say when a volume's exclusions are unlisted; apply then plans with what it finds")
{
    SimulatedMachine machine;
    // C: unprotected, keeping its exclusion \Kept unlisted.
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"addexclusion", L"C:", L"\\Kept"});
    Succeeds({L"sim", L"restart"});
    Succeeds({L"removevolume", L"C:", L"0"});
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(
        document, R"({"configurationFormat": 1, "volumes": [{"volume": "C:", "exclusions": ["\\New"]}]})");

    const JsonValue dry = Succeeds({L"apply", document, L"--dry-run", L"--json"}).Json();
    CHECK_FALSE(dry["complete"].get<bool>());
    CHECK(Strings(dry["unlistedExclusions"]) == std::vector<std::string>{"C:"});
    CHECK(Descriptions(dry["changes"]) == std::vector<std::string>{"protect C:", "exclude \\New on C:"});
    CHECK(Contains(fbwfctltest::Unwrapped(Succeeds({L"apply", document, L"--dry-run"}).out),
                   "Not complete: the write filter lists no exclusions for C:"));
    CHECK(Strings(Succeeds({L"diff", document, L"--json"}).Json()["unlistedExclusions"]) ==
          std::vector<std::string>{"C:"});

    CHECK(Descriptions(Succeeds({L"apply", document, L"--json"}).Json()["changes"]) ==
          std::vector<std::string>{"protect C:", "stop excluding \\Kept on C:", "exclude \\New on C:"});
    const JsonValue again = Succeeds({L"apply", document, L"--dry-run", L"--json"}).Json();
    CHECK(again["complete"].get<bool>());
    CHECK(again["changes"].empty());
}

TEST_CASE("apply warns when a restart would discard its journal; a torn journal is told apart from a whole one")
{
    SimulatedMachine machine;
    const std::wstring folder = machine.Folder().Path();
    REQUIRE(folder.compare(0, 2, L"C:") == 0);
    // C: protected in the running session: the journal, in a folder on C:,
    // would be discarded at the next restart.
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    Succeeds({L"sim", L"restart"});
    const std::wstring document = machine.Folder().File(L"device.json");
    testsupport::WriteFileBytes(document, ChangingDocument(true));
    const ToolRun warned = Succeeds({L"apply", document});
    CHECK(Contains(fbwfctltest::Unwrapped(warned.err), "warning: apply's journal " +
                                                           fbwfctltest::Utf8(machine.JournalPath()) +
                                                           " is on a volume that the write "
                                                           "filter protects in this session"));
    // Excluded in the running session, the folder keeps what is written there.
    Succeeds({L"addexclusion", L"C:", folder.substr(2)});
    Succeeds({L"sim", L"restart"});
    testsupport::WriteFileBytes(document, ChangingDocument(false));
    CHECK(Succeeds({L"apply", document}).err.empty());

    // A journal cut short: said, CRITICAL, and recover changes nothing on its word.
    testsupport::WriteFileBytes(machine.JournalPath(), "fbwfctl apply journal, bytes after this line: 900\n{\"doc");
    const std::string found = Export();
    const ToolRun checked = RunFbwfctl({L"check"});
    CHECK(checked.exitCode == 2);
    CHECK(Contains(checked.out, "a damaged apply journal"));
    const ToolRun recovered = RunFbwfctl({L"recover"});
    CHECK(recovered.exitCode == 1);
    CHECK(Contains(fbwfctltest::Unwrapped(recovered.err), "is damaged (a torn write)"));
    CHECK(Export() == found);
    CHECK(Exists(machine.JournalPath()));
}
