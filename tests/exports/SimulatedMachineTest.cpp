// The exports driving the simulated write filter with no scripts: a machine
// set up, restarted, written to, listed, committed and restored, and the
// mistakes a user can make on the way.
#include <windows.h>

#include <doctest/doctest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/Megabyte.h"
#include "exports/ExportsHarness.h"

using namespace exports;

namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<std::uint64_t>;

// Session selectors passed by address to the queries: kCurrent asks about the running session,
// kNext about the one after the next Sim().Restart(). The first test shows a setting appearing
// under kNext at once and under kCurrent only after a restart.
constexpr std::uint8_t kCurrent = 1;
constexpr std::uint8_t kNext = 0;
using kx::common::kMegabyte;

// Volumes given by drive letter, named as the simulated machine answers: by
// the device name Windows maps the letter to, unless FBWFSIM_VOLUME_NAMES
// asks for letters.
Texts Answered(std::initializer_list<const char*> letters)
{
    // GetEnvironmentVariableA returns 0 when the variable is unset, and returns a size of at least
    // sizeof form when the value does not fit. Only a length between those limits means form holds
    // the whole value; lstrcmpiA then compares it without regard to case.
    char form[16] = "";
    const DWORD length = GetEnvironmentVariableA("FBWFSIM_VOLUME_NAMES", form, sizeof form);
    const bool asLetters = length > 0 && length < sizeof form && lstrcmpiA(form, "letter") == 0;
    Texts names;
    for (const char* letter : letters) {
        char device[MAX_PATH] = "";
        // REQUIRE stops the test if a letter does not resolve, even when letters are asked for.
        // Names come back in the order given, and callers compare them with vector equality, so
        // Answered({"C:", "D:"}) must list the letters in the order the machine reports them.
        REQUIRE(QueryDosDeviceA(letter, device, MAX_PATH) > 0);
        names.push_back(asLetters ? letter : device);
    }
    return names;
}

// Runs one export with a fresh error handle and keeps what came back.
struct Outcome {
    // The export's return value and the text left in its error handle.
    std::int32_t status;
    std::string error;
};

template <class Call>
Outcome Run(Call call)
{
    // The handle starts out holding kSentinel, so an export that writes nothing leaves that text
    // unchanged and can be told apart from one that writes a description.
    HostString error(kSentinel);
    const std::int32_t status = call(error.Get());
    return {status, error.Text()};
}

// Success means both status 0 and an error handle the export did not touch.
Outcome Succeeded()
{
    return {0, kSentinel};
}

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.status == b.status && a.error == b.error;
}

// Lets doctest print both sides when a CHECK that compares outcomes fails.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << outcome.status << " \"" << outcome.error << '"';
}

Outcome AddVolume(const std::string& volume)
{
    // The HostString is built inside the lambda, so it stays alive for the whole export call that
    // Run makes.
    return Run([&](KxHostString e) {
        HostString v(volume);
        return Api().addVolume(v.Get(), e);
    });
}

Outcome RemoveVolume(const std::string& volume, std::uint8_t removeExclusions)
{
    return Run([&](KxHostString e) {
        HostString v(volume);
        // The export takes the flag by address; the lambda captures the parameter by reference,
        // and Run calls it before RemoveVolume returns.
        return Api().removeVolume(v.Get(), &removeExclusions, e);
    });
}

// Export is a member-function pointer on Exports taking a volume, a path and the error handle. The
// tests use it for addExclusivePath, removeExclusivePath, commitFile and restoreFile.
template <class Export>
Outcome WithPath(Export exportFunction, const std::string& volume, const std::string& path)
{
    return Run([&](KxHostString e) {
        HostString v(volume), p(path);
        return (Api().*exportFunction)(v.Get(), p.Get(), e);
    });
}

// The four values getGlobalInfomation reports for one session; threshold is compared in bytes,
// e.g. 64 * kMegabyte.
struct Settings {
    std::uint8_t filterEnabled, compression, preallocation;
    std::uint64_t threshold;
    bool operator==(const Settings& o) const
    {
        return filterEnabled == o.filterEnabled && compression == o.compression && preallocation == o.preallocation &&
               threshold == o.threshold;
    }
};

// The flags are cast to int so doctest prints them as numbers, not as characters.
std::ostream& operator<<(std::ostream& out, const Settings& s)
{
    return out << "filter " << int(s.filterEnabled) << ", compression " << int(s.compression) << ", preallocation "
               << int(s.preallocation) << ", threshold " << s.threshold;
}

Settings Global(std::uint8_t session)
{
    // Zero-initialised, so a failed query still returns defined values after CHECK records the
    // failure.
    Settings s{};
    HostString error(kSentinel);
    CHECK(Api().getGlobalInfomation(&session, &s.filterEnabled, &s.threshold, &s.compression, &s.preallocation,
                                    error.Get()) == 0);
    return s;
}

void Cache(const wchar_t* volume, const wchar_t* path, std::uint32_t size, std::uint32_t openHandles)
{
    // Puts a file with the given size and open-handle count into the simulated cache; REQUIRE
    // because later listings depend on it.
    REQUIRE(Sim().CacheFile(volume, path, size, openHandles) == 0);
}

// Filter on, C: and D: protected, \Temp excluded on C:, and restarted.
void ProtectedMachine()
{
    // The order matters: the filter is enabled before volumes are added, and C: is protected
    // before an exclusion is put on it. The restart turns these next-session settings into the
    // current ones.
    const SimControl& sim = FreshSim();
    REQUIRE(Run([](KxHostString e) { return Api().enable(e); }) == Succeeded());
    REQUIRE(AddVolume("C:") == Succeeded());
    REQUIRE(AddVolume("D:") == Succeeded());
    REQUIRE(WithPath(&Exports::addExclusivePath, "C:", "\\Temp") == Succeeded());
    REQUIRE(sim.Restart() == 0);
}

} // namespace

TEST_CASE("settings made through the exports wait for the next session")
{
    FreshSim();
    const std::uint8_t on = 1, off = 0;
    CHECK(Run([](KxHostString e) { return Api().enable(e); }) == Succeeded());
    CHECK(AddVolume("D:") == Succeeded());
    // The lower-case letter names the same volume: exclusions added through "c:" and "C:" both
    // show up under C:.
    CHECK(AddVolume("c:") == Succeeded());
    CHECK(WithPath(&Exports::addExclusivePath, "c:", "\\Temp") == Succeeded());
    CHECK(WithPath(&Exports::addExclusivePath, "C:", "\\Logs") == Succeeded());
    CHECK(Run([](KxHostString e) { return Api().setCacheSizeLimit(128, e); }) == Succeeded());
    CHECK(Run([&](KxHostString e) { return Api().setCacheCompress(&on, e); }) == Succeeded());
    CHECK(Run([&](KxHostString e) { return Api().setCachePreallocate(&off, e); }) == Succeeded());

    // Before a restart the running session keeps its defaults: filter off, threshold 64 MB. The
    // 128 limit shows only under kNext.
    CHECK(Global(kCurrent) == Settings{0, 0, 0, 64 * kMegabyte});
    CHECK(Global(kNext) == Settings{1, 1, 0, 128 * kMegabyte});
    CHECK(ProtectedVolumes(kCurrent) == Texts{});
    // C: is listed before D: even though it was added second, so the list does not follow the
    // order of the calls.
    CHECK(ProtectedVolumes(kNext) == Answered({"C:", "D:"}));
    // \Logs comes before \Temp even though it was added after it.
    CHECK(ExclusionsOf(kNext, "C:") == Texts{"\\Logs", "\\Temp"});

    REQUIRE(Sim().Restart() == 0);
    CHECK(Global(kCurrent) == Settings{1, 1, 0, 128 * kMegabyte});
    CHECK(ProtectedVolumes(kCurrent) == Answered({"C:", "D:"}));
    CHECK(ExclusionsOf(kCurrent, "C:") == Texts{"\\Logs", "\\Temp"});

    // Unprotecting with its exclusions, and switching off, again only next time.
    CHECK(RemoveVolume("C:", 1) == Succeeded());
    CHECK(Run([](KxHostString e) { return Api().disable(e); }) == Succeeded());
    CHECK(ProtectedVolumes(kNext) == Answered({"D:"}));
    // The removal and the disable have not touched the running session, which still protects both
    // volumes.
    CHECK(ProtectedVolumes(kCurrent) == Answered({"C:", "D:"}));
    REQUIRE(Sim().Restart() == 0);
    CHECK(Global(kCurrent).filterEnabled == 0);
    // With the filter off after the restart, no volume is protected, D: included.
    CHECK(ProtectedVolumes(kCurrent) == Texts{});
    // With the filter off, no volume can be protected; once it is on again,
    // C: comes back without its exclusions.
    CHECK(AddVolume("C:").status == KX_FBWF_NOT_ENABLED);
    CHECK(Run([](KxHostString e) { return Api().enable(e); }) == Succeeded());
    CHECK(AddVolume("C:") == Succeeded());
    // C: comes back with no exclusions, because the earlier RemoveVolume passed 1 and took \Temp
    // and \Logs away with the volume.
    CHECK(ExclusionsOf(kNext, "C:") == Texts{});
}

TEST_CASE("files written on protected volumes are listed, committed and restored")
{
    ProtectedMachine();
    Cache(L"D:", L"\\notes.txt", 10, 0);
    Cache(L"C:", L"\\Data\\report.doc", 5000, 1);
    Cache(L"C:", L"\\Temp\\scratch.tmp", 1, 0); // excluded: written through
    Cache(L"C:", L"\\config.ini", 300, 2);
    {
        CacheListing listing;
        // The excluded scratch file is missing, so the count is 3. Entries are ordered C: then D:,
        // and the sizes and handle counts follow the same order as the names.
        CHECK(listing.Run() == 0);
        CHECK(listing.count == 3);
        CHECK(listing.volumes.Texts() == Answered({"C:", "C:", "D:"}));
        CHECK(listing.fileNames.Texts() == Texts{"\\Data\\report.doc", "\\config.ini", "\\notes.txt"});
        CHECK(listing.cacheSizes.Values() == Numbers{5000, 300, 10});
        CHECK(listing.openHandles.Values() == Numbers{1, 2, 0});
    }
    std::uint64_t directory = 0, data = 0;
    HostString error(kSentinel);
    CHECK(Api().getCacheUsage(&directory, &data, error.Get()) == 0);
    CHECK(directory > 0);
    // 5310 is 5000 + 300 + 10, the sum of the three cached files. The excluded byte is not
    // counted.
    CHECK(data >= 5310);

    CHECK(WithPath(&Exports::commitFile, "C:", "\\config.ini") == Succeeded());
    // A lower-case letter and an upper-case path still match \notes.txt on D:.
    CHECK(WithPath(&Exports::restoreFile, "d:", "\\NOTES.TXT") == Succeeded());
    {
        CacheListing listing;
        CHECK(listing.Run() == 0);
        // Committing and restoring both take a file out of the listing, leaving only the report.
        CHECK(listing.fileNames.Texts() == Texts{"\\Data\\report.doc"});
    }
    CHECK(WithPath(&Exports::restoreFile, "C:", "\\Data\\report.doc") == Succeeded());
    CacheListing empty;
    CHECK(empty.Run() == 0);
    CHECK(empty.count == 0);
    CHECK(Api().getCacheUsage(&directory, &data, error.Get()) == 0);
    // With the last cached file restored, no data usage is left.
    CHECK(data == 0);
}

TEST_CASE("mistakes a user can make come back with their status and description")
{
    ProtectedMachine();
    // A cached file marked read-only, so restoring it must fail with the read-only status.
    Cache(L"C:", L"\\locked.dat", 1, 0);
    REQUIRE(Sim().SetReadOnly(L"C:", L"\\locked.dat", 1) == 0);
    const std::string invalid = "Invalid argument(s): ";
    // Each outcome is computed while the array is initialised, in array order, all on the same
    // machine; every case expects a failure.
    struct Case {
        const char* mistake;
        Outcome outcome;
        Outcome expected;
    };
    // clang-format off
    const Case cases[] = {
        {"protecting something that is no volume", AddVolume("Q"),
         {-311041, "The given volume is not valid or not protected by FBWF."}},
        {"protecting an empty volume name", AddVolume(""), {-1967362033, invalid + "empty volume name"}},
        {"unprotecting a volume that is not protected", RemoveVolume("E:", 0),
         {-311041, "The given volume is not valid or not protected by FBWF."}},
        {"excluding an empty path", WithPath(&Exports::addExclusivePath, "C:", ""),
         {-1967362033, invalid + "empty volume name or file path"}},
        {"excluding on an unprotected volume", WithPath(&Exports::addExclusivePath, "E:", "\\Temp"),
         {-311041, "The given volume is not valid or not protected by FBWF."}},
        {"removing an exclusion that was never added", WithPath(&Exports::removeExclusivePath, "C:", "\\Nope"),
         {-311048, "Path want to remove does not in the exclusion list for next session."}},
        // A file the computer's C: holds, which the simulator's volume has underneath.
        {"restoring a file that is not in the cache", WithPath(&Exports::restoreFile, "C:", "\\windows\\win.ini"),
         {-311047, "File to restore does not in FBWF cache."}},
        {"committing a file that is not in the cache", WithPath(&Exports::commitFile, "C:", "\\absent.txt"),
         {-311042, "The given file is not valid, or not cached by FBWF."}},
        {"restoring a read-only file", WithPath(&Exports::restoreFile, "C:", "\\locked.dat"),
         {-311046, "Want to restore a read-only file."}},
        {"a cache size limit below the least", Run([](KxHostString e) { return Api().setCacheSizeLimit(8, e); }),
         {-1967362033, invalid + "size limit value is out of range"}},
        {"listing the exclusions of an unprotected volume",
         Run([](KxHostString e) {
             // Asks about the running session, in which E: is not protected.
             const std::uint8_t current = 1;
             HostString v("E:");
             HostStringArray a;
             return Api().getExclusionsOfVolume(&current, v.Get(), a.Get(), e);
         }),
         {-311041, "The given volume is not valid or not protected by FBWF."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Labels any failing CHECK with the mistake it was testing.
        INFO(std::string(c.mistake));
        CHECK(c.outcome == c.expected);
    }

    // With the filter off for the next session, its cache cannot be tuned.
    CHECK(Run([](KxHostString e) { return Api().disable(e); }) == Succeeded());
    const std::uint8_t on = 1;
    const Outcome notEnabled{-311040, "FBWF is currently disabled, not enabled for next session or given volume is "
                                      "not protected by FBWF."};
    // Once disable has been called, tuning the cache fails even with a valid value such as 128.
    CHECK(Run([&](KxHostString e) { return Api().setCacheCompress(&on, e); }) == notEnabled);
    CHECK(Run([](KxHostString e) { return Api().setCacheSizeLimit(128, e); }) == notEnabled);
}
