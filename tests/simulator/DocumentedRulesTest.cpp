// The write filter as Microsoft documents it, one rule a row: each row sets
// up a machine, makes one call and checks its result and what it left. The
// rules and their pages are listed in docs/write-filter.md.
#include "SimulatorTesting.h"

#include <functional>

#include <cwctype>

#include "support/Process.h"
#include "support/TestSupport.h"

using namespace simtest;

namespace {

// The machines the rules are tried on.
enum class Machine {
    Off,            // fresh: the filter off in both sessions
    EnabledNext,    // the filter enabled for the next session only; C: protected next, \Logs excluded
    Running,        // on in both sessions; C: and D: protected, \Logs excluded on C:, \a.txt cached on C:
    // Differs from Running only in the next session, so rows on it separate what the current
    // session allows from what the next one will do.
    RunningOffNext, // Running, then disabled for the next session
};

// Each machine builds on the one before it, and every row calls this first, so rows rely on this
// reset rather than on their order in the table; a failing REQUIRE here stops the whole test case.
void SetUp(Machine machine)
{
    FbwfSim_ClearScripts();
    REQUIRE(FbwfSim_ResetMachine() == 0);
    if (machine == Machine::Off)
        return;
    // Enabling, protecting C: and excluding \Logs set only the next session; the current session
    // stays off, which is the whole EnabledNext machine.
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Logs") == 0);
    if (machine == Machine::EnabledNext)
        return;
    REQUIRE(FbwfProtectVolume(L"D:") == 0);
    // The restart makes the next-session settings current, so on Running the filter is on now,
    // with C: and D: protected and \Logs excluded on C:.
    REQUIRE(FbwfSim_Restart() == 0);
    // Caching \a.txt after the restart places it under the filter that now runs, as a 4096-byte
    // file.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\a.txt", 4096, 0) == 0);
    // Disabling now changes only the next session; the current one stays on, cache included.
    if (machine == Machine::RunningOffNext)
        REQUIRE(FbwfDisableFilter() == 0);
}

// One table row: rule is the text CAPTURE attaches to failures, call makes the single call whose
// return must equal result, and after, when set, checks the state the call left.
struct Rule {
    const char* rule;
    Machine machine;
    std::function<std::uint32_t()> call;
    std::uint32_t result;
    // What the machine holds afterwards; null when the result says it all.
    std::function<bool()> after;
};

// Zeroes size and passes a null buffer, so the call reports the size it needs; rows expect 234,
// with size set, when a record is waiting.
std::uint32_t FindFirstSize(const wchar_t* volume, std::uint32_t& size)
{
    size = 0;
    return FbwfFindFirst(volume, nullptr, &size);
}

// For rows that check only the returned code and not the size.
std::uint32_t FindFirstSize(const wchar_t* volume)
{
    std::uint32_t size = 0;
    return FindFirstSize(volume, size);
}

// Used as an after-check: VolumeList(0) must name no volume at all.
bool NothingProtectedNext()
{
    return VolumeList(0).empty();
}

// Keeps only the names, in the order CachedRecords gives them, so comparing with Names also checks
// that order, such as {\a.txt, \new.txt}.
std::vector<std::wstring> CachedNames(const wchar_t* volume)
{
    std::vector<std::wstring> names;
    for (const Record& record : CachedRecords(volume))
        names.push_back(record.name);
    return names;
}

// With \a.txt cached (an 80-byte entry, 12 bytes of name, one 4 KB page),
// a file with this name (80 + 3924 bytes of entry) and size fills the
// default 64 MB cache to the byte.
std::wstring FillingPath()
{
    // One backslash and 1961 'x' make 1962 characters, which is 3924 bytes as wide characters.
    return L"\\" + std::wstring(1961, L'x');
}
// The 8192 bytes left out are the two entries and the cached page: (80 + 12 + 4096) + (80 + 3924)
// = 8192, so this file size brings the cache to 64 MB exactly.
constexpr std::uint32_t kFillingSize = 64 * kMegabyte - 8192;

// A program writes a file or folder created under protection on C:.
std::uint32_t WriteNew(const wchar_t* path, std::uint32_t kind)
{
    // Folders are written with size 0 and files with 10 bytes; the null last argument means the
    // caller does not ask where the write went.
    return FbwfSim_WriteItem(L"C:", path, kind == FBWFSIM_NEW_FOLDER ? 0 : 10, 0, kind, nullptr);
}

// A file that the computer's C: holds, as a path on that volume.
std::wstring FileOnVolumeC()
{
    // The path is built in the temp folder, which must be on C: for the result to name a file on
    // that volume.
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    REQUIRE(length > 2);
    REQUIRE(std::towupper(temp[0]) == L'C');
    const std::wstring file = std::wstring(temp) + L"kx-fbwfsim-on-volume.txt";
    // CREATE_ALWAYS makes the file exist, empty, whatever an earlier run left there.
    const HANDLE created =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(created != INVALID_HANDLE_VALUE);
    CloseHandle(created);
    // Drops the two-character drive prefix, so C:\Temp\kx-fbwfsim-on-volume.txt, for example,
    // becomes \Temp\kx-fbwfsim-on-volume.txt on C:.
    return file.substr(2);
}

// A free drive letter given to a folder (subst), for as long as the tests run.
class SubstLetter {
public:
    // Takes the first letter from S to Y that GetLogicalDrives reports unused, testing bit letter
    // − 'A' (S is bit 18), and maps it to the Windows folder; the test fails if no letter is free
    // or the mapping fails.
    SubstLetter()
    {
        const DWORD used = GetLogicalDrives();
        for (wchar_t letter = L'S'; letter <= L'Y' && name.empty(); ++letter)
            if (!(used & (1u << (letter - L'A'))))
                name = {letter, L':'};
        REQUIRE_FALSE(name.empty());
        wchar_t windows[MAX_PATH];
        REQUIRE(GetWindowsDirectoryW(windows, MAX_PATH) > 0);
        REQUIRE(DefineDosDeviceW(0, name.c_str(), windows));
    }
    // Removes the mapping; for the static instance in SubstDrive this runs at program exit.
    ~SubstLetter() { DefineDosDeviceW(DDD_REMOVE_DEFINITION, name.c_str(), nullptr); }
    std::wstring name;
};

std::wstring SubstDrive()
{
    // Created on the first call only, so every later row reuses one letter.
    static SubstLetter subst;
    // Windows maps it to the folder, not to a volume's device.
    REQUIRE(std::wstring(DeviceOf(subst.name.c_str())).find(L"\\Device\\") != 0);
    return subst.name;
}

// The machine restarted by another program, which ends none of this
// process's enumerations.
void RestartInPeer()
{
    // The peer works on the same state file, given by StatePath(); the test waits up to 60000 ms
    // and needs exit code 0.
    REQUIRE(testsupport::Process(testsupport::CommandLine({testsupport::ProgramFile(L"fbwfsim_peer.exe"), StatePath(),
                                                           std::wstring(L"restart")}))
                .Finish(60000) == 0);
}

std::uint32_t NextThresholdMegabytes()
{
    // MemoryUsage reports bytes; whole megabytes compare with the values passed to
    // FbwfSetCacheThreshold.
    return MemoryUsage().nextCacheThreshold / kMegabyte;
}

std::uint32_t CurrentThresholdMegabytes()
{
    return MemoryUsage().currentCacheThreshold / kMegabyte;
}

} // namespace

// Rows run in table order, each on a freshly set-up machine; a failed CHECK is reported with the
// row's text and the loop goes on to the next row.
TEST_CASE("each documented rule of the write filter holds")
{
    using Names = std::vector<std::wstring>;
    // Shared with the rows that capture by reference, which write it in call and read it in after.
    std::uint32_t size = 0;
    // clang-format off
    const Rule rules[] = {
        // FbwfProtectVolume (bb521393, aa940917)
        {"protect: null volume is 87", Machine::EnabledNext, [] { return FbwfProtectVolume(nullptr); }, 87, nullptr},
        {"protect: a letter that maps to no volume is 15", Machine::EnabledNext,
         [] { return FbwfProtectVolume(L"Q:"); }, 15, [] { return VolumeList(0) == Answered({L"C:"}); }},
        {"protect: 1 while the filter is off for the next session", Machine::Off,
         [] { return FbwfProtectVolume(L"C:"); }, 1, NothingProtectedNext},
        {"protect: 1 while off for the next session, on now", Machine::RunningOffNext,
         [] { return FbwfProtectVolume(L"E:"); }, 1, [] { return VolumeList(0) == Answered({L"C:", L"D:"}); }},
        {"protect: a device name names the volume", Machine::EnabledNext,
         [] { return FbwfProtectVolume(DeviceOf(L"D:").c_str()); }, 0,
         [] { return VolumeList(0) == Answered({L"C:", L"D:"}); }},
        // FbwfUnprotectVolume (bb521489)
        {"unprotect: null volume is 87", Machine::EnabledNext, [] { return FbwfUnprotectVolume(nullptr, 0); }, 87,
         nullptr},
        {"unprotect: a letter that maps to no volume is 15", Machine::EnabledNext,
         [] { return FbwfUnprotectVolume(L"Q:", 0); }, 15, nullptr},
        {"unprotect: 1 while the filter is off for the next session", Machine::RunningOffNext,
         [] { return FbwfUnprotectVolume(L"C:", 1); }, 1,
         [] { return VolumeList(0) == Answered({L"C:", L"D:"}); }},
        {"unprotect: with its exclusions when asked", Machine::EnabledNext,
         [] { return FbwfUnprotectVolume(L"C:", 1); }, 0,
         [] { return FbwfProtectVolume(L"C:") == 0 && ExclusionList(L"C:", 0).empty(); }},
        // FbwfAddExclusion (bb521421)
        {"add exclusion: null path is 87", Machine::EnabledNext, [] { return FbwfAddExclusion(L"C:", nullptr); }, 87,
         nullptr},
        {"add exclusion: a letter that maps to no volume is 15", Machine::EnabledNext,
         [] { return FbwfAddExclusion(L"Q:", L"\\x"); }, 15, nullptr},
        {"add exclusion: 1 while the filter is off for the next session", Machine::RunningOffNext,
         [] { return FbwfAddExclusion(L"C:", L"\\Temp"); }, 1,
         [] { return ExclusionList(L"C:", 0) == Names{L"\\Logs"}; }},
        // FbwfRemoveExclusion (bb521334)
        {"remove exclusion: 1 while the filter is off in the current session", Machine::EnabledNext,
         [] { return FbwfRemoveExclusion(L"C:", L"\\Logs"); }, 1,
         [] { return ExclusionList(L"C:", 0) == Names{L"\\Logs"}; }},
        {"remove exclusion: 2 for a path not in the next session's list", Machine::Running,
         [] { return FbwfRemoveExclusion(L"C:", L"\\Other"); }, 2, nullptr},
        {"remove exclusion: on now is enough, though off for the next session", Machine::RunningOffNext,
         [] { return FbwfRemoveExclusion(L"C:", L"\\Logs"); }, 0, [] { return ExclusionList(L"C:", 0).empty(); }},
        {"remove exclusion: a letter that maps to no volume is 15", Machine::Running,
         [] { return FbwfRemoveExclusion(L"Q:", L"\\Logs"); }, 15, nullptr},
        // FbwfSetCacheThreshold (aa940913, ff795031)
        {"threshold: below 16 MB is 87", Machine::EnabledNext, [] { return FbwfSetCacheThreshold(15); }, 87,
         [] { return NextThresholdMegabytes() == 64; }},
        {"threshold: above 1024 MB is 87", Machine::EnabledNext, [] { return FbwfSetCacheThreshold(1025); }, 87,
         [] { return NextThresholdMegabytes() == 64; }},
        {"threshold: out of range is 87 also with the filter off", Machine::Off,
         [] { return FbwfSetCacheThreshold(0); }, 87, nullptr},
        {"threshold: 1 while the filter is off for the next session", Machine::RunningOffNext,
         [] { return FbwfSetCacheThreshold(128); }, 1, [] { return NextThresholdMegabytes() == 64; }},
        {"threshold: 16 MB is the least", Machine::EnabledNext, [] { return FbwfSetCacheThreshold(16); }, 0,
         [] { return NextThresholdMegabytes() == 16 && CurrentThresholdMegabytes() == 64; }},
        {"threshold: 1024 MB is the most", Machine::EnabledNext, [] { return FbwfSetCacheThreshold(1024); }, 0,
         [] { return NextThresholdMegabytes() == 1024; }},
        {"threshold: 64 MB by default, as on XP Embedded", Machine::Off, [] { return 0u; }, 0,
         [] { return CurrentThresholdMegabytes() == 64 && NextThresholdMegabytes() == 64; }},
        {"threshold: 128 MB by default on Standard 7", Machine::Off,
         [] { return FbwfSim_SetPlatform(FBWFSIM_PLATFORM_STANDARD7); }, 0,
         [] { return CurrentThresholdMegabytes() == 128 && NextThresholdMegabytes() == 128; }},
        {"threshold: one set stays when the platform changes", Machine::EnabledNext,
         [] { return FbwfSetCacheThreshold(32) | FbwfSim_SetPlatform(FBWFSIM_PLATFORM_STANDARD7); }, 0,
         [] { return NextThresholdMegabytes() == 32 && CurrentThresholdMegabytes() == 128; }},
        {"threshold: an unknown platform is 87", Machine::Off, [] { return FbwfSim_SetPlatform(2); }, 87,
         [] { return CurrentThresholdMegabytes() == 64; }},
        // FbwfFindFirst (aa940814, bb499272)
        {"find first: null size is 87", Machine::Running, [] { return FbwfFindFirst(L"C:", nullptr, nullptr); }, 87,
         nullptr},
        {"find first: 1 while the filter is off in the current session", Machine::EnabledNext,
         [] { return FindFirstSize(L"C:"); }, 1, nullptr},
        {"find first: 2 when the volume has no cached files", Machine::Running,
         [] { return FindFirstSize(L"D:"); }, 2, nullptr},
        {"find first: 8 when it cannot allocate its buffers", Machine::Running,
         [] {
             // Makes the find's allocation fail; the after-check then shows that no enumeration
             // was left open, since closing answers 1.
             FbwfSim_SetFindMemoryShort(1);
             return FindFirstSize(L"C:");
         },
         8, [] { return FbwfFindClose() == 1; }},
        {"find first: a letter that maps to no volume is 15", Machine::Running, [] { return FindFirstSize(L"Q:"); },
         15, nullptr},
        {"find first: a volume not protected now is 15", Machine::Running, [] { return FindFirstSize(L"E:"); }, 15,
         nullptr},
        {"find first: 234 with the size of the first record", Machine::Running,
         [&] { return FindFirstSize(L"C:", size); }, 234,
         [&] { return size == 12 + 2 * 6 && CachedNames(L"C:") == Names{L"\\a.txt"}; }},
        // FbwfFindClose (aa940901)
        {"find close: 1 without an enumeration", Machine::Running, [] { return FbwfFindClose(); }, 1, nullptr},
        {"find close: 1 after a find first that found nothing", Machine::Running,
         [] {
             // D: has no cached files, so this find returns 2 and leaves nothing to close.
             FindFirstSize(L"D:");
             return FbwfFindClose();
         },
         1, nullptr},
        {"find close: 0 after a find first that answered", Machine::Running,
         [] {
             // C: holds \a.txt, so this find answers 234 and leaves an enumeration open for the
             // close to end; a second close in the after-check then answers 1.
             FindFirstSize(L"C:");
             return FbwfFindClose();
         },
         0, [] { return FbwfFindClose() == 1; }},
        // FbwfCommitFile (bb521485)
        {"commit: 1 while the filter is off in the current session", Machine::EnabledNext,
         [] { return FbwfCommitFile(L"C:", L"\\a.txt"); }, 1, nullptr},
        {"commit: 2 for a file not in the cache", Machine::Running,
         [] { return FbwfCommitFile(L"C:", L"\\b.txt"); }, 2, nullptr},
        {"commit: 1 for a file below an exclusion, written through", Machine::Running,
         [] { return FbwfCommitFile(L"C:", L"\\Logs\\app.log"); }, 1, nullptr},
        {"commit: 19 on a read-only volume, the file kept", Machine::Running,
         [] {
             REQUIRE(FbwfSim_SetVolumeReadOnly(DeviceOf(L"C:").c_str(), 1) == 0);
             return FbwfCommitFile(L"C:", L"\\a.txt");
         },
         19, [] { return CachedNames(L"C:") == Names{L"\\a.txt"}; }},
        {"commit: the volume writable again takes it", Machine::Running,
         [] {
             // Set read-only through lowercase c: and cleared through C:, so the letter is matched
             // regardless of case and the commit then goes through, emptying the cache.
             REQUIRE(FbwfSim_SetVolumeReadOnly(L"c:", 1) == 0);
             REQUIRE(FbwfSim_SetVolumeReadOnly(L"C:", 0) == 0);
             return FbwfCommitFile(L"C:", L"\\a.txt");
         },
         0, [] { return CachedNames(L"C:").empty(); }},
        {"read-only: a letter that maps to no volume is 15", Machine::Running,
         [] { return FbwfSim_SetVolumeReadOnly(L"Q:", 1); }, 15, nullptr},
        {"commit: 1 for a file created under protection, which the media do not have", Machine::Running,
         [] {
             // The commit names NEW.txt while the write made new.txt; it still answers 1 for the
             // created file, and the cache keeps the name as written.
             REQUIRE(WriteNew(L"\\new.txt", FBWFSIM_NEW_FILE) == 0);
             return FbwfCommitFile(L"C:", L"\\NEW.txt");
         },
         1, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\new.txt"}; }},
        {"commit: 1 for a folder created under protection", Machine::Running,
         [] {
             // A folder created under protection is listed in the cache and is still refused by
             // commit.
             REQUIRE(WriteNew(L"\\Drafts", FBWFSIM_NEW_FOLDER) == 0);
             return FbwfCommitFile(L"C:", L"\\Drafts");
         },
         1, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\Drafts"}; }},
        {"commit: a letter that maps to no volume is 15", Machine::Running,
         [] { return FbwfCommitFile(L"Q:", L"\\a.txt"); }, 15, nullptr},
        {"commit: null path is 87", Machine::Running, [] { return FbwfCommitFile(L"C:", nullptr); }, 87, nullptr},
        // FbwfRestoreFile (aa940912, ff793684)
        {"restore: 1 for a file below an exclusion, written through", Machine::Running,
         [] { return FbwfRestoreFile(L"C:", L"\\Logs\\app.log"); }, 1, nullptr},
        {"restore: 1 for a file created under protection, the file kept", Machine::Running,
         [] {
             // Restoring needs a copy on the volume; a file created under protection has none, so
             // the call answers 1 and the file stays cached.
             REQUIRE(WriteNew(L"\\new.txt", FBWFSIM_NEW_FILE) == 0);
             return FbwfRestoreFile(L"C:", L"\\new.txt");
         },
         1, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\new.txt"}; }},
        {"restore: 2 for a folder in the cache", Machine::Running,
         [] {
             // A cached folder cannot be restored: the call answers 2 and the folder stays listed.
             REQUIRE(WriteNew(L"\\Drafts", FBWFSIM_NEW_FOLDER) == 0);
             return FbwfRestoreFile(L"C:", L"\\Drafts");
         },
         2, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\Drafts"}; }},
        {"restore: 2 for a folder of the volume", Machine::Running, [] { return FbwfRestoreFile(L"C:", L"\\windows"); },
         2, nullptr},
        {"restore: 2 for a file that exists nowhere", Machine::Running,
         [] { return FbwfRestoreFile(L"C:", L"\\absent-everywhere.txt"); }, 2, nullptr},
        {"restore: 5 for a file of the volume that is not in the cache", Machine::Running,
         [] { return FbwfRestoreFile(L"C:", FileOnVolumeC().c_str()); }, 5, nullptr},
        {"restore: a letter that maps to no volume is 15", Machine::Running,
         [] { return FbwfRestoreFile(L"Q:", L"\\a.txt"); }, 15, nullptr},
        {"restore: null path is 87", Machine::Running, [] { return FbwfRestoreFile(L"C:", nullptr); }, 87, nullptr},
        // FbwfFindNext (aa940815)
        {"find next: 1 once the filter is off in the current session", Machine::RunningOffNext,
         [] {
             // Opens an enumeration on C: while the filter runs; the peer's restart then starts
             // the next session, in which RunningOffNext has the filter off, so FindNext answers 1
             // although this process never closed its find.
             std::uint32_t size = 0;
             REQUIRE(FbwfFindFirst(L"C:", nullptr, &size) == 234);
             RestartInPeer();
             return FbwfFindNext(nullptr, &size);
         },
         1, nullptr},
        // The overlay lists files and folders (aa940817, ff793512)
        {"overlay: folders created under protection are listed beside files", Machine::Running,
         [] {
             // The folder must go to the cache; the file written inside it is then cached as well,
             // and both are listed after \a.txt.
             std::uint32_t where = 99;
             REQUIRE(FbwfSim_WriteItem(L"C:", L"\\Drafts", 0, 0, FBWFSIM_NEW_FOLDER, &where) == 0);
             REQUIRE(where == FBWFSIM_WRITTEN_TO_CACHE);
             return WriteNew(L"\\Drafts\\one.txt", FBWFSIM_NEW_FILE);
         },
         0, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\Drafts", L"\\Drafts\\one.txt"}; }},
        {"overlay: a kind of item it does not know is 87", Machine::Running,
         [] { return FbwfSim_WriteItem(L"C:", L"\\x", 0, 0, 3, nullptr); }, 87,
         [] { return CachedNames(L"C:") == Names{L"\\a.txt"}; }},
        // Volumes by letter or device name (aa940917)
        {"unplugged: its letter names no volume, its device name still does", Machine::Running,
         [] {
             // With D: unplugged, asking by its device name still answers 0 while asking by its
             // letter answers 15; the volume list then shows D: by its device name.
             REQUIRE(FbwfSim_SetVolumeUnplugged(L"D:", 1) == 0);
             std::uint32_t current = 0, next = 0;
             REQUIRE(FbwfIsVolumeProtected(DeviceOf(L"D:").c_str(), &current, &next) == 0);
             return FbwfIsVolumeProtected(L"D:", &current, &next);
         },
         15, [] { return VolumeList(1) == Names{Answered({L"C:"})[0], DeviceOf(L"D:")}; }},
        {"unplugged: its exclusions are listed, and it is removed, by its device name", Machine::EnabledNext,
         [] {
             // With C: unplugged, its exclusions are still listed by device name, and unprotecting
             // it by that name empties the next session's list.
             REQUIRE(FbwfSim_SetVolumeUnplugged(L"C:", 1) == 0);
             REQUIRE(ExclusionList(DeviceOf(L"C:").c_str(), 0) == Names{L"\\Logs"});
             return FbwfUnprotectVolume(DeviceOf(L"C:").c_str(), 1);
         },
         0, NothingProtectedNext},
        {"unplugged: plugged in again, its letter names it again", Machine::EnabledNext,
         [] {
             // Unplugs C: by its letter and plugs it back in by its device name, after which the
             // letter shows C: and its \Logs exclusion again.
             REQUIRE(FbwfSim_SetVolumeUnplugged(L"C:", 1) == 0);
             return FbwfSim_SetVolumeUnplugged(DeviceOf(L"C:").c_str(), 0);
         },
         0, [] { return VolumeList(0) == Answered({L"C:"}) && ExclusionList(L"C:", 0) == Names{L"\\Logs"}; }},
        {"unplugged: a letter that maps to no volume is 15", Machine::Running,
         [] { return FbwfSim_SetVolumeUnplugged(L"Q:", 1); }, 15, nullptr},
        {"subst: a folder given a drive letter is no volume, 15", Machine::EnabledNext,
         [] { return FbwfProtectVolume(SubstDrive().c_str()); }, 15,
         [] { return VolumeList(0) == Answered({L"C:"}); }},
        // The library's size queries: no buffer, or one too small (the reference says 87 for a null buffer)
        {"volume list: a size query without a buffer is 234 with the size", Machine::Running,
         [&] {
             // Resets the shared size, which an earlier row may have set; the answer counts each
             // name with its terminator at two bytes a character, so two two-character names would
             // give 2 × (2 + 2 + 2) = 12.
             size = 0;
             return FbwfGetVolumeList(0, nullptr, &size);
         },
         234, [&] { return size == 2 * (Answered({L"C:"})[0].size() + Answered({L"D:"})[0].size() + 2); }},
        // FbwfCacheThresholdNotification (aa940893, ff794873)
        {"threshold event: 1 while the filter is off in the current session", Machine::EnabledNext,
         [] { return FbwfCacheThresholdNotification(8, GetCurrentProcess()); }, 1, nullptr},
        {"threshold event: 6 for a handle that is none", Machine::Running,
         [] { return FbwfCacheThresholdNotification(8, reinterpret_cast<void*>(0x1234)); }, 6, nullptr},
        // FbwfCacheThresholdNotification
        {"threshold event: a mark of 0 MB is 87", Machine::Running,
         [] { return FbwfCacheThresholdNotification(0, GetCurrentProcess()); }, 87, nullptr},
        {"threshold event: a mark above the current threshold is 87", Machine::Running,
         [] { return FbwfCacheThresholdNotification(65, GetCurrentProcess()); }, 87, nullptr},
        // The overlay
        {"overlay: a write past the threshold is refused and caches nothing", Machine::Running,
         [] { return FbwfSim_CacheFile(L"C:", L"\\big.bin", 64 * kMegabyte, 0); }, 112,
         [] { return CachedNames(L"C:") == Names{L"\\a.txt"}; }},
        {"overlay: a cached file grown past the threshold keeps its size", Machine::Running,
         [] { return FbwfSim_CacheFile(L"C:", L"\\a.txt", 64 * kMegabyte, 0); }, 112,
         [] { return CachedRecords(L"C:") == std::vector<Record>{{4096, 0, L"\\a.txt"}}; }},
        {"overlay: a write that fills the cache exactly to its threshold is taken", Machine::Running,
         [] { return FbwfSim_CacheFile(L"D:", FillingPath().c_str(), kFillingSize, 0); }, 0,
         [] { return CachedNames(L"D:") == Names{FillingPath()}; }},
        {"overlay: one byte more is past it", Machine::Running,
         [] { return FbwfSim_CacheFile(L"D:", FillingPath().c_str(), kFillingSize + 1, 0); }, 112,
         [] { return CachedNames(L"D:").empty(); }},
        {"overlay: a write below an exclusion goes to the volume, not the cache", Machine::Running,
         [] {
             // where starts at 99, and only code 0 together with a written-through report maps to
             // 0; any other combination becomes 1, which fails the row.
             std::uint32_t where = 99;
             const std::uint32_t written = FbwfSim_WriteFile(L"C:", L"\\Logs\\app.log", 10, 0, &where);
             return written == 0 && where == FBWFSIM_WRITTEN_THROUGH ? 0u : 1u;
         },
         0, [] { return CachedNames(L"C:") == Names{L"\\a.txt"}; }},
        {"overlay: a write elsewhere goes to the cache", Machine::Running,
         [] {
             // \Logs2.txt only begins like the excluded folder \Logs and is not below it, so it is
             // cached.
             std::uint32_t where = 99;
             const std::uint32_t written = FbwfSim_WriteFile(L"C:", L"\\Logs2.txt", 10, 0, &where);
             return written == 0 && where == FBWFSIM_WRITTEN_TO_CACHE ? 0u : 1u;
         },
         0, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\Logs2.txt"}; }},
        {"overlay: a write through to a read-only volume is 19", Machine::Running,
         [] {
             // With C: read-only, a write below \Logs must go through to the volume, so it fails
             // with 19.
             REQUIRE(FbwfSim_SetVolumeReadOnly(L"C:", 1) == 0);
             return FbwfSim_CacheFile(L"C:", L"\\Logs\\app.log", 10, 0);
         },
         19, nullptr},
        {"overlay: a read-only volume still takes writes into the cache", Machine::Running,
         [] {
             // Unlike a write through, a write into the cache does not touch the volume, so a
             // read-only C: still takes it.
             REQUIRE(FbwfSim_SetVolumeReadOnly(L"C:", 1) == 0);
             return FbwfSim_CacheFile(L"C:", L"\\b.txt", 10, 0);
         },
         0, [] { return CachedNames(L"C:") == Names{L"\\a.txt", L"\\b.txt"}; }},
    };
    // clang-format on
    for (const Rule& rule : rules) {
        // CAPTURE copies the row's text so that every failing CHECK of this row names it.
        CAPTURE(std::string(rule.rule));
        SetUp(rule.machine);
        CHECK(rule.call() == rule.result);
        if (rule.after)
            CHECK(rule.after());
    }
    // Leaves the simulator reset, so test cases that run after this one start from a fresh
    // machine.
    FbwfSim_ClearScripts();
    REQUIRE(FbwfSim_ResetMachine() == 0);
}
