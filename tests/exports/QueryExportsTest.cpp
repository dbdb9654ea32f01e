// The query exports against crafted answers of the write filter: global
// settings, cache usage, name lists and the cache listing.
#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports/ExportsHarness.h"

using namespace exports;
using namespace std::string_literals;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<std::uint64_t>;

// Filled into output fields before a call, so that a check can tell a field the export left alone
// from one it wrote. A written flag reads 0 or 1, never this.
constexpr std::uint8_t kUnwritten = 0xAA;
// The status a failed cache listing returns, always paired below with the text "Cannot find entry
// from cache."
constexpr std::int32_t kFindEntryFailure = -311050;
// The status a list query returns once its retries run out, paired with the filter's "unknown
// error" text.
constexpr std::int32_t kUnknown = -311051;

// The outputs of kx_fbwf_getGlobalInfomation, each preset to the unwritten pattern so that a
// partial write shows.
struct GlobalInfo {
    std::uint8_t filterEnabled = kUnwritten;
    std::uint64_t threshold = 0xAAAAAAAAAAAAAAAAull;
    std::uint8_t compression = kUnwritten;
    std::uint8_t preallocation = kUnwritten;
    HostString error{kSentinel};

    // `session` is a by-value copy, so the export is handed the address of this local.
    std::int32_t Read(std::uint8_t session)
    {
        return Api().getGlobalInfomation(&session, &filterEnabled, &threshold, &compression, &preallocation,
                                         error.Get());
    }
};

// A raw cache record: fixed part as given, then the bytes of `name`.
std::vector<std::uint8_t> RawRecord(std::uint32_t nameLength, const std::wstring& name)
{
    // The 12-byte fixed part, three 32-bit words, followed by the name without a terminator:
    // L"abcd" gives 12 + 8 = 20 bytes.
    std::vector<std::uint8_t> record(12 + name.size() * sizeof(wchar_t));
    // The third word is the name length in bytes as the listing reads it. It may disagree with the
    // characters actually copied, which is how the tests below craft bad records.
    const std::uint32_t fixed[3] = {1, 0, nameLength};
    std::memcpy(record.data(), fixed, sizeof fixed);
    std::memcpy(record.data() + 12, name.data(), name.size() * sizeof(wchar_t));
    return record;
}

// The record goes on volume C: with the size the filter reports for it, which may differ from the
// bytes supplied.
void ScriptRaw(const SimControl& sim, const std::vector<std::uint8_t>& record, std::uint32_t reportedSize)
{
    sim.ScriptCacheRecord(L"C:", record.data(), static_cast<std::uint32_t>(record.size()), reportedSize);
}

} // namespace

// Each flag is scripted as a pair, current session then next session. Session 1 selects the first
// value, and 0, 2 and 255 the second. Preallocation's next-session value is 2, which reads as 0
// because only 1 counts as set.
TEST_CASE("global information reports the selected session; only a flag of 1 reads as set")
{
    // The outputs expected for one session value.
    struct Case {
        std::uint8_t session;
        std::uint8_t filterEnabled;
        std::uint64_t threshold;
        std::uint8_t compression;
        std::uint8_t preallocation;
    };
    // Current session: on, 100, off, on. Next session: off, 4294967295, on, 2.
    for (const Case c : {Case{1, 1, 100, 0, 1}, Case{0, 0, 4294967295u, 1, 0}, Case{2, 0, 4294967295u, 1, 0},
                         Case{255, 0, 4294967295u, 1, 0}}) {
        CAPTURE(int(c.session));
        const SimControl& sim = FreshSim();
        sim.ScriptFlags("FbwfIsFilterEnabled", 1, 0);
        // The first two figures are the thresholds of the two sessions. The last two are the cache
        // usage, which this export does not read.
        sim.ScriptMemoryUsage(100, 4294967295u, 7, 8);
        sim.ScriptFlags("FbwfIsCompressionEnabled", 0, 1);
        sim.ScriptFlags("FbwfIsCachePreAllocationEnabled", 1, 2);
        GlobalInfo info;
        // Success leaves the error handle untouched.
        CHECK(info.Read(c.session) == 0);
        CHECK(int(info.filterEnabled) == c.filterEnabled);
        CHECK(info.threshold == c.threshold);
        CHECK(int(info.compression) == c.compression);
        CHECK(int(info.preallocation) == c.preallocation);
        CHECK(info.error.Text() == kSentinel);
    }
}

// The four outputs are read in order: enabled flag, threshold, compression, preallocation. A
// failure stops the sequence at that point.
TEST_CASE("a failing third read of global information leaves the first two outputs written")
{
    const SimControl& sim = FreshSim();
    sim.ScriptFlags("FbwfIsFilterEnabled", 1, 1);
    sim.ScriptMemoryUsage(5, 5, 0, 0);
    // A scripted failure of the compression query. The export reports it with the invalid-argument
    // status and text checked below.
    sim.ScriptResult("FbwfIsCompressionEnabled", 87);
    GlobalInfo info;
    CHECK(info.Read(1) == -1967362033);
    CHECK(info.error.Text() == "Invalid argument(s): invalid FBWF operation argument");
    CHECK(int(info.filterEnabled) == 1);
    CHECK(info.threshold == 5);
    // Outputs after the failure keep the unwritten pattern, and the fourth query is never made.
    CHECK(int(info.compression) == kUnwritten);
    CHECK(int(info.preallocation) == kUnwritten);
    CHECK(sim.CallCount("FbwfIsCachePreAllocationEnabled") == 0);
}

TEST_CASE("cache usage comes back as two 64-bit figures")
{
    const SimControl& sim = FreshSim();
    // The third and fourth figures come back as directory and data usage. 4294967295 shows that
    // the full 32-bit value arrives intact in the 64-bit outputs.
    sim.ScriptMemoryUsage(1, 2, 4294967295u, 12345);
    std::uint64_t directory = 0, data = 0;
    HostString error(kSentinel);
    CHECK(Api().getCacheUsage(&directory, &data, error.Get()) == 0);
    CHECK(directory == 4294967295u);
    CHECK(data == 12345);
}

TEST_CASE("a list buffer becomes names sorted without regard to case, each once")
{
    struct Case {
        const char* what;
        std::wstring buffer;
        std::uint32_t reportedSize; // 0: the buffer's own size
        Texts names;
    };
    const Case cases[] = {
        {"two names", L"C:\0D:\0\0"s, 0, {"C:", "D:"}},
        {"sorted regardless of case", L"d:\0C:\0\0"s, 0, {"C:", "d:"}},
        {"the first spelling of a name kept", L"C:\0c:\0\0"s, 0, {"C:"}},
        {"leading and doubled NULs skipped", L"\0\0C:\0\0\0D:\0"s, 0, {"C:", "D:"}},
        {"an unterminated last name dropped", L"C:\0D:"s, 0, {"C:"}},
        {"7 bytes are 3 characters", L"A\0B\0"s, 7, {"A"}},
        {"8 bytes are 4 characters", L"A\0B\0"s, 8, {"A", "B"}},
        {"names outside ASCII, in the ANSI code page", L"\u00E9t\u00E9\0abc\0"s, 0, {"abc", "\xE9t\xE9"}},
        {"only NULs", L"\0\0\0"s, 0, {}},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.what));
        // A zero means the whole buffer: L"C:\0D:\0\0" is 7 characters, so 14 bytes. With 7
        // reported, "A\0B\0" is cut to "A\0B", and the unterminated B is dropped.
        const std::uint32_t reported =
            c.reportedSize ? c.reportedSize : static_cast<std::uint32_t>(c.buffer.size() * sizeof(wchar_t));
        const SimControl& sim = FreshSim();
        // Both list functions get the same buffer, so both exports are held to the same expected
        // names.
        sim.ScriptNames("FbwfGetVolumeList", c.buffer, reported);
        sim.ScriptNames("FbwfGetExclusionList", c.buffer, reported);
        CHECK(ProtectedVolumes(1) == c.names);
        CHECK(ExclusionsOf(1, "C:") == c.names);
        // The fetch asks for what the size query reported.
        CHECK(sim.Call("FbwfGetVolumeList", 2).sizeIn == reported);
        // Call 1 is the size query, and call 2 the fetch.
        CHECK(sim.Call("FbwfGetExclusionList", 2).sizeIn == reported);
    }
}

TEST_CASE("a list too large to hold is an allocation failure, reported, with status 2")
{
    // Reported sizes too large to allocate. The exports return 2, write no error text, and never
    // fetch.
    for (std::uint32_t reported : {0xFFFFFFF0u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        CAPTURE(reported);
        const SimControl& sim = FreshSim();
        sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s, reported);
        sim.ScriptNames("FbwfGetExclusionList", L"\\temp\0"s, reported);
        const std::uint8_t current = 1;
        HostStringArray names;
        HostString volume("C:"), error(kSentinel);
        CHECK(Api().getProtectedVolumes(&current, names.Get(), error.Get()) == 2);
        CHECK(Api().getExclusionsOfVolume(&current, volume.Get(), names.Get(), error.Get()) == 2);
        CHECK(error.Text() == kSentinel);
        // The array stays empty after both failed queries.
        CHECK(names.Count() == 0);
        CHECK(sim.CallCount("FbwfGetVolumeList") == 1); // never fetched
    }
}

TEST_CASE("a list that grew between its size query and its fetch is asked for again, four times in all")
{
    // The result scripted on each fetch that finds the list grown. The same number ends the error
    // text once the retries run out.
    constexpr std::uint32_t kMoreData = 234;
    const struct {
        std::uint32_t grown; // fetches that find the list grown
        std::int32_t status;
    } cases[] = {{1, 0}, {3, 0}, {4, kUnknown}};
    for (const auto& c : cases) {
        CAPTURE(c.grown);
        const SimControl& sim = FreshSim();
        sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
        sim.ScriptNames("FbwfGetExclusionList", L"\\temp\0"s);
        // Calls go in pairs, a size query and a fetch: the fetches are the even ones.
        for (std::uint32_t fetch = 1; fetch <= c.grown; ++fetch)
            for (const char* function : {"FbwfGetVolumeList", "FbwfGetExclusionList"})
                sim.ScriptResultOnCall(function, 2 * fetch, kMoreData);

        const std::uint8_t current = 1;
        HostStringArray volumes, exclusions;
        HostString volume("C:"), volumesError(kSentinel), exclusionsError(kSentinel);
        CHECK(Api().getProtectedVolumes(&current, volumes.Get(), volumesError.Get()) == c.status);
        CHECK(Api().getExclusionsOfVolume(&current, volume.Get(), exclusions.Get(), exclusionsError.Get()) == c.status);
        // On success, each grown fetch costs a pair and the final good pair adds one: grown 1
        // gives 4 calls, grown 3 gives 8. With grown 4, all four attempts fail: 8 calls and
        // kUnknown.
        const std::uint32_t calls = c.status == 0 ? 2 * (c.grown + 1) : 2 * c.grown;
        CHECK(sim.CallCount("FbwfGetVolumeList") == calls);
        CHECK(sim.CallCount("FbwfGetExclusionList") == calls);
        if (c.status == 0) {
            CHECK(volumes.Texts() == Texts{"C:"});
            CHECK(exclusions.Texts() == Texts{"\\temp"});
            CHECK(volumesError.Text() == kSentinel);
        } else {
            // A list that keeps growing is reported as the filter answered.
            CHECK(volumesError.Text() == "FBWF returned an unknown error.(234)");
            CHECK(exclusionsError.Text() == "FBWF returned an unknown error.(234)");
            CHECK(volumes.Count() == 0);
        }
    }
}

TEST_CASE("a list overwrites the caller's array, which an empty list leaves as it was")
{
    const std::uint8_t current = 1;
    const SimControl& sim = FreshSim();
    HostStringArray volumes;
    volumes.Fill({"old 1", "old 2", "old 3"});
    HostString error(kSentinel);

    // A reported size of 0 is the empty list, which leaves the three old names in place.
    sim.ScriptNames("FbwfGetVolumeList", L""s, 0);
    CHECK(Api().getProtectedVolumes(&current, volumes.Get(), error.Get()) == 0);
    CHECK(volumes.Texts() == Texts{"old 1", "old 2", "old 3"});

    // Shrinking the array releases the handles of the dropped elements.
    const std::int32_t live = LiveHostHandles();
    // -1 would mean the runtime cannot count handles, and the check below would then prove
    // nothing.
    REQUIRE(live >= 0);
    sim.ScriptNames("FbwfGetVolumeList", L"E:\0"s);
    CHECK(Api().getProtectedVolumes(&current, volumes.Get(), error.Get()) == 0);
    CHECK(volumes.Texts() == Texts{"E:"});
    // The three-element array shrinks to one, so the handles of the two dropped elements are
    // released.
    CHECK(LiveHostHandles() == live - 2);
}

TEST_CASE("cached files of every protected volume, in volume order, with 64-bit sizes and handle counts")
{
    const SimControl& sim = FreshSim();
    // The volumes are given as D:, C:, yet the records come out C:, C:, D:. The volume list is
    // sorted without regard to case, as in the list tests above, and each volume's records follow
    // in that order.
    sim.ScriptNames("FbwfGetVolumeList", L"D:\0C:\0"s);
    sim.ScriptRecord(L"C:", 10, 1, L"\\a.txt");
    sim.ScriptRecord(L"C:", 20, 0, L"\\dir\\b.txt");
    // Values at the 32-bit maximum arrive unchanged in the 64-bit arrays, and é reaches the host
    // in the ANSI code page.
    sim.ScriptRecord(L"D:", 4294967295u, 4294967295u, L"\\caf\u00E9.txt");
    CacheListing listing;
    listing.volumes.Fill({"stale"});
    CHECK(listing.Run() == 0);
    CHECK(listing.count == 3);
    CHECK(listing.volumes.Texts() == Texts{"C:", "C:", "D:"});
    CHECK(listing.fileNames.Texts() == Texts{"\\a.txt", "\\dir\\b.txt", "\\caf\xE9.txt"});
    CHECK(listing.cacheSizes.Values() == Numbers{10, 20, 4294967295u});
    CHECK(listing.openHandles.Values() == Numbers{1, 0, 4294967295u});
    CHECK(listing.error.Text() == kSentinel);
    // The stale volume array is overwritten. Each volume's enumeration is closed once, giving two
    // closes.
    CHECK(sim.CallCount("FbwfFindFirst") == 4); // size query and fetch per volume
    CHECK(sim.CallCount("FbwfFindClose") == 2);
}

TEST_CASE("each record is asked for its size first, then fetched with the size reported")
{
    const SimControl& sim = FreshSim();
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
    const std::vector<std::uint8_t> first = RawRecord(8, L"abcd"), second = RawRecord(4, L"xy");
    ScriptRaw(sim, first, static_cast<std::uint32_t>(first.size()));
    ScriptRaw(sim, second, static_cast<std::uint32_t>(second.size()));
    CacheListing listing;
    CHECK(listing.Run() == 0);
    CHECK(listing.fileNames.Texts() == Texts{"abcd", "xy"});
    // The size query asks with 0, and the fetch asks with exactly the size the query reported.
    CHECK(sim.Call("FbwfFindFirst", 1).sizeIn == 0);
    CHECK(sim.Call("FbwfFindFirst", 2).sizeIn == first.size());
    CHECK(sim.Call("FbwfFindNext", 1).sizeIn == 0);
    CHECK(sim.Call("FbwfFindNext", 2).sizeIn == second.size());
    // Even the size query is handed a real buffer, not a null pointer.
    CHECK(sim.Call("FbwfFindFirst", 1).bufferNull == 0); // the size query gets a scratch record
}

TEST_CASE("a record the filter fills only in part reads as zeros past what was written, never as old memory")
{
    const SimControl& sim = FreshSim();
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
    // The second record's buffer is released before the third, of the same
    // size, is fetched; the third record's name is only half written.
    const std::vector<std::uint8_t> full = RawRecord(8, L"ZZZZ");
    // Its reported size is that of `full` (20 bytes), but only 16 are written. The name length of
    // 8 therefore covers two written characters and two that the listing must supply as zeros.
    const std::vector<std::uint8_t> halfWritten = RawRecord(8, L"ab");
    sim.ScriptRecord(L"C:", 1, 0, L"\\first.txt");
    ScriptRaw(sim, full, static_cast<std::uint32_t>(full.size()));
    ScriptRaw(sim, halfWritten, static_cast<std::uint32_t>(full.size()));
    CacheListing listing;
    CHECK(listing.Run() == 0);
    // The previous record's "ZZ" does not leak into the third name: the unwritten tail reads as
    // zeros.
    CHECK(listing.fileNames.Texts() == Texts{"\\first.txt", "ZZZZ", "ab\0\0"s});
}

TEST_CASE("a name length is taken in whole characters")
{
    const SimControl& sim = FreshSim();
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
    // 7 bytes hold three whole characters, so the half character is dropped.
    const std::vector<std::uint8_t> record = RawRecord(7, L"abcd");
    ScriptRaw(sim, record, static_cast<std::uint32_t>(record.size()));
    CacheListing listing;
    CHECK(listing.Run() == 0);
    CHECK(listing.fileNames.Texts() == Texts{"abc"});
}

TEST_CASE("a record that cannot be read inside its buffer fails the listing and closes the enumeration")
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        std::uint32_t reportedSize;
    };
    const std::vector<std::uint8_t> full = RawRecord(4, L"ab");
    // The name must end within the reported size: 12 + 8 = 20 bytes exceeds both 16 and 18, even
    // with the 2 spare bytes the case names speak of. The last case's 8 bytes do not even cover
    // the 12-byte fixed part.
    const Case cases[] = {
        {"name length past the buffer", RawRecord(100, L"ab"), 16},
        {"name length just past the 2 spare bytes", RawRecord(8, L"abcd"), 16},
        {"name running into the 2 spare bytes", RawRecord(8, L"abcd"), 18},
        {"name running past what was written, into the spare bytes", RawRecord(8, L"abc"), 18},
        {"shorter than the fixed part", std::vector<std::uint8_t>(full.begin(), full.begin() + 8), 8},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.what));
        const SimControl& sim = FreshSim();
        sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
        sim.ScriptRecord(L"C:", 1, 0, L"\\good.txt");
        ScriptRaw(sim, c.record, c.reportedSize);
        CacheListing listing;
        // The good first record is discarded too: the count is 0, the arrays are untouched, and
        // the one enumeration is still closed.
        CHECK(listing.Run() == kFindEntryFailure);
        CHECK(listing.error.Text() == "Cannot find entry from cache.");
        CHECK(listing.count == 0);
        CHECK(listing.fileNames.Count() == 0);
        CHECK(sim.CallCount("FbwfFindClose") == 1);
    }
}

TEST_CASE("a cache listing with nothing to list leaves the arrays as they were")
{
    std::uint32_t enumerations = 0;
    SUBCASE("no protected volume")
    {
        FreshSim().ScriptNames("FbwfGetVolumeList", L""s, 0);
    }
    SUBCASE("no cached file on either volume")
    {
        const SimControl& sim = FreshSim();
        sim.ScriptNames("FbwfGetVolumeList", L"C:\0D:\0"s);
        // As the subcase name says, no cached file is found on either volume. Two enumerations are
        // started, and both must be closed.
        sim.ScriptResult("FbwfFindFirst", 2);
        enumerations = 2;
    }
    CacheListing listing;
    listing.volumes.Fill({"kept"});
    // An empty listing succeeds and leaves the caller's arrays as they were.
    CHECK(listing.Run() == 0);
    CHECK(listing.count == 0);
    CHECK(listing.volumes.Texts() == Texts{"kept"});
    CHECK(listing.fileNames.Count() == 0);
    CHECK(Sim().CallCount("FbwfFindFirst") == enumerations);
    CHECK(Sim().CallCount("FbwfFindClose") == enumerations);
}

TEST_CASE("a find failing on the third record discards the listing and still closes the enumeration")
{
    const SimControl& sim = FreshSim();
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
    for (const wchar_t* name : {L"\\1", L"\\2", L"\\3"})
        sim.ScriptRecord(L"C:", 1, 0, name);
    // The FindNext calls run as record 2's size query (1), record 2's fetch (2), then record 3's
    // size query (3), which is made to fail.
    sim.ScriptResultOnCall("FbwfFindNext", 3, 1); // the third record's size query
    CacheListing listing;
    listing.volumes.Fill({"kept"});
    CHECK(listing.Run() == kFindEntryFailure);
    CHECK(listing.error.Text() == "Cannot find entry from cache.");
    CHECK(listing.count == 0);
    // Two records were already read, yet the caller's arrays keep their old content.
    CHECK(listing.volumes.Texts() == Texts{"kept"});
    CHECK(sim.CallCount("FbwfFindClose") == 1);
}

TEST_CASE("a result array whose stored count is negative is refused, and nothing is written outside it")
{
    constexpr std::int32_t kInvalidArgument = -1967362033;
    struct ResultArrays {
        HostStringArray volumes, names;
        HostNumberArray sizes, handles;
        // The stored count of result array i, in parameter order.
        std::int32_t& Count(std::int32_t i)
        {
            switch (i) {
            // Each case reaches through the handle to the count stored in the array itself.
            case 0: return (*volumes.Get())->count;
            case 1: return (*names.Get())->count;
            case 2: return (*sizes.Get())->count;
            default: return (*handles.Get())->count;
            }
        }
    };
    // Each query with results to store, and how many result arrays it takes.
    struct Query {
        const char* name;
        std::int32_t arrays;
        std::int32_t (*run)(ResultArrays& a, KxHostString error);
    };
    const Query queries[] = {
        {"getProtectedVolumes", 1,
         [](ResultArrays& a, KxHostString e) {
             const std::uint8_t session = 1;
             return Api().getProtectedVolumes(&session, a.volumes.Get(), e);
         }},
        {"getExclusionsOfVolume", 1,
         [](ResultArrays& a, KxHostString e) {
             const std::uint8_t session = 1;
             HostString volume("C:");
             return Api().getExclusionsOfVolume(&session, volume.Get(), a.volumes.Get(), e);
         }},
        {"getEntriesInCache", 4,
         [](ResultArrays& a, KxHostString e) {
             std::int32_t count = 0;
             return Api().getEntriesInCache(&count, a.volumes.Get(), a.names.Get(), a.sizes.Get(), a.handles.Get(), e);
         }},
    };
    for (const Query& query : queries) {
        for (std::int32_t damagedArray = 0; damagedArray < query.arrays; ++damagedArray) {
            // Read as a signed 32-bit count, 0xCDCDCDCD is negative too.
            for (const std::int32_t damaged : {-1, -2, std::int32_t(0xCDCDCDCDu)}) {
                INFO(std::string(query.name) << ", array " << damagedArray << ", count " << damaged);
                const SimControl& sim = FreshSim();
                sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
                sim.ScriptNames("FbwfGetExclusionList", L"\\temp\0"s);
                sim.ScriptRecord(L"C:", 1, 0, L"\\a.txt");
                const std::int32_t live = LiveHostHandles();
                {
                    ResultArrays arrays;
                    HostString error(kSentinel);
                    arrays.Count(damagedArray) = damaged;
                    // Every array is checked before any is filled, so a bad count in any position
                    // refuses the whole query.
                    CHECK(query.run(arrays, error.Get()) == kInvalidArgument);
                    CHECK(error.Text() == "Invalid argument(s): negative element count in a host array");
                    CHECK(arrays.Count(damagedArray) == damaged);
                    // Refused before any array is filled, the sound ones included.
                    for (std::int32_t other = 0; other < query.arrays; ++other)
                        if (other != damagedArray)
                            CHECK(arrays.Count(other) == 0);
                    // The runtime's guard bytes around each host block are still intact.
                    CHECK(DamagedHostBlocks() == 0);
                    // The count is set back to 0 before the arrays are destroyed, so their release
                    // sees a valid count.
                    arrays.Count(damagedArray) = 0;
                }
                // Every handle made inside the scope, the error text's included, has been
                // released.
                CHECK(LiveHostHandles() == live);
            }
        }
    }
}
