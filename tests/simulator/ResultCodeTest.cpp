// The result codes a caller of the filter sees for its mistakes and for
// requests the machine's state does not allow.
#include "SimulatorTesting.h"

#include <functional>

#include "kx/orka/osdep/UniqueHandle.h"

using namespace simtest;
using kx::orka::osdep::UniqueKernelHandle;

namespace {

// A labelled call and the result it must return. The call is wrapped so that each case can pass
// its own arguments or capture locals.
struct Case {
    const char* what;
    std::function<std::uint32_t()> call;
    std::uint32_t result;
};

// Every case runs even after a failed one, because CHECK does not stop the test. CAPTURE adds the
// case's label to any failure message.
void CheckAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        CHECK(c.call() == c.result);
    }
}

// A size argument of its own for each call: 0 asks for the size, 100 is room
// enough for any record or list of these tests.
std::uint32_t* Size(std::uint32_t value)
{
    // A single static value backs every call. Each call of Size overwrites it and returns its
    // address, so a pointer stays valid only until the next Size call. CheckAll runs one case at a
    // time, so each case reads its own value.
    static std::uint32_t size;
    size = value;
    return &size;
}

} // namespace

TEST_CASE_FIXTURE(RunningMachine, "mistakes of the caller and requests for what is not there")
{
    // C: and D: run protected; E: will be protected from the next session;
    // Z: is a volume of the computer never protected, Q: no volume at all.
    REQUIRE(FbwfProtectVolume(L"E:") == 0);
    // A cached file and an exclusion on C: make the not-found cases below fail on the missing
    // name, not on a volume with nothing on it.
    REQUIRE(FbwfSim_CacheFile(L"C:", L"\\cached.txt", 10, 0) == 0);
    REQUIRE(FbwfAddExclusion(L"C:", L"\\Excluded") == 0);
    // The same variable serves as the out-flag and as a tiny buffer in several calls; the cases
    // only check the result code.
    std::uint32_t flag = 0;

    // The pattern below: 87 answers an empty or null argument, and 15 answers a malformed volume
    // name or a volume not protected in the session that matters. A name that is not there gives
    // 2, FbwfFindNext with nothing open gives 1, and a value that is no handle gives 6.
    CheckAll({
        {"protect: empty volume", [] { return FbwfProtectVolume(L""); }, 87},
        {"protect: null volume", [] { return FbwfProtectVolume(nullptr); }, 87},
        {"protect: letter only", [] { return FbwfProtectVolume(L"C"); }, 15},
        {"protect: a root path", [] { return FbwfProtectVolume(L"C:\\"); }, 15},
        {"protect: digit drive", [] { return FbwfProtectVolume(L"1:"); }, 15},
        {"protect: two letters", [] { return FbwfProtectVolume(L"CC:"); }, 15},
        {"unprotect: empty volume", [] { return FbwfUnprotectVolume(L"", 0); }, 87},
        {"unprotect: not protected", [] { return FbwfUnprotectVolume(L"Z:", 1); }, 15},
        {"unprotect: no such volume", [] { return FbwfUnprotectVolume(L"Q:", 1); }, 15},
        {"add exclusion: empty volume", [] { return FbwfAddExclusion(L"", L"\\x"); }, 87},
        {"add exclusion: empty path", [] { return FbwfAddExclusion(L"C:", L""); }, 87},
        {"add exclusion: volume not protected", [] { return FbwfAddExclusion(L"Z:", L"\\x"); }, 15},
        {"remove exclusion: unknown path", [] { return FbwfRemoveExclusion(L"C:", L"\\Nope"); }, 2},
        {"remove exclusion: volume without any", [] { return FbwfRemoveExclusion(L"D:", L"\\x"); }, 2},
        {"remove exclusion: not a volume", [] { return FbwfRemoveExclusion(L"C", L"\\x"); }, 15},
        {"commit: empty path", [] { return FbwfCommitFile(L"C:", L""); }, 87},
        {"commit: null volume", [] { return FbwfCommitFile(nullptr, L"\\cached.txt"); }, 87},
        {"commit: unknown file", [] { return FbwfCommitFile(L"C:", L"\\other.txt"); }, 2},
        {"commit: volume protected next only", [] { return FbwfCommitFile(L"E:", L"\\cached.txt"); }, 15},
        {"restore: a file neither cached nor on the volume", [] { return FbwfRestoreFile(L"C:", L"\\other.txt"); }, 2},
        {"restore: not a volume", [] { return FbwfRestoreFile(L"C", L"\\cached.txt"); }, 15},
        {"exclusions: volume not protected in the session",
         [&] { return FbwfGetExclusionList(L"E:", 1, &flag, Size(0)); }, 15},
        {"exclusions: empty volume", [&] { return FbwfGetExclusionList(L"", 0, &flag, Size(0)); }, 87},
        {"exclusions: null size", [&] { return FbwfGetExclusionList(L"C:", 0, &flag, nullptr); }, 87},
        {"volumes: null size", [] { return FbwfGetVolumeList(1, nullptr, nullptr); }, 87},
        {"volumes: null buffer to fill", [&] { return FbwfGetVolumeList(1, nullptr, Size(100)); }, 87},
        {"find first: volume without cached files", [&] { return FbwfFindFirst(L"D:", nullptr, Size(0)); }, 2},
        {"find first: volume protected next only", [&] { return FbwfFindFirst(L"E:", nullptr, Size(0)); }, 15},
        {"find first: empty volume", [&] { return FbwfFindFirst(L"", nullptr, Size(0)); }, 87},
        {"find first: null size", [] { return FbwfFindFirst(L"C:", nullptr, nullptr); }, 87},
        {"find first: null record to fill", [&] { return FbwfFindFirst(L"C:", nullptr, Size(100)); }, 87},
        {"find next: nothing open", [&] { return FbwfFindNext(nullptr, Size(0)); }, 1},
        {"memory usage: null record", [] { return FbwfGetMemoryUsage(nullptr); }, 87},
        {"filter flags: null flag", [&] { return FbwfIsFilterEnabled(&flag, nullptr); }, 87},
        {"volume protected: not a volume", [&] { return FbwfIsVolumeProtected(L"C", &flag, &flag); }, 15},
        {"threshold event: null event", [] { return FbwfCacheThresholdNotification(8, nullptr); }, 87},
        {"threshold event: not a handle",
         [] { return FbwfCacheThresholdNotification(8, reinterpret_cast<void*>(0x1234)); }, 6},
        {"cache a file: volume not protected now", [] { return FbwfSim_CacheFile(L"E:", L"\\x", 1, 0); }, 15},
        {"cache a file: empty path", [] { return FbwfSim_CacheFile(L"C:", L"", 1, 0); }, 87},
        {"read-only: file not cached", [] { return FbwfSim_SetReadOnly(L"C:", L"\\other.txt", 1); }, 2},
    });
}

// With the filter enabled but not yet restarted, the running session has no cache, so each cache
// operation answers 1. The current volume list is simply empty: its size query answers 0 rather
// than failing.
TEST_CASE_FIXTURE(FreshMachine, "with the filter off in the running session the cache is not there to use")
{
    // Configured and enabled, but not yet restarted.
    REQUIRE(FbwfEnableFilter() == 0);
    REQUIRE(FbwfProtectVolume(L"C:") == 0);
    // A real event, so that the threshold call fails on the filter's state and not on its handle.
    const UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));

    CheckAll({
        {"commit", [] { return FbwfCommitFile(L"C:", L"\\a"); }, 1},
        {"restore", [] { return FbwfRestoreFile(L"C:", L"\\a"); }, 1},
        {"find first", [&] { return FbwfFindFirst(L"C:", nullptr, Size(0)); }, 1},
        {"cache a file", [] { return FbwfSim_CacheFile(L"C:", L"\\a", 1, 0); }, 1},
        {"threshold event", [&] { return FbwfCacheThresholdNotification(8, event.Get()); }, 1},
        {"current volume list is empty", [] { return FbwfGetVolumeList(1, nullptr, Size(0)); }, 0},
    });
}
