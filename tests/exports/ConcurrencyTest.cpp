// Exports called from several threads at once. The library's first call
// builds its binding to the write filter; each child process below watches
// that binding through the library's own GetProcAddress, which it replaces
// before the first call, and so sees every lookup and every find call.
#include <doctest/doctest.h>

#include <windows.h>

#include <process.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports/ChildCase.h"
#include "exports/ExportsHarness.h"
#include "exports/ImportPatch.h"
#include "support/TestSupport.h"

using namespace exports;
using namespace std::string_literals;

namespace {

using FindFirstFn = std::uint32_t(__stdcall*)(const wchar_t* volume, void* record, std::uint32_t* size);
using FindNextFn = std::uint32_t(__stdcall*)(void* record, std::uint32_t* size);
using FindCloseFn = std::uint32_t(__stdcall*)();

volatile LONG enableFilterLookups = 0;
FindFirstFn realFindFirst;
FindNextFn realFindNext;
FindCloseFn realFindClose;

// The thread whose enumeration is open, and how often another thread's find
// call came while it was.
volatile LONG enumerationOwner = 0;
volatile LONG interleavedCalls = 0;

void ClaimEnumeration()
{
    const LONG me = static_cast<LONG>(GetCurrentThreadId());
    const LONG owner = InterlockedCompareExchange(&enumerationOwner, me, 0);
    if (owner != 0 && owner != me)
        InterlockedIncrement(&interleavedCalls);
}

std::uint32_t __stdcall WatchedFindFirst(const wchar_t* volume, void* record, std::uint32_t* size)
{
    ClaimEnumeration();
    Sleep(0); // let another listing in, if nothing keeps it out
    return realFindFirst(volume, record, size);
}

std::uint32_t __stdcall WatchedFindNext(void* record, std::uint32_t* size)
{
    ClaimEnumeration();
    Sleep(0);
    return realFindNext(record, size);
}

std::uint32_t __stdcall WatchedFindClose()
{
    ClaimEnumeration();
    InterlockedExchange(&enumerationOwner, 0);
    return realFindClose();
}

FARPROC WINAPI WatchingGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC real = GetProcAddress(module, name);
    if (!HIWORD(reinterpret_cast<ULONG_PTR>(name)))
        return real;
    if (std::strcmp(name, "FbwfEnableFilter") == 0) {
        InterlockedIncrement(&enableFilterLookups);
        Sleep(200); // a first call still building when the second thread arrives
    }
    if (std::strcmp(name, "FbwfFindFirst") == 0) {
        realFindFirst = reinterpret_cast<FindFirstFn>(real);
        return reinterpret_cast<FARPROC>(&WatchedFindFirst);
    }
    if (std::strcmp(name, "FbwfFindNext") == 0) {
        realFindNext = reinterpret_cast<FindNextFn>(real);
        return reinterpret_cast<FARPROC>(&WatchedFindNext);
    }
    if (std::strcmp(name, "FbwfFindClose") == 0) {
        realFindClose = reinterpret_cast<FindCloseFn>(real);
        return reinterpret_cast<FARPROC>(&WatchedFindClose);
    }
    return real;
}

void WatchTheBinding()
{
    Api();
    REQUIRE(ReplaceImport(GetModuleHandleW(L"kxfbwfapi.dll"), "kernel32.dll", "GetProcAddress",
                          reinterpret_cast<void*>(&WatchingGetProcAddress)) != nullptr);
}

// Threads released together by one event.
class Race {
public:
    Race() : start(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Race()
    {
        for (HANDLE thread : threads)
            CloseHandle(thread);
        CloseHandle(start);
    }

    void Add(void (*body)())
    {
        runners.push_back({start, body});
    }

    void Run()
    {
        for (Runner& runner : runners)
            threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Runner::Main, &runner, 0, nullptr)));
        SetEvent(start);
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    }

private:
    struct Runner {
        HANDLE start;
        void (*body)();
        static unsigned __stdcall Main(void* self)
        {
            Runner& runner = *static_cast<Runner*>(self);
            WaitForSingleObject(runner.start, INFINITE);
            runner.body();
            return 0;
        }
    };
    HANDLE start;
    std::vector<Runner> runners;
    std::vector<HANDLE> threads;
};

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
    CHECK(enableFilterLookups == 1);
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
    CHECK(interleavedCalls == 0);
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
