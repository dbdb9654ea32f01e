// The simulated machine through whole sessions: settings wait for the next
// session, the cache belongs to the running one.
#include "SimulatorTesting.h"

#include <cstring>

#include "kx/orka/osdep/UniqueHandle.h"

using namespace simtest;
using kx::orka::osdep::UniqueKernelHandle;

namespace {

using Names = std::vector<std::wstring>;
using Records = std::vector<Record>;

} // namespace

TEST_CASE_FIXTURE(FreshMachine, "a fresh machine has the filter off, nothing protected and default cache settings")
{
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 0});
    CHECK(ReadFlags(FbwfIsCompressionEnabled) == Flags{0, 0});
    CHECK(ReadFlags(FbwfIsCachePreAllocationEnabled) == Flags{0, 0});
    const FilterMemoryUsage usage = MemoryUsage();
    // The usage record reports thresholds in bytes, while FbwfSetCacheThreshold takes megabytes,
    // hence the kMegabyte factor.
    CHECK(usage.currentCacheThreshold == 64 * kMegabyte);
    CHECK(usage.nextCacheThreshold == 64 * kMegabyte);
    CHECK(usage.directoryStructureUsage == 0);
    CHECK(usage.fileDataUsage == 0);
    // The argument picks the session: 1 for the running one and 0 for the next, as the lists
    // before and after a restart show.
    CHECK(VolumeList(1).empty());
    CHECK(VolumeList(0).empty());
}

TEST_CASE_FIXTURE(FreshMachine, "a session: configure, restart, write files, list them, commit and restore")
{
    // Configuration goes to the next session only.
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    // A lowercase drive letter is accepted and listed like the others.
    REQUIRE(FbwfProtectVolume(L"d:") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Temp") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Logs\\App") == 0);
    REQUIRE(FbwfSetCacheThreshold(128) == 0);
    REQUIRE(FbwfEnableCompression() == 0);
    REQUIRE(FbwfEnableCachePreAllocation() == 0);

    // Each setting reads 0 for now and 1 for next. The threshold below likewise stays 64 MB now
    // and 128 MB next.
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 1});
    CHECK(ReadFlags(FbwfIsCompressionEnabled) == Flags{0, 1});
    CHECK(ReadFlags(FbwfIsCachePreAllocationEnabled) == Flags{0, 1});
    CHECK(VolumeList(0) == Answered({L"C:", L"D:"}));
    CHECK(VolumeList(1).empty());
    CHECK(ExclusionList(L"C:", 0) == Names{L"\\Temp", L"\\Logs\\App"});
    CHECK(MemoryUsage().currentCacheThreshold == 64 * kMegabyte);
    CHECK(MemoryUsage().nextCacheThreshold == 128 * kMegabyte);
    // Both flags start at 99, so a call that left them untouched fails the check.
    Flags protectedC{99, 99};
    REQUIRE(FbwfIsVolumeProtected(L"C:", &protectedC.current, &protectedC.next) == 0);
    CHECK(protectedC == Flags{0, 1});

    // The restart makes the next-session settings current.
    REQUIRE(FbwfSim_Restart() == 0);

    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{1, 1});
    CHECK(ReadFlags(FbwfIsCompressionEnabled) == Flags{1, 1});
    CHECK(VolumeList(1) == Answered({L"C:", L"D:"}));
    // The exclusions are found through "c:", so the volume lookup ignores case.
    CHECK(ExclusionList(L"c:", 1) == Names{L"\\Temp", L"\\Logs\\App"});
    CHECK(MemoryUsage().currentCacheThreshold == 128 * kMegabyte);

    // Programs write files; a write below an exclusion goes to the volume.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\Data\\report.txt", 5000, 2) == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\setup.ini", 100, 0) == 0);
    REQUIRE(FbwfSim_CacheFile(L"D:", L"\\db\\table.dat", 70000, 1) == 0);
    // This file lies below the \Temp exclusion, so it never enters the cache.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\Temp\\scratch.tmp", 400, 0) == 0);
    // Writing a cached file again replaces its size and second value instead of adding a record.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\setup.ini", 300, 1) == 0); // written again
    CHECK(CachedRecords(L"C:") == Records{{5000, 2, L"\\Data\\report.txt"}, {300, 1, L"\\setup.ini"}});
    CHECK(CachedRecords(L"D:") == Records{{70000, 1, L"\\db\\table.dat"}});
    const FilterMemoryUsage filled = MemoryUsage();
    CHECK(filled.directoryStructureUsage > 0);
    // The data held must be at least the 75300 bytes of the three cached files.
    CHECK(filled.fileDataUsage >= 5000 + 300 + 70000);

    // Commit writes the file through and frees its cache; restore discards it.
    CHECK(FbwfCommitFile(L"C:", L"\\DATA\\Report.txt") == 0);
    CHECK(CachedRecords(L"C:") == Records{{300, 1, L"\\setup.ini"}});
    CHECK(FbwfCommitFile(L"C:", L"\\Data\\report.txt") == 2);
    // While the file carries a read-only mark, restoring it fails with 6009 and keeps it cached.
    // Clearing the mark lets the restore go through.
    REQUIRE(FbwfSim_SetReadOnly(L"C:", L"\\setup.ini", 1) == 0);
    CHECK(FbwfRestoreFile(L"C:", L"\\setup.ini") == 6009);
    REQUIRE(FbwfSim_SetReadOnly(L"C:", L"\\setup.ini", 0) == 0);
    CHECK(FbwfRestoreFile(L"C:", L"\\setup.ini") == 0);
    // Gone from the cache; the computer's C: has no such file either.
    CHECK(FbwfRestoreFile(L"C:", L"\\setup.ini") == 2);
    CHECK(CachedRecords(L"C:").empty());
    CHECK(MemoryUsage().fileDataUsage < filled.fileDataUsage);

    // Changes for the next session leave the running one alone.
    REQUIRE(FbwfUnprotectVolume(L"D:", 0) == 0);
    REQUIRE(FbwfDisableFilter() == 0);
    CHECK(VolumeList(1) == Answered({L"C:", L"D:"}));
    CHECK(VolumeList(0) == Answered({L"C:"}));
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{1, 0});
    CHECK(CachedRecords(L"D:") == Records{{70000, 1, L"\\db\\table.dat"}});

    // The restart empties the cache and brings the filter down.
    REQUIRE(FbwfSim_Restart() == 0);
    // After the restart the filter is off in both sessions, so nothing is protected now, though C:
    // stays configured for next. The cache is empty.
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 0});
    CHECK(VolumeList(1).empty());
    CHECK(VolumeList(0) == Answered({L"C:"}));
    CHECK(MemoryUsage().fileDataUsage == 0);
    CHECK(MemoryUsage().directoryStructureUsage == 0);
}

TEST_CASE_FIXTURE(FreshMachine, "the cache threshold: 16 to 1024 megabytes, only with the filter enabled next")
{
    // With the filter not enabled for the next session, the threshold cannot be set and the call
    // answers 1.
    CHECK(FbwfSetCacheThreshold(64) == 1);
    REQUIRE(FbwfEnableFilter() == 0);

    struct Case {
        std::uint32_t megabytes;
        std::uint32_t result;
    };
    // Values outside 16 to 1024 are refused with 87 and leave the next threshold at the last
    // accepted value. For example, 1025 keeps the 1024 set just before it. The last case, 300, is
    // what the restart makes current.
    const Case cases[] = {{0, 87}, {15, 87}, {16, 0}, {1024, 0}, {1025, 87}, {0xFFFFFFFF, 87}, {300, 0}};
    std::uint32_t expectedNext = 64;
    for (const Case& c : cases) {
        CAPTURE(c.megabytes);
        CHECK(FbwfSetCacheThreshold(c.megabytes) == c.result);
        if (c.result == 0)
            expectedNext = c.megabytes;
        CHECK(MemoryUsage().nextCacheThreshold == expectedNext * kMegabyte);
        // The running threshold stays at 64 MB through every change until the restart.
        CHECK(MemoryUsage().currentCacheThreshold == 64 * kMegabyte);
    }
    REQUIRE(FbwfSim_Restart() == 0);
    CHECK(MemoryUsage().currentCacheThreshold == 300 * kMegabyte);

    // Compression and pre-allocation are cache settings too.
    REQUIRE(FbwfDisableFilter() == 0);
    // Once the filter is disabled for the next session, the threshold, compression and
    // pre-allocation calls all answer 1.
    CHECK(FbwfSetCacheThreshold(64) == 1);
    CHECK(FbwfEnableCompression() == 1);
    CHECK(FbwfDisableCachePreAllocation() == 1);
}

TEST_CASE_FIXTURE(FreshMachine, "unprotecting a volume keeps its exclusions unless told to remove them")
{
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\A") == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\B") == 0);

    // Unprotecting with 0 keeps the exclusions, so they return when C: is protected again.
    // Unprotecting with 1 removes them.
    REQUIRE(FbwfUnprotectVolume(L"C:", 0) == 0);
    CHECK(VolumeList(0).empty());
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    CHECK(ExclusionList(L"C:", 0) == Names{L"\\A", L"\\B"});

    REQUIRE(FbwfUnprotectVolume(L"C:", 1) == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    CHECK(ExclusionList(L"C:", 0).empty());
}

TEST_CASE_FIXTURE(FreshMachine, "names compare without case; exclusion paths keep their spelling")
{
    REQUIRE(FbwfEnableFilter() == 0);
    // Protecting the same volume twice, in two spellings, succeeds both times but lists it once.
    REQUIRE(FbwfProtectVolume(L"c:") == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    CHECK(VolumeList(0) == Answered({L"C:"}));

    REQUIRE(FbwfAddExclusion(L"C:", L"\\Program Files\\App") == 0);
    // An exclusion that differs only in case is accepted without being added, and the first
    // spelling is the one kept.
    REQUIRE(FbwfAddExclusion(L"c:", L"\\PROGRAM FILES\\APP") == 0);
    CHECK(ExclusionList(L"C:", 0) == Names{L"\\Program Files\\App"});
    REQUIRE(FbwfSim_Restart() == 0); // exclusions are removed with the filter on
    // Removal also matches the path without case.
    CHECK(FbwfRemoveExclusion(L"C:", L"\\program files\\app") == 0);
    CHECK(ExclusionList(L"C:", 0).empty());
}

TEST_CASE_FIXTURE(RunningMachine, "the find functions: size queries stay put, records are written exactly")
{
    // A file near the largest threshold, so that its size fills all four bytes.
    REQUIRE(FbwfSetCacheThreshold(1024) == 0);
    REQUIRE(FbwfSim_Restart() == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\a.txt", 0x3ABBCCDD, 3) == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\dir\\b", 7, 0) == 0);
    // A record is 12 bytes followed by two bytes per character of the name. Both "\a.txt" and
    // "\dir\b" have six characters, so each record is 24 bytes.
    const std::uint32_t firstSize = 12 + 2 * 6;
    const std::uint32_t secondSize = 12 + 2 * 6;

    std::uint32_t size = 0;
    // A size query answers 234 with the 24 bytes needed. Repeating it describes the same file
    // again, so size queries do not move the enumeration.
    CHECK(FbwfFindFirst(L"C:", nullptr, &size) == 234);
    CHECK(size == firstSize);
    size = 0;
    CHECK(FbwfFindFirst(L"C:", nullptr, &size) == 234); // asking again changes nothing
    CHECK(size == firstSize);
    // A buffer one byte short also gets 234 and the needed size. The following call, with the
    // corrected size, still returns the first record.
    size = firstSize - 1;
    std::uint8_t buffer[64];
    CHECK(FbwfFindFirst(L"C:", reinterpret_cast<FilterCacheDetail*>(buffer), &size) == 234);
    CHECK(size == firstSize);

    std::memset(buffer, 0xCD, sizeof buffer);
    REQUIRE(FbwfFindFirst(L"C:", reinterpret_cast<FilterCacheDetail*>(buffer), &size) == 0);
    CHECK(size == firstSize);
    const std::uint8_t expected[] = {0xDD, 0xCC, 0xBB, 0x3A, 3,   0, 0,   0, 12,  0, 0,   0,
                                     '\\', 0,    'a',  0,    '.', 0, 't', 0, 'x', 0, 't', 0};
    CHECK(std::memcmp(buffer, expected, sizeof expected) == 0);
    CHECK(buffer[sizeof expected] == 0xCD); // no terminator after the name

    size = 0;
    CHECK(FbwfFindNext(nullptr, &size) == 234);
    CHECK(size == secondSize);
    size = 0;
    CHECK(FbwfFindNext(nullptr, &size) == 234);
    // The buffer is two bytes larger than needed, and DecodeRecord is given the reported size so
    // that only the record's bytes are read.
    std::vector<std::uint8_t> second(size + 2);
    REQUIRE(FbwfFindNext(reinterpret_cast<FilterCacheDetail*>(second.data()), &size) == 0);
    CHECK(DecodeRecord(second, size) == Record{7, 0, L"\\dir\\b"});

    size = 0;
    // After the last record FbwfFindNext answers 18. After FbwfFindClose it answers 1, because no
    // enumeration is open.
    CHECK(FbwfFindNext(nullptr, &size) == 18);
    CHECK(FbwfFindClose() == 0);
    size = 0;
    CHECK(FbwfFindNext(nullptr, &size) == 1); // nothing open any more
}

TEST_CASE_FIXTURE(RunningMachine, "an enumeration walks the cached files that FbwfFindFirst found")
{
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\a", 1, 0) == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\b", 2, 0) == 0);
    // The lambda fixes the volume, giving FbwfFindFirst the same shape as FbwfFindNext so
    // FindRecord can take either.
    const auto findFirst = [](FilterCacheDetail* record, std::uint32_t* size) {
        return FbwfFindFirst(L"C:", record, size);
    };
    Records records;
    REQUIRE(FindRecord(findFirst, records) == 0);
    // After the first record, \b is restored and \c is cached. The open enumeration still yields
    // \b and ends after two records, so it walks the files FbwfFindFirst found.
    REQUIRE(FbwfRestoreFile(L"C:", L"\\b") == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\c", 3, 0) == 0);
    CHECK(FindRecord(FbwfFindNext, records) == 0);
    CHECK(FindRecord(FbwfFindNext, records) == 18);
    CHECK(FbwfFindClose() == 0);
    CHECK(records == Records{{1, 0, L"\\a"}, {2, 0, L"\\b"}});
    // The next enumeration sees both changes.
    CHECK(CachedRecords(L"C:") == Records{{1, 0, L"\\a"}, {3, 0, L"\\c"}});
}

TEST_CASE_FIXTURE(RunningMachine, "files written in one batch land as if written one after another")
{
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Temp") == 0);
    REQUIRE(FbwfSim_Restart() == 0);
    // \old.txt is cached before the batch, so the batch rewrites it under another spelling.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\old.txt", 1, 0) == 0);
    const FbwfSimCachedFile files[] = {
        {L"C:", L"\\a.txt", 10, 1},       {L"d:", L"\\b.txt", 20, 0},
        {L"C:", L"\\Temp\\x.tmp", 30, 0}, // below an exclusion: to the volume
        {L"c:", L"\\OLD.TXT", 40, 2},     // cached before, spelt otherwise
        {L"C:", L"\\A.txt", 50, 3},       // twice in the batch
    };
    std::uint32_t refused = 99;
    // Within the batch, later files act on what earlier ones wrote. The second A.txt replaces the
    // first, and each path keeps the spelling it was first cached under. On success the refused
    // index is left as it was.
    REQUIRE(FbwfSim_CacheFiles(files, 5, &refused) == 0);
    CHECK(refused == 99);
    CHECK(CachedRecords(L"C:") == Records{{40, 2, L"\\old.txt"}, {50, 3, L"\\a.txt"}});
    CHECK(CachedRecords(L"D:") == Records{{20, 0, L"\\b.txt"}});
    // An empty batch with null pointers succeeds.
    CHECK(FbwfSim_CacheFiles(nullptr, 0, nullptr) == 0);
}

TEST_CASE_FIXTURE(RunningMachine, "a batch with a file the filter refuses caches none and names that file")
{
    struct Case {
        const wchar_t* volume;
        const wchar_t* path;
        std::uint32_t result;
    };
    // The bad file is third, at index 2. E: is not protected now and "C" is no volume, which gives
    // 15. An empty path or a null volume gives 87. In every case the two valid files before it
    // stay uncached.
    const Case cases[] = {{L"E:", L"\\x", 15}, {L"C", L"\\x", 15}, {L"C:", L"", 87}, {nullptr, L"\\x", 87}};
    for (const Case& c : cases) {
        CAPTURE(c.result);
        const FbwfSimCachedFile files[] = {
            {L"C:", L"\\first", 1, 0}, {L"D:", L"\\second", 2, 0}, {c.volume, c.path, 3, 0}, {L"C:", L"\\last", 4, 0}};
        std::uint32_t refused = 99;
        CHECK(FbwfSim_CacheFiles(files, 4, &refused) == c.result);
        CHECK(refused == 2);
        CHECK(CachedRecords(L"C:").empty());
        CHECK(CachedRecords(L"D:").empty());
    }
    // A null array with a nonzero count is refused with 87.
    CHECK(FbwfSim_CacheFiles(nullptr, 1, nullptr) == 87);
}

TEST_CASE_FIXTURE(RunningMachine, "lists: a short buffer gets 234 and the size needed")
{
    const Names volumes = Answered({L"C:", L"D:"});
    const std::wstring expected = volumes[0] + L'\0' + volumes[1] + L'\0';
    // The size in bytes: two bytes for each character of both names and their terminators.
    const std::uint32_t needed = static_cast<std::uint32_t>(expected.size() * 2);
    std::uint32_t size = 0;
    REQUIRE(FbwfGetVolumeList(1, nullptr, &size) == 234);
    CHECK(size == needed);
    // Two spare characters of filler show any write beyond the list.
    std::vector<wchar_t> buffer(expected.size() + 2, 0xABAB);
    size = needed - 1;
    CHECK(FbwfGetVolumeList(1, buffer.data(), &size) == 234);
    CHECK(size == needed);
    CHECK(buffer[0] == 0xABAB); // nothing written
    // The size passed is the whole buffer. On success it is set to the bytes written, and the
    // character after the list keeps its filler, so no extra terminator is written.
    size = static_cast<std::uint32_t>(buffer.size() * 2);
    REQUIRE(FbwfGetVolumeList(1, buffer.data(), &size) == 0);
    CHECK(size == needed);
    CHECK(std::wstring(buffer.data(), expected.size()) == expected);
    CHECK(buffer[expected.size()] == 0xABAB);
}

TEST_CASE_FIXTURE(RunningMachine, "an event is signalled when the free cache drops below its mark")
{
    // With a 16 MB cache and a mark at 8 MB, caching 4 MB leaves about 12 MB free. Another 5 MB
    // leaves about 7 MB, which is below the mark.
    REQUIRE(FbwfSetCacheThreshold(16) == 0);
    REQUIRE(FbwfSim_Restart() == 0);
    const wchar_t* name = L"kx-fbwfsim-threshold-test";
    // A named manual-reset event that starts unsignalled. Its name allows it to be opened again
    // after this handle is closed.
    UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, name));
    REQUIRE(event);
    REQUIRE(FbwfCacheThresholdNotification(8, event.Get()) == 0);
    // The filter holds its own handle: the event outlives the caller's.
    event.Reset();
    UniqueKernelHandle opened(OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name));
    REQUIRE(opened);

    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\big1", 4 * kMegabyte, 0) == 0);
    CHECK(WaitForSingleObject(opened.Get(), 0) == WAIT_TIMEOUT); // about 12 MB free
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\big2", 5 * kMegabyte, 0) == 0);
    CHECK(WaitForSingleObject(opened.Get(), 0) == WAIT_OBJECT_0); // below 8 MB

    // A restart lets go of the event.
    REQUIRE(FbwfSim_Restart() == 0);
    opened.Reset();
    // Once the restart is over and this process has no handle left, the name no longer opens, so
    // the filter's handle was closed too.
    CHECK(UniqueKernelHandle(OpenEventW(SYNCHRONIZE, FALSE, name)).Get() == nullptr);
}

TEST_CASE_FIXTURE(RunningMachine, "read-only marks are listed as the machine names volumes, in the lists' protocol")
{
    // Each lambda adapts one simulator list function to FetchList, so both lists are read through
    // the same size-then-fill steps.
    const auto readOnlyFiles = [] {
        return FetchList([](void* buffer, std::uint32_t* size) { return FbwfSim_GetReadOnlyFiles(buffer, size); });
    };
    const auto readOnlyVolumes = [] {
        return FetchList([](void* buffer, std::uint32_t* size) { return FbwfSim_GetReadOnlyVolumes(buffer, size); });
    };
    // A null buffer together with a null size is refused with 87.
    CHECK(FbwfSim_GetReadOnlyFiles(nullptr, nullptr) == 87);
    CHECK(readOnlyFiles().empty());
    CHECK(readOnlyVolumes().empty());

    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\setup.ini", 100, 0) == 0);
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\Data\\a.txt", 100, 0) == 0);
    REQUIRE(FbwfSim_CacheFile(L"D:", L"\\db\\table.dat", 100, 0) == 0);
    // The mark is set through another spelling of the volume and path, but the list reports the
    // path as it was written.
    REQUIRE(FbwfSim_SetReadOnly(L"c:", L"\\SETUP.INI", 1) == 0);
    REQUIRE(FbwfSim_SetReadOnly(L"D:", L"\\db\\table.dat", 1) == 0);
    // The volume is marked through its device name and cleared below through "E:", so both forms
    // are accepted.
    REQUIRE(FbwfSim_SetVolumeReadOnly(DeviceOf(L"E:").c_str(), 1) == 0);
    // Pairs of volume and path, the path as the file was written.
    CHECK(readOnlyFiles() == Names{Answered({L"C:"})[0], L"\\setup.ini", Answered({L"D:"})[0], L"\\db\\table.dat"});
    CHECK(readOnlyVolumes() == Answered({L"E:"}));

    REQUIRE(FbwfSim_SetReadOnly(L"C:", L"\\setup.ini", 0) == 0);
    // Restoring a read-only file fails with 6009 and leaves both the file and its mark in place.
    REQUIRE(FbwfRestoreFile(L"D:", L"\\db\\table.dat") == 6009);
    REQUIRE(FbwfSim_SetVolumeReadOnly(L"E:", 0) == 0);
    CHECK(readOnlyFiles() == Names{Answered({L"D:"})[0], L"\\db\\table.dat"});
    CHECK(readOnlyVolumes().empty());
    // The cache, and its marks, end with the session.
    REQUIRE(FbwfSim_Restart() == 0);
    CHECK(readOnlyFiles().empty());
}
