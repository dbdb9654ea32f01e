// The machine's file: one machine for every process, a readable text that a
// crash cannot leave half written, and a clear answer when it is damaged.
#include "SimulatorTesting.h"

#include <shlobj.h>

#include "kx/orka/osdep/UniqueHandle.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using namespace simtest;
using kx::orka::osdep::UniqueKernelHandle;
using testsupport::Process;
using testsupport::ReadFileBytes;
using testsupport::ScopedEnvironment;
using testsupport::ScratchDirectory;
using testsupport::WriteFileBytes;

namespace {

using Names = std::vector<std::wstring>;

// A peer on the machine of this process, with the arguments after the
// state file's path.
Process StartPeer(const std::wstring& arguments)
{
    // The peer takes this process's state path as its first argument, so both processes work on
    // one file; the rest is appended unquoted, so a caller quotes any argument with spaces itself.
    return Process(testsupport::CommandLine({testsupport::ProgramFile(L"fbwfsim_peer.exe"), StatePath()}) + L" " +
                   arguments);
}

DWORD RunPeer(const std::wstring& arguments)
{
    // The peer's exit code is the filter's result for its command, or 9999 when it cannot read the
    // command line or open its events.
    return StartPeer(arguments).Finish(60000);
}

bool FileExists(const std::wstring& path)
{
    // Any failure to read the attributes counts as a missing file.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Points the simulator at another state file for the scope's life.
class ScopedStatePath {
public:
    explicit ScopedStatePath(const std::wstring& path) { FbwfSim_SetStatePath(path.c_str()); }
    // A null path drops the set path, so later calls look up the state path again: FBWFSIM_STATE,
    // else the shared folder, as the last test shows.
    ~ScopedStatePath() { FbwfSim_SetStatePath(nullptr); }
};

} // namespace

TEST_CASE_FIXTURE(RunningMachine, "separate processes see one machine")
{
    CHECK(RunPeer(L"protect E:") == 0);
    CHECK(RunPeer(L"cache C: \"\\From Peer.txt\" 321 2") == 0);
    // E: is protected only for the next session, so caching on it is expected to fail, and the
    // peer passes that result on as its exit code.
    CHECK(RunPeer(L"cache E: \\x 1 0") == 15);

    // Session 0 is the next session, which holds the peer's E: beside the fixture's C: and D:.
    CHECK(VolumeList(0) == Answered({L"C:", L"D:", L"E:"}));
    CHECK(CachedRecords(L"C:") == std::vector<Record>{{321, 2, L"\\From Peer.txt"}});
}

TEST_CASE_FIXTURE(RunningMachine, "processes changing the machine at once lose none of their changes")
{
    const wchar_t* startName = L"kx-fbwfsim-peers-start";
    // A manual-reset event stays set, so one SetEvent releases both peers at once and their writes
    // overlap.
    const UniqueKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, startName));
    REQUIRE(start);
    const std::uint32_t perPeer = 25;
    std::vector<Process> peers;
    for (int p = 0; p < 2; ++p)
        peers.push_back(StartPeer(L"exclusions C: \\peer" + std::to_wstring(p) + L"- " + std::to_wstring(perPeer) +
                                  L" " + startName));
    SetEvent(start.Get());
    for (Process& peer : peers) {
        const DWORD code = peer.Finish(120000);
        // A peer still running after two minutes fails here, before its exit code is trusted.
        REQUIRE(code != Process::kNotEnded);
        CHECK(code == 0);
    }
    // Each peer adds 25 distinct names (\peer0-0 .. \peer1-24), so 50 in all shows that neither
    // process overwrote the other's additions.
    CHECK(ExclusionList(L"C:", 0).size() == 2 * perPeer);
}

TEST_CASE_FIXTURE(RunningMachine, "a process reading the state file now and then delays changes but fails none")
{
    const wchar_t* readyName = L"kx-fbwfsim-reader-ready";
    const wchar_t* stopName = L"kx-fbwfsim-reader-stop";
    const UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName));
    const UniqueKernelHandle stop(CreateEventW(nullptr, TRUE, FALSE, stopName));
    REQUIRE(ready);
    REQUIRE(stop);
    Process reader = StartPeer(std::wstring(L"read ") + readyName + L" " + stopName);
    // Waiting for ready means the reader has opened and read the file at least once before the
    // changes begin, so they meet its open handle.
    REQUIRE(WaitForSingleObject(ready.Get(), 60000) == WAIT_OBJECT_0);

    const int changes = 30;
    int failed = 0;
    for (int i = 0; i < changes; ++i)
        if (FbwfAddExclusion(L"C:", (L"\\read" + std::to_wstring(i)).c_str()) != 0)
            ++failed;

    SetEvent(stop.Get());
    const DWORD code = reader.Finish(60000);
    REQUIRE(code != Process::kNotEnded);
    CHECK(code == 0);
    // The reader keeps the file open about 20 ms of every cycle; any add that gave up on meeting
    // it would count here.
    CHECK(failed == 0);
    CHECK(ExclusionList(L"C:", 0).size() == std::size_t(changes));
}

// Each of two processes in turn reads the threshold the other has just set
// and sets its own, always of the same length, so that every state file has
// the same size; where the file system keeps whole seconds
// (KX_COARSE_TIME_FOLDER, see CoarseTimes.sh), the files of one second also
// share their times, and often the identity of a file just replaced.
TEST_CASE_FIXTURE(FreshMachine, "two processes taking turns each see every change of the other")
{
    ScratchDirectory scratch;
    wchar_t coarse[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KX_COARSE_TIME_FOLDER", coarse, MAX_PATH);
    // GetEnvironmentVariableW returns the needed size when the value does not fit, so only a
    // length below MAX_PATH is a complete folder name; otherwise the scratch directory is used.
    const std::wstring folder = length > 0 && length < MAX_PATH ? std::wstring(coarse, length) : scratch.Path();
    const std::wstring path = folder + L"\\turns.state";
    // The fixture reset the default state file, not this one, so a file left by an earlier run is
    // removed to start from nothing.
    DeleteFileW(path.c_str());
    ScopedStatePath statePath(path);
    REQUIRE(FbwfEnableFilter() == 0);

    const wchar_t* turnNames[] = {L"kx-fbwfsim-turn-0", L"kx-fbwfsim-turn-1"};
    // Auto-reset events: each SetEvent releases one wait and is used up, so a peer acts once per
    // turn it is given.
    const UniqueKernelHandle turns[] = {UniqueKernelHandle(CreateEventW(nullptr, FALSE, FALSE, turnNames[0])),
                                        UniqueKernelHandle(CreateEventW(nullptr, FALSE, FALSE, turnNames[1]))};
    REQUIRE(turns[0]);
    REQUIRE(turns[1]);
    const int rounds = 300;
    std::vector<Process> peers;
    for (int p = 0; p < 2; ++p)
        peers.push_back(Process(
            testsupport::CommandLine({testsupport::ProgramFile(L"fbwfsim_peer.exe"), path, L"alternate",
                                      std::to_wstring(p), std::to_wstring(rounds), turnNames[p], turnNames[1 - p]})));
    // Round 0 belongs to peer 0, which has no earlier threshold to check.
    SetEvent(turns[0].Get());
    for (Process& peer : peers) {
        const DWORD staleRounds = peer.Finish(120000);
        REQUIRE(staleRounds != Process::kNotEnded);
        // A peer's exit code counts the rounds that found another threshold than the one just set
        // by the other process.
        CHECK(staleRounds == 0);
    }
    DeleteFileW(path.c_str());
}

// The list covers bad headers, an empty file, values that do not parse, text after the end line,
// bytes that are not UTF-8 and change blocks whose header or body does not agree.
TEST_CASE_FIXTURE(FreshMachine, "a damaged state file is reported at every call and left as it is until a reset")
{
    const std::string damaged[] = {
        "garbage",
        "",
        "version 2\r\nend\r\n",
        "version 1\r\ncurrent filter on\r\n", // cut short: no end line
        "version 1\r\ncurrent threshold lots\r\nend\r\n",
        "version 1\r\nnext volume 1:\r\nend\r\n",
        "version 1\r\nnext filter maybe\r\nend\r\n",
        "version 1\r\ncache C: 10 1 rw\r\nend\r\n",                    // no path
        "version 1\r\ncache C: 10 1 rw \\a%u00\r\nend\r\n",            // broken escape
        "version 1\r\nend\r\nnext filter on\r\n",                      // after the end
        "version 1\r\nnext exclusion C: \xff\xfe\r\nend\r\n",          // not UTF-8
        "version 1\r\nend\r\nchange 2 7\r\nbogus\r\n",                 // a change that says nothing known
        "version 1\r\nend\r\nchange x 0\r\n",                          // a change without its number
        "version 1\r\nend\r\nchange 2 5\r\nnext exclusion C: \\a\r\n", // a change longer than it says
    };
    const std::wstring path = StatePath();
    for (const std::string& text : damaged) {
        CAPTURE(text);
        WriteFileBytes(path, text);
        std::uint32_t flag = 0;
        std::uint32_t size = 0;
        // Reads, writes and simulator controls alike fail with the same code, none of them tries
        // to repair the file, and the bytes stay as written.
        CHECK(FbwfEnableFilter() == 1392);
        CHECK(FbwfIsFilterEnabled(&flag, &flag) == 1392);
        CHECK(FbwfGetVolumeList(0, nullptr, &size) == 1392);
        CHECK(FbwfFindFirst(L"C:", nullptr, &size) == 1392);
        CHECK(FbwfCommitFile(L"C:", L"\\a") == 1392);
        CHECK(FbwfSim_CacheFile(L"C:", L"\\a", 1, 0) == 1392);
        CHECK(FbwfSim_Restart() == 1392);
        CHECK(ReadFileBytes(path) == text);

        // Only a reset replaces the damaged file, after which the filter is off in both sessions.
        REQUIRE(FbwfSim_ResetMachine() == 0);
        CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 0});
    }
}

TEST_CASE_FIXTURE(RunningMachine, "a change cut short by a program that ended while writing it is no part of the state")
{
    REQUIRE(FbwfAddExclusion(L"C:", L"\\kept") == 0);
    const std::wstring path = StatePath();
    const std::string whole = ReadFileBytes(path);
    std::string device;
    // The tail is built in the file's narrow text, each character of the device name cast to char.
    for (wchar_t c : DeviceOf(L"C:"))
        device += static_cast<char>(c);
    const std::string cutShort[] = {
        "change 999 60\r\nnext exclusion " + device + " \\lost", // its lines cut short
        "change 99",                                             // its header cut short
    };
    for (const std::string& tail : cutShort) {
        CAPTURE(tail);
        WriteFileBytes(path, whole + tail);
        // The cut-short change after the last complete one is ignored on reading.
        CHECK(ExclusionList(L"C:", 0) == Names{L"\\kept"});
        // Another process reads the same; the next change takes the place of
        // what was cut short.
        CHECK(RunPeer(L"protect E:") == 0);
        // The next complete change is written where the cut-short one began, so its text is gone
        // from the file.
        REQUIRE(FbwfAddExclusion(L"C:", L"\\after") == 0);
        CHECK(ExclusionList(L"C:", 0) == Names{L"\\kept", L"\\after"});
        CHECK(VolumeList(0) == Answered({L"C:", L"D:", L"E:"}));
        CHECK(ReadFileBytes(path).find("lost") == std::string::npos);
        // The exclusion was added as \after; removing \AFTER succeeds, so the match ignores case.
        REQUIRE(FbwfRemoveExclusion(L"C:", L"\\AFTER") == 0);
        REQUIRE(FbwfUnprotectVolume(L"E:", 0) == 0);
    }
}

TEST_CASE_FIXTURE(RunningMachine,
                  "many changes of exclusions, by this process and another, read back whole from the file")
{
    // Enough changes that the state is written whole again on the way.
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        REQUIRE(FbwfAddExclusion(L"C:", (L"\\Folder With A Long Name\\excluded" + std::to_wstring(i)).c_str()) == 0);
    // Every even name is removed under an upper-case spelling, leaving the 1500 odd ones.
    for (int i = 0; i < count; i += 2)
        REQUIRE(FbwfRemoveExclusion(L"C:", (L"\\FOLDER WITH A LONG NAME\\EXCLUDED" + std::to_wstring(i)).c_str()) == 0);
    // Adding a name already listed under another case succeeds without a second entry, and the
    // first spelling is kept, as the check below shows.
    REQUIRE(FbwfAddExclusion(L"C:", L"\\folder with a long name\\excluded1") == 0); // listed already
    CHECK(RunPeer(L"cache C: \\peer.txt 1 0") == 0);
    const Names listed = ExclusionList(L"C:", 0);
    REQUIRE(listed.size() == std::size_t(count / 2));
    // The list keeps the order of adding: index i holds excluded(2i+1), so index 0 is excluded1
    // and index 1499 is excluded2999.
    for (int i = 0; i < count / 2; ++i)
        CHECK(listed[std::size_t(i)] == L"\\Folder With A Long Name\\excluded" + std::to_wstring(2 * i + 1));
    // A process that reads the file for the first time sees the same list.
    CHECK(RunPeer(L"exclusion-count C: " + std::to_wstring(count / 2)) == 0);
}

TEST_CASE_FIXTURE(RunningMachine,
                  "a process that reads the state afresh counts the cache's use as the one that wrote it")
{
    const std::wstring paths[] = {
        L"\\plain.txt",
        L"\\100% sure",
        L"\\caf\u00e9\\\u65e5\u672c",
        L"\\pair \U0001F600 end",
        std::wstring(L"\\lone ") + wchar_t(0xDC00),
        L"\\two\nlines",
    };
    const std::uint32_t sizes[] = {0, 1, 4096, 4097, 70000, 12};
    std::uint64_t directory = 0;
    std::uint64_t data = 0;
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        REQUIRE(FbwfSim_CacheFile(L"D:", paths[i].c_str(), sizes[i], 0) == 0);
        // Each entry costs 80 bytes plus 2 per UTF-16 unit of its path: \plain.txt has 10 units,
        // so 100 bytes.
        directory += 80 + 2 * paths[i].size();
        // Data is counted in whole 4096-byte pages: sizes 0, 1, 4096, 4097, 70000 and 12 take 0,
        // 1, 1, 2, 18 and 1 pages.
        data += (sizes[i] + 4095) / 4096 * 4096;
    }
    REQUIRE(FbwfSim_WriteItem(L"C:", L"\\New Folder", 0, 0, FBWFSIM_NEW_FOLDER, nullptr) == 0);
    // \New Folder has 11 units, so 102 bytes of directory and no data.
    directory += 80 + 2 * 11;
    const FilterMemoryUsage written = MemoryUsage();
    CHECK(written.directoryStructureUsage == directory);
    CHECK(written.fileDataUsage == data);

    // Another spelling of the same file: this process reads it afresh, as a
    // new process would, without reading the cache's files.
    std::wstring path = StatePath();
    const std::wstring spelling =
        path.substr(0, path.find_last_of(L'\\')) + L"\\.\\" + path.substr(path.find_last_of(L'\\') + 1);
    ScopedStatePath again(spelling);
    const FilterMemoryUsage read = MemoryUsage();
    CHECK(read.directoryStructureUsage == directory);
    CHECK(read.fileDataUsage == data);
    // The folder is on C:, so D: holds exactly the six cached files.
    CHECK(CachedRecords(L"D:").size() == std::size(paths));
}

TEST_CASE_FIXTURE(RunningMachine,
                  "a state edited by hand in place is read anew, though the simulator indexed its cache")
{
    REQUIRE(FbwfSim_CacheFile(L"D:", L"\\edited.txt", 1000, 0) == 0); // one page
    const std::wstring path = StatePath();
    std::string text = ReadFileBytes(path);
    const std::size_t at = text.find(" 1000 0 rw \\edited.txt");
    REQUIRE(at != std::string::npos);
    // Five characters replace five, so the file keeps its length; 9000 bytes take three pages,
    // 1000 took one.
    text.replace(at, 5, " 9000"); // three pages, the file as long as before
    FILETIME written{};
    {
        const UniqueKernelHandle file(
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        REQUIRE(GetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    WriteFileBytes(path, text);
    {
        // A person's edit comes later than the simulator's write, however
        // coarse the file system's clock.
        const UniqueKernelHandle file(
            CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // One unit of the high word is 2^32 intervals of 100 ns, about seven minutes, so the edit
        // is later than the recorded write on any clock.
        written.dwHighDateTime += 1;
        // Setting the time after writing overrides the time the write itself left on the file.
        REQUIRE(SetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    // Another spelling of the same file: this process reads it afresh, as a
    // new process would.
    const std::wstring spelling =
        path.substr(0, path.find_last_of(L'\\')) + L"\\.\\" + path.substr(path.find_last_of(L'\\') + 1);
    ScopedStatePath again(spelling);
    CHECK(MemoryUsage().fileDataUsage == 3 * 4096);
    CHECK(CachedRecords(L"D:") == std::vector<Record>{{9000, 0, L"\\edited.txt"}});
}

TEST_CASE_FIXTURE(FreshMachine, "the state file is text a person can write")
{
    // Plain line feeds and a # comment line are accepted, as a hand-written file would have them.
    WriteFileBytes(StatePath(), "version 1\n"
                                "# written by hand\n"
                                "next filter on\n"
                                "next volume C:\n"
                                "next exclusion C: \\Program Files\\App\n"
                                "end\n");
    // Only the next session is written, so the filter is off now and on after a restart.
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 1});
    CHECK(ExclusionList(L"C:", 0) == Names{L"\\Program Files\\App"});
}

TEST_CASE_FIXTURE(RunningMachine, "paths come back from the file exactly as given")
{
    // The paths hold a per cent sign, line breaks, edge spaces, non-ASCII text, a lone surrogate
    // and literal text in the form of an escape, each of which must survive writing and reading
    // unchanged.
    const std::wstring paths[] = {
        L"\\100% sure",
        L"\\two\nlines\r",
        L" \\spaces around ",
        L"\\caf\u00e9\\\u65e5\u672c",
        std::wstring(L"\\lone ") + wchar_t(0xD800) + L" surrogate",
        L"\\%u0041",
    };
    for (const std::wstring& path : paths) {
        REQUIRE(FbwfAddExclusion(L"C:", path.c_str()) == 0);
        REQUIRE(FbwfSim_CacheFile(L"D:", path.c_str(), 1, 0) == 0);
    }
    const Names listed = ExclusionList(L"C:", 0);
    // Exclusions come back in the order they were added.
    CHECK(listed == Names(std::begin(paths), std::end(paths)));
    const std::vector<Record> cached = CachedRecords(L"D:");
    REQUIRE(cached.size() == std::size(paths));
    for (std::size_t i = 0; i < cached.size(); ++i)
        CHECK(cached[i].name == paths[i]);
}

TEST_CASE_FIXTURE(FreshMachine, "a write that cannot replace the state leaves the old state whole")
{
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    const std::wstring path = StatePath();
    const std::string before = ReadFileBytes(path);

    // Another program holds the state open: it lets others write into the
    // file but not replace it. A state rewritten in place would get through.
    {
        // The share mode omits FILE_SHARE_DELETE, so the state file cannot be replaced while this
        // handle is open.
        const UniqueKernelHandle holder(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
        REQUIRE(holder.Get() != INVALID_HANDLE_VALUE);
        CHECK(FbwfProtectVolume(L"D:") != 0);
    }

    CHECK(ReadFileBytes(path) == before);
    // The failed write leaves no .new file behind.
    CHECK_FALSE(FileExists(path + L".new"));
    CHECK(VolumeList(0) == Answered({L"C:"}));
    // Once the holder is closed the same change succeeds.
    CHECK(FbwfProtectVolume(L"D:") == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "a new state left half written by a crash is ignored and replaced")
{
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    const std::wstring path = StatePath();
    // A leftover .new file, cut off mid-line, is what a crash between writing and replacing would
    // leave.
    WriteFileBytes(path + L".new", "version 1\r\nnext vol");

    // Reading takes the state file and ignores the leftover.
    CHECK(VolumeList(0) == Answered({L"C:"}));
    REQUIRE(FbwfProtectVolume(L"D:") == 0);
    // The next write removes or replaces the leftover along with the change.
    CHECK_FALSE(FileExists(path + L".new"));
    CHECK(VolumeList(0) == Answered({L"C:", L"D:"}));
}

TEST_CASE("where the state lives: the path set, else FBWFSIM_STATE read at each call, else the shared folder")
{
    ScratchDirectory scratch;
    const std::wstring fromEnvironment = scratch.File(L"from-environment.txt");
    const std::wstring fromCall = scratch.File(L"from-call.txt");
    ScopedEnvironment environment(L"FBWFSIM_STATE", fromEnvironment.c_str());
    {
        ScopedStatePath set(fromCall);
        // A set path wins over FBWFSIM_STATE.
        CHECK(StatePath() == fromCall);
        REQUIRE(FbwfEnableFilter() == 0);
        REQUIRE(FbwfProtectVolume(L"C:") == 0);
        CHECK(FileExists(fromCall));
        CHECK_FALSE(FileExists(fromEnvironment));
    }
    CHECK(StatePath() == fromEnvironment);
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"D:") == 0);
    // The state from the environment's file is a separate machine, so C:, written to the other
    // file, is absent.
    CHECK(VolumeList(0) == Answered({L"D:"}));

    // The variable is read at each call, so removing it moves the next call to the shared folder.
    SetEnvironmentVariableW(L"FBWFSIM_STATE", nullptr);
    wchar_t shared[MAX_PATH];
    REQUIRE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shared)));
    const std::wstring folder = std::wstring(shared) + L"\\Velmora\\FbwfSimulator";
    const std::wstring defaultPath = folder + L"\\state.txt";
    DeleteFileW(defaultPath.c_str());
    // The file and folder are removed first, so the calls below must create the folder themselves.
    RemoveDirectoryW(folder.c_str());
    CHECK(StatePath() == defaultPath);
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"E:") == 0);
    CHECK(FileExists(defaultPath));
    CHECK(VolumeList(0) == Answered({L"E:"}));
    DeleteFileW(defaultPath.c_str());
}
