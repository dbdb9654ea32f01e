// Exports called from several threads at once, each case in a fresh process
// that watches the library's binding to the write filter.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "exports/BindingWatch.h"
#include "exports/ExportsHarness.h"
#include "support/ChildCase.h"
#include "support/Race.h"
#include "support/TestSupport.h"

using namespace exports;
using testsupport::MarkChildCaseDone;
using testsupport::Race;
using testsupport::RunChildCase;
using namespace std::string_literals;

namespace {

// Failed expectations of worker threads, counted here and checked once on the main thread after
// the race.
volatile LONG failedCalls = 0;

volatile LONG dbg[8];
void Expect(bool ok)
{
    if (!ok)
        InterlockedIncrement(&failedCalls);
}

} // namespace

// Enable and disable race as the process's first export calls; the 200 ms delay on the lookup of
// FbwfEnableFilter holds the first thread while the second arrives, so one lookup and one call of
// each filter function show that only one binding was built.
TEST_CASE("child: first calls of two threads at once" * doctest::skip())
{
    WatchTheBinding();
    const SimControl& sim = FreshSim();
    Race race;
    race.Add([] {
        HostString error(kSentinel);
        Expect(Api().enable(error.Get()) == 0);
    });
    race.Add([] {
        HostString error(kSentinel);
        Expect(Api().disable(error.Get()) == 0);
    });
    race.Run();
    CHECK(failedCalls == 0);
    CHECK(EnableFilterLookups() == 1);
    CHECK(sim.CallCount("FbwfEnableFilter") == 1);
    CHECK(sim.CallCount("FbwfDisableFilter") == 1);
    MarkChildCaseDone();
}

// Two volumes of three scripted records each give 6 entries per listing; three threads of 25
// listings close one enumeration per volume, 3 × 25 × 2 = 150 FbwfFindClose calls.
TEST_CASE("child: cache listings of several threads at once" * doctest::skip())
{
    WatchTheBinding();
    const SimControl& sim = FreshSim();
    sim.ScriptNames("FbwfGetVolumeList", L"C:\0D:\0"s);
    for (const wchar_t* volume : {L"C:", L"D:"})
        for (const wchar_t* name : {L"\\1", L"\\2", L"\\3"})
            sim.ScriptRecord(volume, 1, 0, name);
    constexpr int kListings = 25;
    Race race;
    for (int thread = 0; thread < 3; ++thread)
        race.Add([] {
            for (int i = 0; i < kListings; ++i) {
                CacheListing listing;
                Expect(listing.Run() == 0);
                Expect(listing.count == 6);
            }
        });
    race.Run();
    CHECK(failedCalls == 0);
    CHECK(InterleavedFindCalls() == 0);
    CHECK(sim.CallCount("FbwfFindClose") == 3 * kListings * 2);
    MarkChildCaseDone();
}

// Run in a child process so the library's first call and its binding belong to this case, with
// fbwflib.dll beside the program.
TEST_CASE("two threads making the first calls at once build one binding to the write filter")
{
    CHECK(RunChildCase(testsupport::ProgramDirectory(), "child: first calls of two threads at once"));
}

TEST_CASE("cache listings of several threads never interleave their find calls")
{
    CHECK(RunChildCase(testsupport::ProgramDirectory(), "child: cache listings of several threads at once"));
}

namespace {

// Lists read by some threads while others make them grow. A list that grows
// between the library's size query and its fetch makes the fetch answer 234,
// and the library asks again, four times in all: with fewer growths than
// that in all, every listing must succeed, whatever the timing.
constexpr int kListings = 40;

void AddExclusion(const std::string& path)
{
    HostString volume("C:"), name(path), error;
    Expect(Api().addExclusivePath(volume.Get(), name.Get(), error.Get()) == 0);
}

void Protect(const char* name)
{
    HostString volume(name), error;
    Expect(Api().addVolume(volume.Get(), error.Get()) == 0);
}

// The error text must still be the sentinel after all listings, so no listing wrote an error.
void ListExclusions()
{
    HostString volume("C:"), error(kSentinel);
    const std::uint8_t next = 0;
    for (int i = 0; i < kListings; ++i) {
        HostStringArray exclusions;
        Expect(Api().getExclusionsOfVolume(&next, volume.Get(), exclusions.Get(), error.Get()) == 0);
    }
    Expect(error.Text() == kSentinel);
}

void ListVolumes()
{
    HostString error(kSentinel);
    const std::uint8_t next = 0;
    for (int i = 0; i < kListings; ++i) {
        HostStringArray volumes;
        Expect(Api().getProtectedVolumes(&next, volumes.Get(), error.Get()) == 0);
    }
    Expect(error.Text() == kSentinel);
}

} // namespace

// C: is enabled and protected before the race; three threads add exclusions to it and two protect
// D: and E:, while four readers list. At the end C: has three exclusions and three volumes are
// protected: C:, D: and E:.
TEST_CASE("lists read while other threads make them grow are read whole")
{
    FreshSim();
    HostString c("C:"), error;
    REQUIRE(Api().enable(error.Get()) == 0);
    REQUIRE(Api().addVolume(c.Get(), error.Get()) == 0);
    // Cleared so failures counted by earlier cases in this process do not fail this one.
    failedCalls = 0;
    Race race;
    for (const char* path : {"\\one", "\\two", "\\three"})
        race.Add([path] { AddExclusion(path); });
    for (const char* volume : {"D:", "E:"})
        race.Add([volume] { Protect(volume); });
    for (int reader = 0; reader < 2; ++reader) {
        race.Add(ListExclusions);
        race.Add(ListVolumes);
    }
    race.Run();
    CHECK(failedCalls == 0);
    CHECK(ExclusionsOf(0, "C:").size() == 3u);
    CHECK(ProtectedVolumes(0).size() == 3u);
}
