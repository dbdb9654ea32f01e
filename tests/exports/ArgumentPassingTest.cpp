// How the host's arguments reach the write filter: texts converted from the
// ANSI code page to UTF-16, the host's booleans, the size limit's low half,
// the session selector; and what a missing pointer or handle does.
#include <doctest/doctest.h>

#include <string>

#include "exports/BindingWatch.h"
#include "exports/ExportsHarness.h"
#include "support/ChildCase.h"
#include "support/TestSupport.h"

using namespace exports;
using testsupport::MarkChildCaseDone;
using testsupport::RunChildCase;
using namespace std::string_literals;

namespace {

// The status every refused argument returns, compared here as a plain number.
constexpr std::int32_t kInvalidArgument = -1967362033;

// Pairs an export's name with the simulated write-filter function it calls and a member pointer to
// it in Exports. Each of these exports shares commitFile's signature of volume, path and error.
struct TextExport {
    const char* name;
    const char* function;
    decltype(&kx_fbwf_commitFile) Exports::*call;
};

const TextExport kTextExports[] = {
    {"commitFile", "FbwfCommitFile", &Exports::commitFile},
    {"restoreFile", "FbwfRestoreFile", &Exports::restoreFile},
    {"addExclusivePath", "FbwfAddExclusion", &Exports::addExclusivePath},
    {"removeExclusivePath", "FbwfRemoveExclusion", &Exports::removeExclusivePath},
};

// A handle as the host may pass it: with text, with a count of 0, or none.
struct Text {
    // Value passes the bytes, Empty a handle holding an empty string, and None a null handle.
    enum Kind { Value, Empty, None } kind;
    std::string bytes;
};

// volumeSeen and pathSeen are the UTF-16 texts the simulated function must receive.
struct TextCase {
    Text volume;
    Text path;
    std::wstring volumeSeen;
    std::wstring pathSeen;
};

// "\x80" and "\xE9" are the euro sign and e-acute in code page 1252, the ANSI
// code page of the test machine's English locale.
// clang-format off
const TextCase kTextCases[] = {
    {{Text::Value, "Datentr\xE4ger"}, {Text::Value, "\\Daten\\caf\xE9 \x80.txt"}, L"Datentr\u00E4ger",
     L"\\Daten\\caf\u00E9 \u20AC.txt"},
    {{Text::None, ""}, {Text::None, ""}, L"", L""},
    {{Text::Empty, ""}, {Text::Empty, ""}, L"", L""},
    {{Text::Value, "D:"}, {Text::None, ""}, L"D:", L""},
    {{Text::Value, "E:\0\0"s}, {Text::Value, "\\a.txt\0"s}, L"E:", L"\\a.txt"}, // trailing NULs dropped
};
// clang-format on

class Argument {
public:
    // The HostString is built even for None, but Get then returns null instead of its handle.
    explicit Argument(const Text& text) : string(text.bytes) { kind = text.kind; }
    KxHostString Get() const { return kind == Text::None ? nullptr : string.Get(); }

private:
    Text::Kind kind;
    HostString string;
};

} // namespace

TEST_CASE("volume and path arrive as UTF-16; a null handle or a count of 0 as an empty string")
{
    for (const TextExport& entry : kTextExports) {
        for (const TextCase& c : kTextCases) {
            INFO(std::string(entry.name));
            CAPTURE(c.volume.bytes);
            // Each case gets a fresh simulator and a scripted result of 0, so the export must
            // return 0 and Call reads this case's arguments.
            const SimControl& sim = FreshSim();
            sim.ScriptResult(entry.function, 0);
            const Argument volume(c.volume), path(c.path);
            // The error handle starts as kSentinel, so any text written into it is visible.
            HostString error(kSentinel);
            CHECK((Api().*entry.call)(volume.Get(), path.Get(), error.Get()) == 0);
            const FbwfSimCall call = sim.Call(entry.function);
            CHECK(std::wstring(call.text1) == c.volumeSeen);
            CHECK(std::wstring(call.text2) == c.pathSeen);
        }
    }
    // These exports take a volume only. The flag of 0 is passed as removeVolume's flag and as
    // getExclusionsOfVolume's selector.
    for (const TextCase& c : kTextCases) {
        CAPTURE(c.volume.bytes);
        const SimControl& sim = FreshSim();
        sim.ScriptResult("FbwfProtectVolume", 0);
        sim.ScriptResult("FbwfUnprotectVolume", 0);
        sim.ScriptResult("FbwfGetExclusionList", 0);
        const Argument volume(c.volume);
        HostString error(kSentinel);
        const std::uint8_t flag = 0;
        HostStringArray exclusions;
        CHECK(Api().addVolume(volume.Get(), error.Get()) == 0);
        CHECK(Api().removeVolume(volume.Get(), &flag, error.Get()) == 0);
        CHECK(Api().getExclusionsOfVolume(&flag, volume.Get(), exclusions.Get(), error.Get()) == 0);
        CHECK(std::wstring(sim.Call("FbwfProtectVolume").text1) == c.volumeSeen);
        CHECK(std::wstring(sim.Call("FbwfUnprotectVolume").text1) == c.volumeSeen);
        CHECK(std::wstring(sim.Call("FbwfGetExclusionList").text1) == c.volumeSeen);
    }
}

TEST_CASE("a text with a NUL before other characters, or a negative count, is refused before the write filter is asked")
{
    struct Damage {
        std::string bytes;
        std::int32_t count; // as stored in the handle
        const char* description;
    };
    const char* const kNul = "Invalid argument(s): embedded NUL in a host string";
    const char* const kNegative = "Invalid argument(s): negative byte count in a host string";
    // The stored count replaces the text's real length. A NUL followed by other characters is
    // refused, while trailing NULs pass, as the cases above show. 0xCDCDCDCD read as int32 is
    // negative.
    const Damage damages[] = {
        {"C:\0Q:"s, 5, kNul},
        {"\0C:"s, 3, kNul},
        {"C:\0\0Q:\0"s, 7, kNul},
        {"C:", -2, kNegative},
        {"C:", std::int32_t(0xCDCDCDCDu), kNegative},
    };
    // Every export that reads a text, with the write-filter function it must
    // not reach; those with a volume only ignore the path.
    struct Reader {
        const char* name;
        const char* function;
        bool readsPath;
        std::int32_t (*invoke)(KxHostString volume, KxHostString path, KxHostString error);
    };
    // Static, so the captureless lambdas below can take its address.
    static const std::uint8_t flag = 1;
    // clang-format off
    const Reader readers[] = {
        {"addVolume", "FbwfProtectVolume", false, [](KxHostString v, KxHostString, KxHostString e) { return Api().addVolume(v, e); }},
        {"removeVolume", "FbwfUnprotectVolume", false, [](KxHostString v, KxHostString, KxHostString e) { return Api().removeVolume(v, &flag, e); }},
        {"getExclusionsOfVolume", "FbwfGetExclusionList", false, [](KxHostString v, KxHostString, KxHostString e) { HostStringArray a; return Api().getExclusionsOfVolume(&flag, v, a.Get(), e); }},
        {"commitFile", "FbwfCommitFile", true, [](KxHostString v, KxHostString p, KxHostString e) { return Api().commitFile(v, p, e); }},
        {"restoreFile", "FbwfRestoreFile", true, [](KxHostString v, KxHostString p, KxHostString e) { return Api().restoreFile(v, p, e); }},
        {"addExclusivePath", "FbwfAddExclusion", true, [](KxHostString v, KxHostString p, KxHostString e) { return Api().addExclusivePath(v, p, e); }},
        {"removeExclusivePath", "FbwfRemoveExclusion", true, [](KxHostString v, KxHostString p, KxHostString e) { return Api().removeExclusivePath(v, p, e); }},
    };
    // clang-format on
    for (const Reader& reader : readers) {
        for (const Damage& damage : damages) {
            for (bool inPath : {false, true}) {
                // Volume-only exports never read the path, so damaging it would test nothing.
                if (inPath && !reader.readsPath)
                    continue;
                const std::string where = std::string(reader.name) + (inPath ? ", path " : ", volume ");
                INFO(where << damage.count);
                const SimControl& sim = FreshSim();
                // The undamaged argument holds a valid value, so the refusal can only come from
                // the damaged one.
                HostString damaged(damage.bytes), good(inPath ? "C:" : "\\a.txt"), error(kSentinel);
                (*damaged.Get())->count = damage.count;
                const KxHostString volume = inPath ? good.Get() : damaged.Get();
                const KxHostString path = inPath ? damaged.Get() : good.Get();
                CHECK(reader.invoke(volume, path, error.Get()) == kInvalidArgument);
                CHECK(error.Text() == damage.description);
                // The refusal happens before the write filter is called, so the simulated function
                // is never reached.
                CHECK(sim.CallCount(reader.function) == 0);
            }
        }
    }
}

// doctest::skip keeps this case out of an ordinary run. It runs only when started by name through
// RunChildCase below, and MarkChildCaseDone reports that it finished.
TEST_CASE("child: empty texts as pointers" * doctest::skip())
{
    WatchTheBinding();
    for (const Text::Kind kind : {Text::None, Text::Empty}) {
        CAPTURE(int(kind));
        const SimControl& sim = FreshSim();
        sim.ScriptResult("FbwfCommitFile", 0);
        const Argument volume({kind, ""}), path({kind, ""});
        HostString error(kSentinel);
        CHECK(Api().commitFile(volume.Get(), path.Get(), error.Get()) == 0);
        REQUIRE(sim.CallCount("FbwfCommitFile") == 1);
        // The write filter must receive non-null pointers even when the handle was null or empty.
        CHECK_FALSE(LastCommitTexts().volumeNull);
        CHECK_FALSE(LastCommitTexts().pathNull);
    }
    MarkChildCaseDone();
}

TEST_CASE("a null or empty text handle reaches the write filter as a pointer to an empty string")
{
    CHECK(RunChildCase(testsupport::ProgramDirectory(), "child: empty texts as pointers"));
}

TEST_CASE("a host boolean is true only for the byte 1")
{
    struct Case {
        std::uint8_t byte;
        std::uint32_t passed;
    };
    // Only byte 1 is true. 2 and 255 count as false just like 0.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{2, 0}, Case{255, 0}}) {
        CAPTURE(int(c.byte));
        const SimControl& sim = FreshSim();
        for (const char* function : {"FbwfUnprotectVolume", "FbwfEnableCompression", "FbwfDisableCompression",
                                     "FbwfEnableCachePreAllocation", "FbwfDisableCachePreAllocation"})
            sim.ScriptResult(function, 0);
        HostString volume("C:"), error(kSentinel);
        CHECK(Api().removeVolume(volume.Get(), &c.byte, error.Get()) == 0);
        CHECK(sim.Call("FbwfUnprotectVolume").number == c.passed);

        CHECK(Api().setCacheCompress(&c.byte, error.Get()) == 0);
        CHECK(sim.CallCount("FbwfEnableCompression") == c.passed);
        // Exactly one of the enable/disable pair is called: for a true byte, enable once and
        // disable zero times.
        CHECK(sim.CallCount("FbwfDisableCompression") == 1 - c.passed);

        CHECK(Api().setCachePreallocate(&c.byte, error.Get()) == 0);
        CHECK(sim.CallCount("FbwfEnableCachePreAllocation") == c.passed);
        CHECK(sim.CallCount("FbwfDisableCachePreAllocation") == 1 - c.passed);
    }
}

TEST_CASE("the session selector picks the current session only for the byte 1; the cache listing always does")
{
    struct Case {
        std::uint8_t byte;
        std::uint32_t currentSession;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{2, 0}, Case{255, 0}}) {
        CAPTURE(int(c.byte));
        const SimControl& sim = FreshSim();
        sim.ScriptResult("FbwfGetVolumeList", 0);
        sim.ScriptResult("FbwfGetExclusionList", 0);
        HostStringArray names;
        HostString volume("C:"), error(kSentinel);
        CHECK(Api().getProtectedVolumes(&c.byte, names.Get(), error.Get()) == 0);
        CHECK(Api().getExclusionsOfVolume(&c.byte, volume.Get(), names.Get(), error.Get()) == 0);
        CHECK(sim.Call("FbwfGetVolumeList").number == c.currentSession);
        CHECK(sim.Call("FbwfGetExclusionList").number == c.currentSession);
    }
    // The cache listing asks for the current session's volumes without any host selector.
    const SimControl& sim = FreshSim();
    sim.ScriptResult("FbwfGetVolumeList", 0);
    CacheListing listing;
    CHECK(listing.Run() == 0);
    CHECK(sim.Call("FbwfGetVolumeList").number == 1);
}

TEST_CASE("the size limit is the low 16 bits of its argument word")
{
    struct Case {
        std::uint32_t word;
        std::uint32_t passed;
    };
    // The high half is dropped: 0x00010040 passes 64, and 0xFFFFFFFF passes 65535.
    for (const Case c : {Case{0, 0}, Case{0x00010040u, 64}, Case{0xFFFFu, 65535}, Case{0xFFFFFFFFu, 65535}}) {
        CAPTURE(c.word);
        const SimControl& sim = FreshSim();
        sim.ScriptResult("FbwfSetCacheThreshold", 0);
        HostString error(kSentinel);
        CHECK(Api().setCacheSizeLimitWord(c.word, error.Get()) == 0);
        CHECK(sim.Call("FbwfSetCacheThreshold").number == c.passed);
    }
}

TEST_CASE("a missing flag, selector or output pointer is an invalid argument, found before the write filter is asked")
{
    struct Case {
        const char* call;
        std::int32_t (*invoke)(KxHostString error);
        bool written; // the export expects invalid arguments
        const char* unasked;
    };
    // Static storage, so the captureless lambdas can point at these values.
    static std::uint8_t byte = 1;
    static std::uint64_t number = 0;
    // clang-format off
    const Case cases[] = {
        {"removeVolume, no flag", [](KxHostString e) { HostString v("C:"); return Api().removeVolume(v.Get(), nullptr, e); }, true, "FbwfUnprotectVolume"},
        {"setCacheCompress, no flag", [](KxHostString e) { return Api().setCacheCompress(nullptr, e); }, false, "FbwfDisableCompression"},
        {"setCachePreallocate, no flag", [](KxHostString e) { return Api().setCachePreallocate(nullptr, e); }, false, "FbwfDisableCachePreAllocation"},
        {"getGlobalInfomation, no selector", [](KxHostString e) { return Api().getGlobalInfomation(nullptr, &byte, &number, &byte, &byte, e); }, true, "FbwfIsFilterEnabled"},
        {"getGlobalInfomation, no last output", [](KxHostString e) { return Api().getGlobalInfomation(&byte, &byte, &number, &byte, nullptr, e); }, true, "FbwfIsFilterEnabled"},
        {"getProtectedVolumes, no selector", [](KxHostString e) { HostStringArray a; return Api().getProtectedVolumes(nullptr, a.Get(), e); }, true, "FbwfGetVolumeList"},
        {"getExclusionsOfVolume, no selector", [](KxHostString e) { HostString v("C:"); HostStringArray a; return Api().getExclusionsOfVolume(nullptr, v.Get(), a.Get(), e); }, true, "FbwfGetExclusionList"},
        {"getCacheUsage, no first output", [](KxHostString e) { return Api().getCacheUsage(nullptr, &number, e); }, true, "FbwfGetMemoryUsage"},
        {"getCacheUsage, no second output", [](KxHostString e) { return Api().getCacheUsage(&number, nullptr, e); }, true, "FbwfGetMemoryUsage"},
        {"getEntriesInCache, no count", [](KxHostString e) { HostStringArray a, b; HostNumberArray c, d; return Api().getEntriesInCache(nullptr, a.Get(), b.Get(), c.Get(), d.Get(), e); }, true, "FbwfGetVolumeList"},
    };
    // clang-format on
    for (const Case& c : cases) {
        INFO(std::string(c.call));
        const SimControl& sim = FreshSim();
        HostString error(kSentinel);
        CHECK(c.invoke(error.Get()) == kInvalidArgument);
        CHECK(sim.CallCount(c.unasked) == 0);
        // Some exports write an "Invalid argument(s): " description with details. setCacheCompress
        // and setCachePreallocate return the status but leave the error text untouched.
        if (c.written) {
            CHECK(error.Text().rfind("Invalid argument(s): ", 0) == 0);
            CHECK(error.Text().size() > std::string("Invalid argument(s): ").size());
        } else {
            CHECK(error.Text() == kSentinel);
        }
    }
}

TEST_CASE("a null result array is refused only when there are results to store in it")
{
    const std::uint8_t current = 1;
    SUBCASE("volume and exclusion lists")
    {
        for (bool listed : {true, false}) {
            CAPTURE(listed);
            const SimControl& sim = FreshSim();
            // 6 and 12 are the byte sizes of the two NUL-terminated UTF-16 lists (3 and 6 code
            // units). A size of 0 means there are no names to store.
            sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s, listed ? 6 : 0);
            sim.ScriptNames("FbwfGetExclusionList", L"\\temp\0"s, listed ? 12 : 0);
            HostString volume("C:"), error(kSentinel);
            const std::int32_t expected = listed ? kInvalidArgument : 0;
            CHECK(Api().getProtectedVolumes(&current, nullptr, error.Get()) == expected);
            CHECK(Api().getExclusionsOfVolume(&current, volume.Get(), nullptr, error.Get()) == expected);
            CHECK((error.Text() == kSentinel) == !listed);
        }
    }
    SUBCASE("cache listing")
    {
        for (bool cached : {true, false}) {
            CAPTURE(cached);
            const SimControl& sim = FreshSim();
            sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
            // One cached record for C:, or else FbwfFindFirst fails with status 2 and no entries.
            if (cached)
                sim.ScriptRecord(L"C:", 1, 0, L"\\a.txt");
            else
                sim.ScriptResult("FbwfFindFirst", 2);
            std::int32_t count = -1;
            HostStringArray names;
            HostNumberArray sizes, handles;
            HostString error(kSentinel);
            CHECK(Api().getEntriesInCache(&count, nullptr, names.Get(), sizes.Get(), handles.Get(), error.Get()) ==
                  (cached ? kInvalidArgument : 0));
            // The count is set to 0 and no names are stored, whether the call is refused or not.
            CHECK(count == 0);
            CHECK(names.Count() == 0);
            CHECK((error.Text() == kSentinel) == !cached);
        }
    }
}

TEST_CASE("a null error handle receives nothing, and leaves no host handle behind")
{
    const SimControl& sim = FreshSim();
    sim.ScriptResult("FbwfProtectVolume", 15);
    HostString volume("C:");
    // The number of live host handles is taken before the call, to show that the failing call
    // allocates none.
    const std::int32_t live = LiveHostHandles();
    REQUIRE(live >= 0);
    // Result 15 from the write filter fails the export, and with a null error handle the status is
    // still returned.
    CHECK(Api().addVolume(volume.Get(), nullptr) == -311041);
    CHECK(LiveHostHandles() == live);
}

TEST_CASE("a description the runtime cannot store still leaves the failure's own status")
{
    const SimControl& sim = FreshSim();
    sim.ScriptResult("FbwfProtectVolume", 15);
    HostString volume("C:"), error(kSentinel);
    // FailHostResize makes a host resize fail while the description is stored. ResetHost runs
    // before the checks so that the failure injection does not affect the rest of the test.
    FailHostResize(2);
    const std::int32_t status = Api().addVolume(volume.Get(), error.Get());
    ResetHost();
    CHECK(status == -311041);
    CHECK(error.Text() == kSentinel);
}
