// The sixteen exports on the Unified Write Filter: the suite "uwf" runs where
// fbwflib.dll cannot be loaded and the UWF stand-in answers WMI's namespace
// (KX_FILTER=uwf); the library then drives UWF through WMI. What a call did
// is read back from the stand-in's machine, and which UWF method a call made
// is shown by a failure planned for that method alone.
#include <doctest/doctest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UwfSimControl.h"
#include "common/Megabyte.h"
#include "exports/ExportsHarness.h"
#include "support/ChildCase.h"
#include "support/Race.h"
#include "support/TestSupport.h"

using namespace exports;

namespace {

using Texts = std::vector<std::string>;

using kx::common::kMegabyte;
// The session arguments the exports take by pointer, so each call passes the address of a copy of
// one of these.
constexpr std::uint8_t kCurrent = KX_FBWF_CURRENT_SESSION;
constexpr std::uint8_t kNext = KX_FBWF_NEXT_SESSION;
// The one exclusion the tests add on C:; as a C++ literal each doubled backslash is a single one,
// which is the text the expected exclusion lists compare against.
constexpr const char* kExcluded = "\\windows\\kx-excluded";

// The stand-in's controls, from the module COM loads for WMI's locator.
struct UwfControl {
    // Each pointer is typed from the declaration in UwfSimControl.h, so calls through it use the
    // header's signature; Bind fills every one by name.
    decltype(UwfSim_ResetMachine)* ResetMachine;
    decltype(UwfSim_Restart)* Restart;
    decltype(UwfSim_SetOverlayConsumption)* SetOverlayConsumption;
    decltype(UwfSim_WriteOverlayFile)* WriteOverlayFile;
    decltype(UwfSim_FailCalls)* FailCalls;
};

// Looks the name up in the loaded module and casts the result to the declared type by way of
// void*. A missing export fails the running test at once, rather than leaving a null pointer to be
// called later.
template <class Fn>
void Bind(HMODULE module, Fn*& function, const char* name)
{
    function = reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function)
        FAIL("uwfsim.dll lacks " << name);
}

// A machine of this process's own (the state file is read at each call, by
// the library's calls as by these), fresh: UWF off, nothing protected.
const UwfControl& FreshUwf()
{
    static const UwfControl control = [] {
        Api();
        const std::wstring state = testsupport::ProgramDirectory() + L"\\uwfsim-export-tests-" +
                                   std::to_wstring(GetCurrentProcessId()) + L".state";
        SetEnvironmentVariableW(L"UWFSIM_STATE", state.c_str());
        // Gone with the process, so that runs leave no machines behind.
        static const struct Remover {
            std::wstring path;
            ~Remover() { DeleteFileW(path.c_str()); }
        } remover{state};
        // The module is never freed, so the bound pointers stay valid for the life of the process.
        const HMODULE module = LoadLibraryW(testsupport::ProgramFile(L"uwfsim.dll").c_str());
        REQUIRE(module);
        UwfControl c{};
        Bind(module, c.ResetMachine, "UwfSim_ResetMachine");
        Bind(module, c.Restart, "UwfSim_Restart");
        Bind(module, c.SetOverlayConsumption, "UwfSim_SetOverlayConsumption");
        Bind(module, c.WriteOverlayFile, "UwfSim_WriteOverlayFile");
        Bind(module, c.FailCalls, "UwfSim_FailCalls");
        return c;
    }();
    // The reset runs on every call. Each test case, and each pass of the refusal table's loop,
    // therefore starts with UWF off and nothing protected.
    REQUIRE(control.ResetMachine() == 0);
    return control;
}

// Expects a call to succeed and leave the error handle as it was.
void Succeeds(const std::function<std::int32_t(KxHostString)>& call)
{
    // The handle starts out holding kSentinel. A successful export must leave it alone, and the
    // second check catches one that writes a message and still returns 0.
    HostString error(kSentinel);
    CHECK(call(error.Get()) == 0);
    CHECK(error.Text() == kSentinel);
}

// Each flag starts at 0xAA, which is neither 0 nor 1, so a flag the export never writes fails the
// comparison with an expected 0 or 1.
struct GlobalInfo {
    std::uint8_t filterEnabled = 0xAA;
    std::uint64_t threshold = 0;
    std::uint8_t compression = 0xAA;
    std::uint8_t preallocation = 0xAA;
};

// The session is copied into a local whose address goes to the export. The whole read must succeed
// without touching the error handle.
GlobalInfo ReadGlobal(std::uint8_t session)
{
    GlobalInfo info;
    Succeeds([&](KxHostString e) {
        return Api().getGlobalInfomation(&session, &info.filterEnabled, &info.threshold, &info.compression,
                                         &info.preallocation, e);
    });
    return info;
}

// The HostString lives only for the length of the call; the export gets its handle, not the text.
std::int32_t AddVolume(const char* volume, KxHostString error)
{
    HostString name(volume);
    return Api().addVolume(name.Get(), error);
}

// dropExclusions goes by address. A value of 1 also drops the volume's exclusions, which the
// second test case then finds gone once C: is protected again.
std::int32_t RemoveVolume(const char* volume, std::uint8_t dropExclusions, KxHostString error)
{
    HostString name(volume);
    return Api().removeVolume(name.Get(), &dropExclusions, error);
}

using PathExport = std::int32_t(__cdecl*)(KxHostString, KxHostString, KxHostString);

// One shape serves addExclusivePath, removeExclusivePath, commitFile and restoreFile: a volume, a
// path and the error handle.
std::int32_t OnPath(PathExport call, const char* volume, const char* path, KxHostString error)
{
    HostString name(volume);
    HostString file(path);
    return call(name.Get(), file.Get(), error);
}

// UWF on and C: protected in the current session, with one exclusion and
// one file in its overlay.
void ProtectedMachine(const UwfControl& uwf)
{
    // The three changes go to the next session, and Restart makes them current (the second test
    // case shows that order). The 24576-byte overlay file is written afterwards; the cache listing
    // test expects that size for report.txt.
    Succeeds([](KxHostString e) { return Api().enable(e); });
    Succeeds([](KxHostString e) { return AddVolume("C:", e); });
    Succeeds([](KxHostString e) { return OnPath(Api().addExclusivePath, "C:", kExcluded, e); });
    REQUIRE(uwf.Restart() == 0);
    REQUIRE(uwf.WriteOverlayFile(L"C:", L"\\Data\\report.txt", 24576) == 0);
}

// An enable on a thread in the given apartment (~0u: none), and what joining
// the multithreaded apartment answers afterwards.
struct ApartmentCall {
    // A COINIT value for CoInitializeEx, or ~0u to leave the thread without COM.
    DWORD apartment;
    // These defaults stay if the thread returns early because it could not join its apartment, so
    // the checks on both fields then fail.
    std::int32_t status = -1;
    HRESULT joinAfter = E_FAIL;
};

// The order is fixed: join the thread's own apartment, enable, then probe the multithreaded
// apartment. The probe is balanced only when it succeeds, whether with S_OK or S_FALSE, and the
// thread's own apartment is left last. The HostString sits in an inner block so it is gone before
// the probe runs.
DWORD WINAPI EnableInApartment(void* parameter)
{
    auto& call = *static_cast<ApartmentCall*>(parameter);
    if (call.apartment != ~0u && FAILED(CoInitializeEx(nullptr, call.apartment)))
        return 1;
    {
        HostString error(kSentinel);
        call.status = Api().enable(error.Get());
    }
    call.joinAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(call.joinAfter))
        CoUninitialize();
    if (call.apartment != ~0u)
        CoUninitialize();
    return 0;
}

// Counts failed calls across every race thread. It is never reset, so in the child process both
// races add to it, and each check expects a total of zero.
volatile LONG failedThreadCalls = 0;

// A call on a race's thread, where a doctest check may not run.
void ExpectOnThread(std::int32_t status)
{
    // Any nonzero status counts as a failure; the main thread checks the total once the race has
    // run.
    if (status != 0)
        InterlockedIncrement(&failedThreadCalls);
}

// Thirty next-session reads per thread, each with fresh handles. Only their statuses are counted;
// their values are not checked while other threads are writing.
void ReadNextSessionTenTimes()
{
    for (int i = 0; i < 10; ++i) {
        std::uint8_t next = kNext, enabled = 0, compression = 0, preallocation = 0;
        std::uint64_t threshold = 0;
        HostString kind, error;
        HostStringArray volumes;
        ExpectOnThread(
            Api().getGlobalInfomation(&next, &enabled, &threshold, &compression, &preallocation, error.Get()));
        ExpectOnThread(Api().getProtectedVolumes(&next, volumes.Get(), error.Get()));
        ExpectOnThread(Api().getFilterKind(kind.Get(), error.Get()));
    }
}

// Lists C:'s next-session exclusions while other threads are adding to them; only the statuses
// count.
void ListExclusionsTenTimes()
{
    for (int i = 0; i < 10; ++i) {
        HostString volume("C:"), error;
        HostStringArray names;
        const std::uint8_t next = kNext;
        ExpectOnThread(Api().getExclusionsOfVolume(&next, volume.Get(), names.Get(), error.Get()));
    }
}

} // namespace

TEST_SUITE("uwf")
{
    TEST_CASE("without fbwflib.dll the library manages the Unified Write Filter and says so")
    {
        // FreshUwf points the process at its own machine before the library is asked which filter
        // it uses.
        FreshUwf();
        CHECK(FilterKind() == "UWF");
    }

    TEST_CASE("changes reach UWF's next session, and reads of each session give UWF's settings back")
    {
        const UwfControl& uwf = FreshUwf();
        CHECK(ReadGlobal(kCurrent).filterEnabled == 0);
        CHECK(ProtectedVolumes(kNext).empty());

        Succeeds([](KxHostString e) { return Api().enable(e); });
        // A lower-case volume name; the protected list reads it back as "C:".
        Succeeds([](KxHostString e) { return AddVolume("c:", e); });
        Succeeds([](KxHostString e) { return OnPath(Api().addExclusivePath, "C:", kExcluded, e); });
        // The limit is given in megabytes, and the global info reads it back in bytes: 512 *
        // kMegabyte.
        Succeeds([](KxHostString e) { return Api().setCacheSizeLimit(512, e); });

        const GlobalInfo next = ReadGlobal(kNext);
        CHECK(next.filterEnabled == 1);
        CHECK(next.threshold == 512 * kMegabyte);
        CHECK(next.compression == 0);
        CHECK(next.preallocation == 0);
        const GlobalInfo current = ReadGlobal(kCurrent);
        CHECK(current.filterEnabled == 0);
        // The current session still shows the fresh machine's 1024 MB until the restart.
        CHECK(current.threshold == 1024 * kMegabyte);
        CHECK(ProtectedVolumes(kNext) == Texts{"C:"});
        CHECK(ProtectedVolumes(kCurrent).empty());
        CHECK(ExclusionsOf(kNext, "C:") == Texts{kExcluded});

        // Restart moves the next session's settings into the current one; every read before it
        // showed the current session unchanged.
        REQUIRE(uwf.Restart() == 0);
        CHECK(ReadGlobal(kCurrent).filterEnabled == 1);
        CHECK(ReadGlobal(kCurrent).threshold == 512 * kMegabyte);
        CHECK(ProtectedVolumes(kCurrent) == Texts{"C:"});
        CHECK(ExclusionsOf(kCurrent, "C:") == Texts{kExcluded});

        // Unprotecting with the exclusions dropped leaves none for when the
        // volume is protected again.
        Succeeds([](KxHostString e) { return RemoveVolume("C:", 1, e); });
        CHECK(ProtectedVolumes(kNext).empty());
        Succeeds([](KxHostString e) { return AddVolume("C:", e); });
        CHECK(ExclusionsOf(kNext, "C:").empty());

        Succeeds([](KxHostString e) { return Api().disable(e); });
        CHECK(ReadGlobal(kNext).filterEnabled == 0);
    }

    TEST_CASE("cache usage and the cached files come from UWF's overlay, in bytes")
    {
        const UwfControl& uwf = FreshUwf();
        ProtectedMachine(uwf);
        // A consumption of 3 comes back as data of 3 * kMegabyte with no directory part. Both
        // outputs start at 7, so a value the export never writes would show.
        REQUIRE(uwf.SetOverlayConsumption(3) == 0);
        std::uint64_t directory = 7;
        std::uint64_t data = 7;
        Succeeds([&](KxHostString e) { return Api().getCacheUsage(&directory, &data, e); });
        CHECK(directory == 0);
        CHECK(data == 3 * kMegabyte);

        // A second overlay file. The listing gives the files in the order they were written,
        // report.txt first, and the size of each in bytes.
        REQUIRE(uwf.WriteOverlayFile(L"C:", L"\\Data\\notes.txt", 4096) == 0);
        CacheListing listing;
        REQUIRE(listing.Run() == 0);
        CHECK(listing.error.Text() == kSentinel);
        REQUIRE(listing.count == 2);
        CHECK(listing.volumes.Texts() == Texts{"C:", "C:"});
        CHECK(listing.fileNames.Texts() == Texts{"\\Data\\report.txt", "\\Data\\notes.txt"});
        CHECK(listing.cacheSizes.Values() == std::vector<std::uint64_t>{24576, 4096});
        CHECK(listing.openHandles.Values() == std::vector<std::uint64_t>{0, 0});

        Succeeds([](KxHostString e) { return OnPath(Api().commitFile, "C:", "\\Data\\report.txt", e); });
    }

    TEST_CASE("what UWF cannot do is KX_FBWF_NOT_SUPPORTED; switching compression or pre-allocation off succeeds")
    {
        const UwfControl& uwf = FreshUwf();
        ProtectedMachine(uwf);
        // The flag goes by address; only the value 1 is expected to be refused.
        const std::uint8_t on = 1;
        const std::uint8_t off = 0;
        struct Case {
            const char* name;
            std::function<std::int32_t(KxHostString)> call;
            std::int32_t status;
        };
        const Case cases[] = {
            {"restoreFile", [](KxHostString e) { return OnPath(Api().restoreFile, "C:", "\\Data\\report.txt", e); },
             KX_FBWF_NOT_SUPPORTED},
            {"compression on", [&](KxHostString e) { return Api().setCacheCompress(&on, e); }, KX_FBWF_NOT_SUPPORTED},
            {"pre-allocation on", [&](KxHostString e) { return Api().setCachePreallocate(&on, e); },
             KX_FBWF_NOT_SUPPORTED},
            {"compression off", [&](KxHostString e) { return Api().setCacheCompress(&off, e); }, 0},
            {"pre-allocation off", [&](KxHostString e) { return Api().setCachePreallocate(&off, e); }, 0},
        };
        // INFO labels each failure with its case. Only refusals are expected to write a message to
        // the handle.
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            HostString error(kSentinel);
            CHECK(c.call(error.Get()) == c.status);
            if (c.status == 0)
                CHECK(error.Text() == kSentinel);
            else
                CHECK(error.Text().find("Unified Write Filter does not support") != std::string::npos);
        }
    }

    TEST_CASE("each export makes its UWF method call, and UWF's refusals become the library's statuses")
    {
        constexpr std::uint32_t kHresult = UWFSIM_FAIL_HRESULT;
        constexpr std::uint32_t kReturnValue = UWFSIM_FAIL_RETURN_VALUE;
        struct Case {
            const char* method;
            std::uint32_t kind;
            std::uint32_t code;
            std::function<std::int32_t(KxHostString)> call;
            std::int32_t status;
            const char* description;  // a part of it
            // The plan at the FailCalls call below covers one call, so the same call made again
            // shows the outcome without the refusal.
            std::int32_t statusAfter; // the same call once the plan is spent
        };
        const Case cases[] = {
            {"UWF_Filter.Enable", kHresult, 0x80041003u, [](KxHostString e) { return Api().enable(e); },
             KX_FBWF_ACCESS_DENIED, "Access denied", 0},
            {"UWF_Filter.Disable", kReturnValue, 0x80041001u, [](KxHostString e) { return Api().disable(e); },
             KX_FBWF_UNKNOWN_ERROR, "(0x80041001)", 0},
            {"UWF_Volume.Protect", kHresult, 0x80041002u, [](KxHostString e) { return AddVolume("C:", e); },
             KX_FBWF_NOT_VALID_VOLUME, "not valid or not protected by UWF.", 0},
            {"UWF_Volume.Unprotect", kReturnValue, 0x8004100Cu, [](KxHostString e) { return RemoveVolume("C:", 0, e); },
             KX_FBWF_UNKNOWN_ERROR, "(0x8004100C)", 0},
            {"UWF_Volume.RemoveAllExclusions", kReturnValue, 0x80041001u,
             [](KxHostString e) { return RemoveVolume("C:", 1, e); }, KX_FBWF_UNKNOWN_ERROR, "(0x80041001)",
             KX_FBWF_NOT_VALID_VOLUME},
            {"UWF_Volume.AddExclusion", kReturnValue, 0x80041008u,
             [](KxHostString e) { return OnPath(Api().addExclusivePath, "C:", "\\windows\\other", e); },
             KX_FBWF_INVALID_ARGUMENT, "Invalid argument", 0},
            {"UWF_Volume.RemoveExclusion", kReturnValue, 0x80041002u,
             [](KxHostString e) { return OnPath(Api().removeExclusivePath, "C:", kExcluded, e); },
             KX_FBWF_EXCLUSION_NOT_FOUND, "exclusion list", 0},
            {"UWF_Volume.CommitFile", kReturnValue, 0x80041016u,
             [](KxHostString e) { return OnPath(Api().commitFile, "C:", "\\Data\\report.txt", e); },
             KX_FBWF_NOT_ENABLED, "not protected by UWF.", 0},
            {"UWF_OverlayConfig.SetMaximumSize", kReturnValue, 0x80041008u,
             [](KxHostString e) { return Api().setCacheSizeLimit(256, e); }, KX_FBWF_INVALID_ARGUMENT,
             "Invalid argument", KX_FBWF_INVALID_OPERATION}, // UWF is on now
            {"UWF_Volume.GetExclusions", kReturnValue, 0x80041001u,
             [](KxHostString e) {
                 // This case reads the current session, which ProtectedMachine's restart has made
                 // hold C: and its exclusion.
                 HostString volume("C:");
                 HostStringArray names;
                 const std::uint8_t session = kCurrent;
                 return Api().getExclusionsOfVolume(&session, volume.Get(), names.Get(), e);
             },
             KX_FBWF_UNKNOWN_ERROR, "(0x80041001)", 0},
            {"UWF_Overlay.GetOverlayFiles", kHresult, 0x80041003u,
             [](KxHostString e) {
                 // The listing serves only for its output buffers; the case checks the status and
                 // the message.
                 CacheListing listing;
                 return Api().getEntriesInCache(&listing.count, listing.volumes.Get(), listing.fileNames.Get(),
                                                listing.cacheSizes.Get(), listing.openHandles.Get(), e);
             },
             KX_FBWF_ACCESS_DENIED, "Access denied", 0},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.method));
            // A fresh machine for each case, so neither a case's changes nor its unspent plan
            // carries over to the next.
            const UwfControl& uwf = FreshUwf();
            ProtectedMachine(uwf);
            // The refusal is planned for the named UWF method alone, once. The call failing with
            // this status therefore shows that the export reached that method.
            REQUIRE(uwf.FailCalls(c.method, c.kind, c.code, 1) == 0);
            HostString error(kSentinel);
            CHECK(c.call(error.Get()) == c.status);
            INFO(error.Text());
            CHECK(error.Text().find(c.description) != std::string::npos);
            // The message must not mention FBWF, since the machine has no FBWF.
            CHECK(error.Text().find("FBWF") == std::string::npos); // the machine has none
            HostString after(kSentinel);
            // A second handle, so the first message does not affect this check.
            CHECK(c.call(after.Get()) == c.statusAfter);
        }
    }

    TEST_CASE("a call joins COM only for its length, and uses a thread's own apartment as it is")
    {
        FreshUwf();
        struct Case {
            const char* name;
            DWORD apartment;   // the thread's own before the call, or ~0u for none
            HRESULT joinAfter; // joining the multithreaded apartment after the call
        };
        const Case cases[] = {
            // Nothing left behind: the thread joins afresh.
            {"no apartment", ~0u, S_OK},
            // Still the host's single-threaded apartment, not uninitialised.
            {"single-threaded", COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE},
            // Still initialised once by the host: joining again is counted.
            {"multithreaded", COINIT_MULTITHREADED, S_FALSE},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            // Only the apartment is given; status and joinAfter start at their failing defaults.
            ApartmentCall outcome{c.apartment};
            // A thread of its own: the test's thread keeps no apartment.
            const HANDLE thread = CreateThread(nullptr, 0, EnableInApartment, &outcome, 0, nullptr);
            REQUIRE(thread != nullptr);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            CHECK(outcome.status == 0);
            CHECK(outcome.joinAfter == c.joinAfter);
        }
    }

    TEST_CASE("a volume UWF does not protect in the session is not a valid one for its exclusions or for unprotecting")
    {
        FreshUwf();
        HostString volume("C:");
        HostStringArray names;
        HostString error(kSentinel);
        const std::uint8_t session = kNext;
        // Nothing is protected on a fresh machine, so C: is not valid in the next session.
        CHECK(Api().getExclusionsOfVolume(&session, volume.Get(), names.Get(), error.Get()) ==
              KX_FBWF_NOT_VALID_VOLUME);
        HostString unprotect(kSentinel);
        CHECK(RemoveVolume("C:", 0, unprotect.Get()) == KX_FBWF_NOT_VALID_VOLUME);
        HostString unknown(kSentinel);
        CHECK(AddVolume("Q:", unknown.Get()) == KX_FBWF_NOT_VALID_VOLUME);
    }
}

// Threads with no COM of their own, the first of them choosing the write
// filter: each call joins COM for itself and the process chooses once.
TEST_CASE("child: UWF calls of several threads at once with the first ones among them" * doctest::skip())
{
    // Skipped in normal runs; RunChildCase runs it by name in a process of its own, so the racing
    // calls are among the first that process makes.
    FreshUwf();
    // Two writers race two readers: one enables, one sets a 256 MB limit.
    testsupport::Race first;
    first.Add([] {
        HostString error;
        ExpectOnThread(Api().enable(error.Get()));
    });
    first.Add([] {
        HostString error;
        ExpectOnThread(Api().setCacheSizeLimit(256, error.Get()));
    });
    first.Add(ReadNextSessionTenTimes);
    first.Add(ReadNextSessionTenTimes);
    first.Run();
    CHECK(failedThreadCalls == 0);
    // Both writes must reach the next session, whatever the order the threads ran in.
    const GlobalInfo next = ReadGlobal(kNext);
    CHECK(next.filterEnabled == 1);
    CHECK(next.threshold == 256 * kMegabyte);

    // C: is protected before the race, so all three exclusions have a protected volume to go on.
    Succeeds([](KxHostString e) { return AddVolume("C:", e); });
    testsupport::Race exclusions;
    for (const char* path : {"\\windows\\kx-one", "\\windows\\kx-two", "\\windows\\kx-three"})
        exclusions.Add([path] {
            HostString error;
            ExpectOnThread(OnPath(Api().addExclusivePath, "C:", path, error.Get()));
        });
    exclusions.Add(ListExclusionsTenTimes);
    exclusions.Add(ListExclusionsTenTimes);
    exclusions.Run();
    CHECK(failedThreadCalls == 0);
    // The expected list is sorted by name, not by which thread added first, so any order of the
    // three additions passes.
    CHECK(ExclusionsOf(kNext, "C:") == Texts{"\\windows\\kx-one", "\\windows\\kx-three", "\\windows\\kx-two"});
    // Marks the child case as finished, for RunChildCase to check.
    testsupport::MarkChildCaseDone();
}

TEST_SUITE("uwf")
{
    TEST_CASE("calls of several threads at once, the first ones included, all succeed and all take effect on UWF")
    {
        // The case is named exactly as the skipped child case above.
        CHECK(testsupport::RunChildCase(testsupport::ProgramDirectory(),
                                        "child: UWF calls of several threads at once with the first ones among them"));
    }
}

TEST_CASE("where fbwflib.dll is found the library keeps the File-Based Write Filter, even where UWF answers too")
{
    const SimControl& sim = FreshSim();
    // On a device with both filters (KX_FILTER=both), a call that reached UWF
    // would meet this refusal.
    if (testsupport::EnvironmentVariable(L"KX_FILTER") == L"both")
        REQUIRE(FreshUwf().FailCalls("UWF_Filter.Enable", UWFSIM_FAIL_HRESULT, 0x80041003u, 1) == 0);
    CHECK(FilterKind() == "FBWF");
    Succeeds([](KxHostString e) { return Api().enable(e); });
    // Exactly one FBWF enable shows that the call went to FBWF.
    CHECK(sim.CallCount("FbwfEnableFilter") == 1);
}
