// Exports called from several threads at once, each case in a fresh process
// that watches the library's binding to the write filter.
#include <doctest/doctest.h>

#include <windows.h>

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

volatile LONG failedCalls = 0;

void Expect(bool ok)
{
    if (!ok)
        InterlockedIncrement(&failedCalls);
}

} // namespace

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

TEST_CASE("two threads making the first calls at once build one binding to the write filter")
{
    CHECK(RunChildCase(testsupport::ProgramDirectory(), "child: first calls of two threads at once"));
}

TEST_CASE("cache listings of several threads never interleave their find calls")
{
    CHECK(RunChildCase(testsupport::ProgramDirectory(), "child: cache listings of several threads at once"));
}
