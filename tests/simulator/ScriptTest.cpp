// Scripts and call records: what tests of the library's callers rely on.
#include "SimulatorTesting.h"

#include <cstring>

using namespace simtest;

namespace {

// The record is filled with 0x5A bytes before the call, so a field the library leaves unwritten
// shows as filler rather than as zero. The record must exist, which FbwfSim_GetCall reports by
// returning 1.
FbwfSimCall Call(const char* function, std::uint32_t nth)
{
    FbwfSimCall call;
    std::memset(&call, 0x5A, sizeof call);
    REQUIRE(FbwfSim_GetCall(function, nth, &call) == 1);
    return call;
}

// Calls the function the given number of times and returns the results in order, so a whole
// sequence of answers can be compared at once.
std::vector<std::uint32_t> Results(kx::strata::util::FbwfNoArgumentFn function, int calls)
{
    std::vector<std::uint32_t> results;
    for (int i = 0; i < calls; ++i)
        results.push_back(function());
    return results;
}

} // namespace

TEST_CASE_FIXTURE(FreshMachine, "a scripted result is returned and the machine is left alone")
{
    // Scripted results are answered without touching the machine. Neither volume is protected, not
    // even D:, whose script returns 0. The second script replaces the first.
    FbwfSim_ScriptResult("FbwfProtectVolume", 5);
    CHECK(FbwfProtectVolume(L"C:") == 5);
    FbwfSim_ScriptResult("FbwfProtectVolume", 0);
    CHECK(FbwfProtectVolume(L"D:") == 0);
    CHECK(VolumeList(0).empty());

    // Once the scripts are cleared, the same call reaches the machine and C: appears on the
    // next-session list.
    FbwfSim_ClearScripts();
    REQUIRE(FbwfEnableFilter() == 0);
    CHECK(FbwfProtectVolume(L"C:") == 0);
    CHECK(VolumeList(0) == Answered({L"C:"}));
}

TEST_CASE_FIXTURE(FreshMachine, "an nth-call script changes that call only, counted from the last clear")
{
    // Only the second call is scripted, so three calls give 0, 31, 0.
    FbwfSim_ScriptResultOnCall("FbwfEnableFilter", 2, 31);
    CHECK(Results(FbwfEnableFilter, 3) == std::vector<std::uint32_t>{0, 31, 0});

    FbwfSim_ClearScripts();
    FbwfSim_ScriptResult("FbwfDisableFilter", 5);
    FbwfSim_ScriptResultOnCall("FbwfDisableFilter", 1, 8);
    FbwfSim_ScriptResultOnCall("FbwfDisableFilter", 3, 0);
    // Nth-call scripts win over the general script for their call. Call 1 gets 8, and call 3 gets
    // a scripted 0 rather than the machine. Calls 2 and 4 get the general 5.
    CHECK(Results(FbwfDisableFilter, 4) == std::vector<std::uint32_t>{8, 5, 0, 5});
    // Every disable call was scripted, so none reached the machine and the earlier enables still
    // stand.
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 1}); // the enabling calls above reached the machine
}

TEST_CASE_FIXTURE(FreshMachine, "every call is recorded with what it received and returned")
{
    FbwfSim_ScriptResult("FbwfAddExclusion", 2);
    std::uint32_t size = 40;
    wchar_t buffer[20];
    const std::wstring longPath = L"\\" + std::wstring(300, L'x');

    // Each function is called exactly once, so each one's first record can be checked below. The
    // exclusion path is 301 characters long.
    CHECK(FbwfUnprotectVolume(L"D:", 1) == 1); // the filter is off
    CHECK(FbwfAddExclusion(L"C:", longPath.c_str()) == 2);
    CHECK(FbwfSetCacheThreshold(77) == 1);
    CHECK(FbwfGetExclusionList(L"C:", 1, buffer, &size) == 15);
    size = 0;
    CHECK(FbwfGetVolumeList(1, nullptr, &size) == 0);
    CHECK(FbwfFindNext(nullptr, nullptr) == 87);
    CHECK(FbwfCommitFile(nullptr, nullptr) == 87);

    struct Expected {
        const char* function;
        const wchar_t* text1;
        std::wstring text2;
        std::uint32_t number, sizeIn, bufferNull, result;
    };
    // Text arguments are kept to at most 259 characters. sizeIn holds the value the size pointer
    // held on entry, or 0 when there was none. bufferNull is 1 for a null buffer, and null texts
    // are recorded as empty.
    const Expected expected[] = {
        {"FbwfUnprotectVolume", L"D:", L"", 1, 0, 0, 1},
        {"FbwfAddExclusion", L"C:", longPath.substr(0, 259), 0, 0, 0, 2},
        {"FbwfSetCacheThreshold", L"", L"", 77, 0, 0, 1},
        {"FbwfGetExclusionList", L"C:", L"", 1, 40, 0, 15},
        {"FbwfGetVolumeList", L"", L"", 1, 0, 1, 0},
        {"FbwfFindNext", L"", L"", 0, 0, 1, 87},
        {"FbwfCommitFile", L"", L"", 0, 0, 0, 87},
    };
    for (const Expected& e : expected) {
        CAPTURE(std::string(e.function));
        REQUIRE(FbwfSim_CallCount(e.function) == 1);
        const FbwfSimCall call = Call(e.function, 1);
        CHECK(std::wstring(call.text1) == e.text1);
        CHECK(std::wstring(call.text2) == e.text2);
        CHECK(call.number == e.number);
        CHECK(call.sizeIn == e.sizeIn);
        CHECK(call.bufferNull == e.bufferNull);
        CHECK(call.result == e.result);
    }

    FbwfSimCall call;
    // There is no second record, and numbering starts at 1, so call 0 finds nothing either.
    CHECK(FbwfSim_GetCall("FbwfAddExclusion", 2, &call) == 0);
    CHECK(FbwfSim_GetCall("FbwfAddExclusion", 0, &call) == 0);
    CHECK(FbwfSim_CallCount("FbwfEnableFilter") == 0);
    // Clearing the scripts also drops the call records and the script itself. The next
    // FbwfAddExclusion is answered by the machine, whose filter is off.
    FbwfSim_ClearScripts();
    CHECK(FbwfSim_CallCount("FbwfAddExclusion") == 0);
    CHECK(FbwfAddExclusion(L"C:", L"\\x") == 1); // the script went with the records
}

TEST_CASE_FIXTURE(FreshMachine, "scripted flags and memory usage are reported as given")
{
    // Scripted flags are returned exactly as given, even values other than 0 and 1.
    FbwfSim_ScriptFlags("FbwfIsCompressionEnabled", 2, 1);
    FbwfSim_ScriptFlags("FbwfIsCachePreAllocationEnabled", 1, 0xFFFFFFFF);
    // The arguments go, in order, to the current threshold, the next threshold, the directory
    // structure usage and the file data usage, as the checks below show.
    FbwfSim_ScriptMemoryUsage(0xFFFFFFFF, 7, 100, 200);
    CHECK(ReadFlags(FbwfIsCompressionEnabled) == Flags{2, 1});
    CHECK(ReadFlags(FbwfIsCachePreAllocationEnabled) == Flags{1, 0xFFFFFFFF});
    CHECK(ReadFlags(FbwfIsFilterEnabled) == Flags{0, 0}); // not scripted: the machine answers
    const FilterMemoryUsage usage = MemoryUsage();
    CHECK(usage.currentCacheThreshold == 0xFFFFFFFF);
    CHECK(usage.nextCacheThreshold == 7);
    CHECK(usage.directoryStructureUsage == 100);
    CHECK(usage.fileDataUsage == 200);

    // The latest script of a function wins.
    FbwfSim_ScriptResult("FbwfIsCompressionEnabled", 87);
    std::uint32_t current = 0;
    std::uint32_t next = 0;
    // A result script replaces the flags script for the same function, and a new flags script
    // replaces it again.
    CHECK(FbwfIsCompressionEnabled(&current, &next) == 87);
    FbwfSim_ScriptFlags("FbwfIsCompressionEnabled", 0, 1);
    CHECK(ReadFlags(FbwfIsCompressionEnabled) == Flags{0, 1});
}

TEST_CASE_FIXTURE(FreshMachine, "a scripted list answers the size query, then copies what the size passed allows")
{
    // The array holds seven wide characters, but the script reports a size of 7 bytes while
    // passing all 14 bytes of data.
    const wchar_t names[] = L"C:\0D:\0"; // 14 bytes with the literal's own NUL
    FbwfSim_ScriptList("FbwfGetVolumeList", names, 14, 7);
    std::uint32_t size = 0;
    // The size query gets 234 and the reported 7, not the 14 bytes of data.
    CHECK(FbwfGetVolumeList(1, nullptr, &size) == 234);
    CHECK(size == 7);

    std::uint8_t buffer[20];
    std::memset(buffer, 0xEE, sizeof buffer);
    // With a size of 7 exactly 7 bytes are copied, half a character, and the eighth byte keeps its
    // filler. With a size of 20 only the 14 scripted bytes are copied.
    CHECK(FbwfGetVolumeList(1, buffer, &size) == 0);
    CHECK(std::memcmp(buffer, names, 7) == 0);
    CHECK(buffer[7] == 0xEE);
    size = 20;
    CHECK(FbwfGetVolumeList(1, buffer, &size) == 0);
    CHECK(std::memcmp(buffer, names, 14) == 0);
    CHECK(buffer[14] == 0xEE);

    // Reported size 0: an empty list.
    FbwfSim_ScriptList("FbwfGetExclusionList", names, 14, 0);
    std::uint32_t scratch = 0x11111111;
    size = 0;
    CHECK(FbwfGetExclusionList(L"C:", 0, &scratch, &size) == 0);
    CHECK(size == 0);
    CHECK(scratch == 0x11111111);
}

TEST_CASE_FIXTURE(FreshMachine, "scripted cache records: one sequence per volume, served instead of the machine")
{
    const std::uint8_t first[] = {1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0xAA, 0xBB};
    const std::uint8_t second[] = {9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'z', 0};
    // Volume names match without case, so the C: and c: records form one sequence in the order
    // given, while D: has its own. The first record reports a size of 16 even though its data is
    // 20 bytes long.
    FbwfSim_ScriptCacheRecord(L"C:", first, sizeof first, 16);
    FbwfSim_ScriptCacheRecord(L"c:", second, sizeof second, 14);
    FbwfSim_ScriptCacheRecord(L"D:", second, sizeof second, 14);

    std::uint32_t size = 0;
    CHECK(FbwfFindFirst(L"E:", nullptr, &size) == 2); // the filter is off, yet scripts answer

    // A size query does not advance the sequence: asking twice still describes the first record.
    CHECK(FbwfFindFirst(L"C:", nullptr, &size) == 234);
    CHECK(size == 16);
    size = 0;
    CHECK(FbwfFindFirst(L"C:", nullptr, &size) == 234);
    CHECK(size == 16);
    std::uint8_t buffer[32];
    std::memset(buffer, 0xEE, sizeof buffer);
    // The buffer is filled with 0xEE first, so the end of the copy shows.
    CHECK(FbwfFindFirst(L"C:", reinterpret_cast<FilterCacheDetail*>(buffer), &size) == 0);
    CHECK(std::memcmp(buffer, first, 18) == 0); // the size passed and two bytes more
    CHECK(buffer[18] == 0xEE);

    size = 0;
    // FbwfFindNext moves on to the second record of C:'s sequence. After that record, 18 marks the
    // end.
    CHECK(FbwfFindNext(nullptr, &size) == 234);
    CHECK(size == 14);
    CHECK(FbwfFindNext(reinterpret_cast<FilterCacheDetail*>(buffer), &size) == 0);
    CHECK(std::memcmp(buffer, second, sizeof second) == 0);
    size = 0;
    CHECK(FbwfFindNext(nullptr, &size) == 18);
    CHECK(FbwfFindClose() == 0);

    // A scripted result still comes first.
    REQUIRE(FbwfSim_CallCount("FbwfFindFirst") == 4);
    // FbwfFindFirst has been called four times, at the E: query and three C: calls, so call 5 is
    // the next one. Its result script wins over D:'s scripted records.
    FbwfSim_ScriptResultOnCall("FbwfFindFirst", 5, 15);
    CHECK(FbwfFindFirst(L"D:", nullptr, &size) == 15);
}
