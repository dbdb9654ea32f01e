// One administrator at a time: the changing commands of separate fbwfctl
// processes take turns on the machine lock, read-only ones never wait, and a
// killed holder leaves no lock behind.
#include <doctest/doctest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "StatePathKey.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/commands/MachineLock.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using namespace fbwfctltest;
using fbwfctl::LockedMachine;
using fbwfctl::MachineLock;
using kx::orka::osdep::UniqueKernelHandle;

namespace {

// Waits for `condition` to hold, looking every few milliseconds; false when
// it has not within a minute.
bool Eventually(const std::function<bool()>& condition)
{
    // Unsigned subtraction of GetTickCount values stays correct across a wraparound; the condition
    // is checked every 5 ms for up to 60000 ms.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(5))
        if (condition())
            return true;
    return false;
}

// fbwfctl running while the test looks on: standard input a pipe the test
// writes, standard output and error files the test reads meanwhile.
class RunningTool {
public:
    // folder is declared before outPath and errPath, so it already exists when these initializers
    // call folder.File.
    explicit RunningTool(const std::vector<std::wstring>& words)
        : outPath(folder.File(L"out.txt")), errPath(folder.File(L"err.txt"))
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        UniqueKernelHandle inRead;
        // All three handles are created inheritable so the child receives them.
        REQUIRE(CreatePipe(inRead.Receive(), inWrite.Receive(), &inherit, 0));
        // The write end is made non-inheritable; otherwise the child would keep its own copy, and
        // closing the test's copy in Feed would never signal end of input.
        SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
        // These file handles and the pipe's read end close when the constructor returns; by then
        // the child holds inherited copies.
        const UniqueKernelHandle out = OutputFile(outPath, inherit);
        const UniqueKernelHandle err = OutputFile(errPath, inherit);
        std::vector<std::wstring> line{testsupport::ProgramFile(L"fbwfctl.exe")};
        line.insert(line.end(), words.begin(), words.end());
        tool.emplace(testsupport::CommandLine(line), std::wstring(),
                     testsupport::Process::Output{out.Get(), err.Get(), inRead.Get()});
    }

    DWORD Id() const { return GetProcessId(tool->Get()); }
    HANDLE Handle() const { return tool->Get(); }
    // The whole file is reread on each call; FILE_SHARE_READ lets the test read it while the child
    // writes.
    std::string Err() const { return testsupport::ReadFileBytes(errPath); }
    std::string Out() const { return testsupport::ReadFileBytes(outPath); }

    // Writes the whole standard input and closes it.
    void Feed(const std::string& bytes)
    {
        DWORD written = 0;
        REQUIRE(WriteFile(inWrite.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        REQUIRE(written == bytes.size());
        // Closing the write end gives the child end of input, so a command such as `apply -` can
        // finish reading its document.
        inWrite.Reset();
    }

    // Waits up to 60000 ms and returns the child's exit code, which the tests compare with 0, 1
    // and 86.
    DWORD Finish() { return tool->Finish(60000); }

private:
    static UniqueKernelHandle OutputFile(const std::wstring& path, SECURITY_ATTRIBUTES& inherit)
    {
        // CREATE_ALWAYS starts each file empty, so Err and Out show only this run.
        UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        REQUIRE(file);
        return file;
    }

    testsupport::ScratchDirectory folder;
    std::wstring outPath;
    std::wstring errPath;
    UniqueKernelHandle inWrite;
    // An optional because the process can only be started in the constructor body, after the
    // handles exist.
    std::optional<testsupport::Process> tool;
};

// The lock is keyed on the state file of the stand-in in use.
LockedMachine MachineOf(const SimulatedMachine& machine)
{
    return LockedMachine{FilterStatePath(machine)};
}

bool Holds(const SimulatedMachine& machine, const RunningTool& tool)
{
    // Holds only when a holder is recorded and its process id is this tool's.
    const std::optional<fbwfctl::LockHolder> holder = MachineLock::Holder(MachineOf(machine));
    return holder && holder->processId == tool.Id();
}

// `apply -` that holds the lock while it waits for its document.
struct HeldByApply {
    // apply reads its document from standard input, which stays open, so it keeps the lock until
    // Feed; the constructor returns only once the holder record names it.
    explicit HeldByApply(const SimulatedMachine& machine) : apply({L"apply", L"-"})
    {
        REQUIRE(Eventually([&] { return Holds(machine, apply); }));
    }
    RunningTool apply;
};

std::string HolderNamed(const RunningTool& tool)
{
    // Only the text up to "since " is compared, so the time of taking the lock does not matter.
    return "apply (process " + std::to_string(tool.Id()) + ", since ";
}

// C: with exclusions \App0 .. \App39; the filter on for the next session or
// not, which then makes disabling it apply's last step.
std::string LargeDocument(bool filterEnabled)
{
    std::string exclusions;
    // The C++ literal writes a JSON-escaped backslash, so entry 0 is "\\App0" in the document and
    // \App0 once parsed; each later entry is preceded by ", ".
    for (int i = 0; i < 40; ++i)
        exclusions += std::string(i ? ", " : "") + "\"\\\\App" + std::to_string(i) + "\"";
    return std::string("{\"configurationFormat\": 1, \"filterEnabled\": ") + (filterEnabled ? "true" : "false") +
           ", \"volumes\": [{\"volume\": \"C:\", \"exclusions\": [" + exclusions + "]}]}";
}

std::vector<std::string> NextExclusionsOfC()
{
    const JsonValue volumes = Succeeds({L"displayconfig", L"--json"}).Json()["next"]["volumes"];
    // The next session must have exactly one volume, C:, for the exclusions to be taken from index
    // 0.
    REQUIRE(volumes.size() == 1);
    return Strings(volumes[0]["exclusions"]);
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_CASE("a change waits for apply to finish, and apply's undo cannot take it back")
{
    for (const bool applyRefused : {false, true}) {
        CAPTURE(applyRefused);
        SimulatedMachine machine;
        Succeeds({L"enable"});
        Succeeds({L"addvolume", L"C:"});
        // With the planned failure of the disable call, apply's last step fails, because the
        // document passed below then has filterEnabled false.
        if (applyRefused) // disabling the filter is apply's last step
            Succeeds({L"sim", L"fail", UnderUwf() ? L"UWF_Filter.Disable" : L"FbwfDisableFilter",
                      UnderUwf() ? L"0x80041003" : L"5"});

        HeldByApply held(machine);
        RunningTool adder({L"addexclusion", L"C:", L"\\Important", L"--wait", L"120"});
        // The waiter's notice must appear before apply is released, which proves the waiter was
        // blocked by the lock and did not simply run afterwards.
        REQUIRE(Eventually([&] { return Contains(adder.Err(), "waiting up to 120 seconds"); }));
        CHECK(Contains(adder.Err(), HolderNamed(held.apply)));

        held.apply.Feed(LargeDocument(!applyRefused));
        // A refused apply exits 1 and says that it left the next session as it found it.
        CHECK(held.apply.Finish() == (applyRefused ? 1u : 0u));
        if (applyRefused)
            CHECK(Contains(held.apply.Err(), "The next session is as apply found it."));
        CHECK(adder.Finish() == 0);

        const std::vector<std::string> exclusions = NextExclusionsOfC();
        CHECK(Has(exclusions, "\\Important"));
        // \Important survives in both rounds, even when apply undid its own work, because the
        // waiter changed the machine only after apply finished; \App39 is present only when apply
        // succeeded.
        CHECK(Has(exclusions, "\\App39") == !applyRefused);
    }
}

TEST_CASE("a change gives up after its wait naming the holder; reading commands and dry runs never wait")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});
    const std::string document = LargeDocument(true);
    testsupport::ScratchDirectory scratch;
    const std::wstring file = scratch.File(L"device.json");
    testsupport::WriteFileBytes(file, document);
    HeldByApply held(machine);

    // With --wait 0 the change gives up at once: exit 1, the holder named, and no waiting notice.
    const ToolRun now = RunFbwfctl({L"addexclusion", L"C:", L"\\Late", L"--wait", L"0"});
    CHECK(now.exitCode == 1);
    CHECK(Contains(Unwrapped(now.err), HolderNamed(held.apply)));
    CHECK(Contains(Unwrapped(now.err), "so nothing was changed"));
    CHECK_FALSE(Contains(now.err, "waiting"));

    // The --wait=0 spelling works too, and the JSON error has kind "busy" with the holder named in
    // its message.
    const ToolRun json = RunFbwfctl({L"addvolume", L"D:", L"--wait=0", L"--json"});
    CHECK(json.exitCode == 1);
    const JsonValue failure = json.Json();
    CHECK_FALSE(failure["ok"].get<bool>());
    CHECK(failure["error"]["kind"].get<std::string>() == "busy");
    CHECK(Contains(failure["error"]["message"].get<std::string>(), HolderNamed(held.apply)));

    // A one-second wait uses the singular "second" both in the waiting notice and in the failure.
    const ToolRun waited = RunFbwfctl({L"commit", L"C:", L"\\a.txt", L"--wait", L"1"});
    CHECK(waited.exitCode == 1);
    CHECK(Contains(waited.err, "waiting up to 1 second for it to finish"));
    CHECK(Contains(Unwrapped(waited.err), "still after 1 second"));

    // These would wait five seconds and fail if they took the lock.
    for (const std::vector<std::wstring>& words : {std::vector<std::wstring>{L"sim", L"restart"},
                                                   {L"displayconfig"},
                                                   {L"overlaydetail"},
                                                   {L"export"},
                                                   {L"diff", file},
                                                   {L"check"},
                                                   {L"apply", file, L"--dry-run"},
                                                   {L"sim", L"state"}}) {
        // Each of these must succeed with empty standard error while apply holds the lock.
        const ToolRun run = RunFbwfctl(words);
        INFO(Utf8(words[0]) << ": " << run.err);
        CHECK(run.exitCode == 0);
        CHECK(run.err.empty());
    }

    held.apply.Feed(document);
    CHECK(held.apply.Finish() == 0);
    // \Late was never added, and once apply exits no holder is left.
    CHECK_FALSE(Has(NextExclusionsOfC(), "\\Late"));
    CHECK(MachineLock::Holder(MachineOf(machine)) == std::nullopt);
}

TEST_CASE("only the commands that change the machine take --wait, and help shows it for them")
{
    SimulatedMachine machine;
    CHECK(Contains(Succeeds({L"help", L"addexclusion"}).out, "[--wait SECONDS]"));
    CHECK(Contains(Succeeds({L"help", L"apply"}).out, "[--wait SECONDS]"));
    CHECK_FALSE(Contains(Succeeds({L"help", L"displayconfig"}).out, "--wait"));
    CHECK_FALSE(Contains(Succeeds({L"help", L"sim", L"restart"}).out, "--wait"));
    // Passing --wait to a reading command, or a value that is not a number, is a usage error with
    // exit code 2.
    CHECK(RunFbwfctl({L"displayconfig", L"--wait", L"3"}).exitCode == 2);
    CHECK(RunFbwfctl({L"enable", L"--wait", L"soon"}).exitCode == 2);
    // With no holder, --wait 3 does not delay enable.
    CHECK(RunFbwfctl({L"enable", L"--wait", L"3"}).exitCode == 0);
}

TEST_CASE("a killed holder leaves no lock behind")
{
    SimulatedMachine machine;
    Succeeds({L"enable"});
    Succeeds({L"addvolume", L"C:"});

    SUBCASE("killed while another waits: the waiter goes on")
    {
        HeldByApply held(machine);
        RunningTool adder({L"addexclusion", L"C:", L"\\Important", L"--wait", L"120"});
        REQUIRE(Eventually([&] { return Contains(adder.Err(), "waiting up to 120 seconds"); }));
        // Killing the holder with exit code 86 gives it no chance to release the lock, yet the
        // waiter still takes the lock and completes.
        REQUIRE(TerminateProcess(held.apply.Handle(), 86));
        CHECK(adder.Finish() == 0);
        CHECK(Has(NextExclusionsOfC(), "\\Important"));
    }
    SUBCASE("killed while it wrote its record: the next holder is named all the same")
    {
        fbwfctl::StringSink sink;
        UniqueKernelHandle record;
        {
            // This process takes the lock itself and opens the holder record's file mapping while
            // it holds it; the handle kept in record outlives the lock.
            const MachineLock first(MachineOf(machine), L"enable", 0, sink);
            record.Reset(OpenFileMappingW(
                FILE_MAP_WRITE, FALSE,
                (L"Global\\VelmoraFbwfctlHolder-" + fbwfsim::StatePathKey(MachineOf(machine).statePath)).c_str()));
            REQUIRE(record);
        }
        // What a holder killed between the two marks of its record leaves:
        // the record's sequence odd, as while it is written.
        void* const view = MapViewOfFile(record.Get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG));
        REQUIRE(view);
        InterlockedIncrement(static_cast<volatile LONG*>(view));
        UnmapViewOfFile(view);

        // The next holder, again this process, must still be reported by a waiter even though the
        // sequence was left odd.
        const MachineLock held(MachineOf(machine), L"apply", 0, sink);
        const ToolRun adder = RunFbwfctl({L"addexclusion", L"C:", L"\\Important", L"--wait", L"0"});
        CHECK(adder.exitCode == 1);
        // Standard output and error are searched together, so the holder name counts wherever it
        // appears.
        CHECK(Contains(Unwrapped(adder.out + adder.err),
                       "apply (process " + std::to_string(GetCurrentProcessId()) + ", since"));
    }
    SUBCASE("ended by the simulator midway through apply")
    {
        FBWF_ONLY("only FBWF's stand-in ends a process at a chosen call; a kill is the first subcase");
        testsupport::ScratchDirectory scratch;
        const std::wstring file = scratch.File(L"device.json");
        testsupport::WriteFileBytes(file, LargeDocument(true));
        {
            testsupport::ScopedEnvironment exitAt(L"FBWFSIM_EXIT_AT_CALL", L"12");
            CHECK(RunFbwfctl({L"apply", file}).exitCode == 86);
        }
        // The ended apply left no holder behind, so a change with --wait 0 succeeds at once.
        CHECK(MachineLock::Holder(MachineOf(machine)) == std::nullopt);
        CHECK(RunFbwfctl({L"addexclusion", L"C:", L"\\Important", L"--wait", L"0"}).exitCode == 0);
    }
}
