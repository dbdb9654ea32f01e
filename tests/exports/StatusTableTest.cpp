// What each export returns, and what its error handle holds, for every result
// its write-filter call can give: the description is written only for the
// failures the export expects; any other failure keeps the caller's text and
// is reported, naming the export's line, in the event log.
#include <doctest/doctest.h>

#include <map>
#include <string>

#include "diagnostics/EventLogView.h"
#include "exports/ExportsHarness.h"
#include "support/TestSupport.h"

using namespace exports;
using namespace std::string_literals;

namespace {

// What an export gives back: its status, and whether it replaced the caller's text in the error
// handle with a description.
struct Outcome {
    std::int32_t status;
    bool written;
};

// Success: status 0 and the caller's text left in place.
constexpr Outcome Ok{0, false};
// An expected failure: the status, plus its description written into the error handle.
constexpr Outcome W(std::int32_t status)
{
    return {status, true};
}
// A failure the export does not expect: the status comes back, the caller's text stays, and Check
// looks for one new event-log report.
constexpr Outcome R(std::int32_t status)
{
    return {status, false};
}

// The statuses the exports return; each except kUnknown and kInvalidArgument has a text in
// kDescriptions.
constexpr std::int32_t kNotEnabled = -311040;
constexpr std::int32_t kNotValidVolume = -311041;
constexpr std::int32_t kFileNotFound = -311042;
constexpr std::int32_t kUncommitable = -311043;
constexpr std::int32_t kWriteProtected = -311044;
constexpr std::int32_t kUnrestoreable = -311045;
constexpr std::int32_t kReadOnly = -311046;
constexpr std::int32_t kNotInCache = -311047;
constexpr std::int32_t kExclusionNotFound = -311048;
constexpr std::int32_t kNotEnoughMemory = -311049;
constexpr std::int32_t kFindEntryFailure = -311050;
// Has no table entry; Description builds its text from the raw result.
constexpr std::int32_t kUnknown = -311051;
constexpr std::int32_t kInvalidArgument = -1967362033;

// Keyed by status. at() throws for a missing key, so Description handles kInvalidArgument and
// kUnknown before it looks anything up.
const std::map<std::int32_t, std::string> kDescriptions = {
    {kNotEnabled, "FBWF is currently disabled, not enabled for next session or given volume is not protected by FBWF."},
    {kNotValidVolume, "The given volume is not valid or not protected by FBWF."},
    {kFileNotFound, "The given file is not valid, or not cached by FBWF."},
    {kUncommitable,
     "Cannot commit given file, it may be in an exclusion path, renamed or not a file exist on physical media."},
    {kWriteProtected, "The given file is write-proctected (e.g. on CD-ROM)."},
    {kUnrestoreable,
     "Cannot restore given file, it may be in an exclusion path, renamed or not a file exist on physical media."},
    {kReadOnly, "Want to restore a read-only file."},
    {kNotInCache, "File to restore does not in FBWF cache."},
    {kExclusionNotFound, "Path want to remove does not in the exclusion list for next session."},
    {kNotEnoughMemory, "Not enough memory to list all the cache entries."},
    {kFindEntryFailure, "Cannot find entry from cache."},
};

// The results in the order of Row::outcomes; every other value is unknown.
constexpr std::uint32_t kMappedResults[] = {0, 1, 2, 5, 8, 15, 19, 87, 6009};
// Results outside kMappedResults, including the largest 32-bit value. Every row expects
// W(kUnknown) for each of them.
constexpr std::uint32_t kUnknownResults[] = {234, 1359, 4294967295u};

using Call = std::int32_t (*)(KxHostString error);
using Prepare = void (*)(const SimControl& sim);

// One export and the write-filter function it calls. The test case runs each row against every
// mapped and unknown result.
struct Row {
    const char* call;     // the export, and how it is called
    const char* function; // the write-filter function whose result is scripted
    int line;             // what a report of the export names
    // Calls the export with the given error handle and returns its status.
    Call invoke;
    const char* invalidDetail; // what follows "Invalid argument(s): " for 87
    // outcomes[i] is the expected outcome for kMappedResults[i].
    Outcome outcomes[9];
    // Optional extra scripting run before the result is scripted; nullptr when the row needs none.
    Prepare prepare;
};

// Namespace-scope objects, so non-capturing lambdas can pass their addresses as flag arguments.
const std::uint8_t kOne = 1;
const std::uint8_t kZero = 0;

std::int32_t ListCache(KxHostString error)
{
    // Only the status is checked; the arrays are locals and are released when the call returns.
    std::int32_t count = -1;
    HostStringArray volumes, names;
    HostNumberArray sizes, handles;
    return Api().getEntriesInCache(&count, volumes.Get(), names.Get(), sizes.Get(), handles.Get(), error);
}

void OneProtectedVolume(const SimControl& sim)
{
    // The s suffix keeps the embedded null, so the scripted list is "C:" followed by a terminator.
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0"s);
}

void OneCachedFile(const SimControl& sim)
{
    OneProtectedVolume(sim);
    // Adds one cache record on top of the protected volume, so a listing gets past the first find
    // and reaches the next-entry call.
    sim.ScriptRecord(L"C:", 1, 0, L"\\first.txt");
}

// Details that follow "Invalid argument(s): " in Description.
const char* const kEmptyVolume = "empty volume name";
const char* const kEmptyVolumeOrPath = "empty volume name or file path";
const char* const kInvalidOperation = "invalid FBWF operation argument";

// Results:             0    1                   2                   5                8                      15                   19                      87                       6009
// clang-format off
const Row kRows[] = {
    {"enable", "FbwfEnableFilter", 301, [](KxHostString e) { return Api().enable(e); }, kInvalidOperation,
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"disable", "FbwfDisableFilter", 316, [](KxHostString e) { return Api().disable(e); }, kInvalidOperation,
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"setCacheSizeLimit", "FbwfSetCacheThreshold", 467, [](KxHostString e) { return Api().setCacheSizeLimit(64, e); }, "size limit value is out of range",
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"setCacheCompress(1)", "FbwfEnableCompression", 487, [](KxHostString e) { return Api().setCacheCompress(&kOne, e); }, kInvalidOperation,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"setCacheCompress(0)", "FbwfDisableCompression", 487, [](KxHostString e) { return Api().setCacheCompress(&kZero, e); }, kInvalidOperation,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"setCachePreallocate(1)", "FbwfEnableCachePreAllocation", 507, [](KxHostString e) { return Api().setCachePreallocate(&kOne, e); }, kInvalidOperation,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"setCachePreallocate(0)", "FbwfDisableCachePreAllocation", 507, [](KxHostString e) { return Api().setCachePreallocate(&kZero, e); }, kInvalidOperation,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), R(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"addVolume", "FbwfProtectVolume", 336, [](KxHostString e) { HostString v("C:"); return Api().addVolume(v.Get(), e); }, kEmptyVolume,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"removeVolume", "FbwfUnprotectVolume", 357, [](KxHostString e) { HostString v("C:"); return Api().removeVolume(v.Get(), &kOne, e); }, kEmptyVolume,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"commitFile", "FbwfCommitFile", 380, [](KxHostString e) { HostString v("C:"), p("\\a.txt"); return Api().commitFile(v.Get(), p.Get(), e); }, kEmptyVolumeOrPath,
     {Ok, W(kUncommitable), W(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"restoreFile", "FbwfRestoreFile", 404, [](KxHostString e) { HostString v("C:"), p("\\a.txt"); return Api().restoreFile(v.Get(), p.Get(), e); }, kEmptyVolumeOrPath,
     {Ok, W(kUnrestoreable), W(kFileNotFound), W(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), W(kReadOnly)}, nullptr},
    {"addExclusivePath", "FbwfAddExclusion", 426, [](KxHostString e) { HostString v("C:"), p("\\temp"); return Api().addExclusivePath(v.Get(), p.Get(), e); }, kEmptyVolumeOrPath,
     {Ok, W(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"removeExclusivePath", "FbwfRemoveExclusion", 449, [](KxHostString e) { HostString v("C:"), p("\\temp"); return Api().removeExclusivePath(v.Get(), p.Get(), e); }, kEmptyVolumeOrPath,
     {Ok, W(kNotEnabled), W(kExclusionNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"getGlobalInfomation", "FbwfIsFilterEnabled", 555, [](KxHostString e) { std::uint8_t a, c, d; std::uint64_t b; return Api().getGlobalInfomation(&kOne, &a, &b, &c, &d, e); }, kInvalidOperation,
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"getProtectedVolumes", "FbwfGetVolumeList", 577, [](KxHostString e) { HostStringArray a; return Api().getProtectedVolumes(&kOne, a.Get(), e); }, "null buffer to store volume list",
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"getExclusionsOfVolume", "FbwfGetExclusionList", 600, [](KxHostString e) { HostString v("C:"); HostStringArray a; return Api().getExclusionsOfVolume(&kOne, v.Get(), a.Get(), e); }, kInvalidOperation,
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"getCacheUsage", "FbwfGetMemoryUsage", 622, [](KxHostString e) { std::uint64_t a, b; return Api().getCacheUsage(&a, &b, e); }, kInvalidOperation,
     {Ok, R(kNotEnabled), R(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), R(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    {"getEntriesInCache, volume list", "FbwfGetVolumeList", 672, ListCache, "null buffer to store volume list",
     {Ok, W(kNotEnabled), W(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, nullptr},
    // A find answering 0 to the size query leaves a record too short to read.
    // 2 from the first find means an empty cache.
    {"getEntriesInCache, first entry", "FbwfFindFirst", 672, ListCache, "null buffer to store cache item",
     {W(kFindEntryFailure), W(kNotEnabled), Ok, R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, OneProtectedVolume},
    {"getEntriesInCache, next entry", "FbwfFindNext", 672, ListCache, "null buffer to store cache item",
     {W(kFindEntryFailure), W(kFindEntryFailure), W(kFileNotFound), R(kNotInCache), R(kNotEnoughMemory), W(kNotValidVolume), R(kWriteProtected), W(kInvalidArgument), R(kReadOnly)}, OneCachedFile},
};
// clang-format on

std::string Description(std::int32_t status, const Row& row, std::uint32_t result)
{
    // For example, setCacheSizeLimit with result 87 gives "Invalid argument(s): size limit value
    // is out of range", and any row with result 234 gives "FBWF returned an unknown error.(234)".
    if (status == kInvalidArgument)
        return "Invalid argument(s): "s + row.invalidDetail;
    if (status == kUnknown)
        return "FBWF returned an unknown error.(" + std::to_string(result) + ")";
    return kDescriptions.at(status);
}

// The library's event log. It stays open until the library is unloaded, so
// its folder lasts as long as this process, and goes after the library.
class ReportLog {
public:
    // folder is declared before file, and members are initialised in declaration order, so
    // folder.Path() is ready when file is built.
    ReportLog() : file(folder.Path() + L"\\ORKA\\Error Logs\\export_tests.html") {}
    // The destructor body runs before the members are destroyed, so the library and its open log
    // are released before the scratch folder is removed.
    ~ReportLog() { FreeLibrary(GetModuleHandleW(L"kxfbwfapi.dll")); }
    // Copying is disabled, so only one object frees the library.
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    const std::wstring& Folder() const { return folder.Path(); }

    long Count() const
    {
        const std::string bytes = testsupport::ReadFileBytes(file);
        // A missing or empty log counts as zero reports; otherwise logview reads the count from
        // the start of the file.
        return bytes.empty() ? 0 : logview::Counter(bytes, 0);
    }

    // Source file and line of the newest report.
    std::string Newest() const
    {
        const std::string bytes = testsupport::ReadFileBytes(file);
        // logview::Counter at offset 18 selects the newest row, and kRow bytes are taken from that
        // row's offset.
        const std::string row =
            bytes.substr(logview::RowOffset(static_cast<std::size_t>(logview::Counter(bytes, 18))), logview::kRow);
        // The source file and the line are read from fixed offsets in the row, trimmed, and joined
        // with a colon.
        return logview::Trimmed(row.substr(127, 255)) + ":" + logview::Trimmed(row.substr(404, 6));
    }

private:
    testsupport::ScratchDirectory folder;
    std::wstring file;
};

const ReportLog& Reports()
{
    // Built on the first call and destroyed at process exit, so the folder outlasts every check
    // and the library stays loaded until then.
    static const ReportLog log;
    return log;
}

void Check(const Row& row, std::uint32_t result, Outcome expected)
{
    INFO(std::string(row.call));
    CAPTURE(result);
    // Each check starts from a fresh simulator. The row's preparation runs before the scripted
    // result, so earlier calls behave normally and only the named function fails.
    const SimControl& sim = FreshSim();
    if (row.prepare)
        row.prepare(sim);
    sim.ScriptResult(row.function, result);
    HostString error(kSentinel);
    // The count is taken before the call, so only a report made by this export is counted.
    const long reports = Reports().Count();
    CHECK(row.invoke(error.Get()) == expected.status);
    // Confirms the scripted function was reached; otherwise the status would not depend on the
    // result.
    CHECK(sim.CallCount(row.function) > 0);
    CHECK(error.Text() == (expected.written ? Description(expected.status, row, result) : std::string(kSentinel)));
    const bool reported = expected.status != 0 && !expected.written;
    CHECK(Reports().Count() == reports + (reported ? 1 : 0));
    if (reported)
        CHECK(Reports().Newest() == "kx\\strata\\fbwf\\exportablesFbwfApi:" + std::to_string(row.line));
}

} // namespace

TEST_CASE("each export's status and error text for every result of its write-filter call")
{
    // Both values are scoped: one points the library's log at the scratch folder, the other sets
    // ShowReleaseAsserts to 2, and both are restored when the test ends.
    testsupport::ScopedRegistryValue logFolder(L"Common\\Installer", L"KXPUBAPPDATADIR", Reports().Folder().c_str());
    testsupport::ScopedRegistryValue logReports(L"Common\\ORKA Shared", L"ShowReleaseAsserts", 2);
    // Nine mapped and three unknown results per row, so twelve checks per row, each on its own
    // fresh simulator.
    for (const Row& row : kRows) {
        for (std::size_t i = 0; i < std::size(kMappedResults); ++i)
            Check(row, kMappedResults[i], row.outcomes[i]);
        for (std::uint32_t result : kUnknownResults)
            Check(row, result, W(kUnknown));
    }
}
