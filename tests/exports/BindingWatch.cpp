/*
 * Replaces the library's import of GetProcAddress so every lookup it makes passes through
 * WatchingGetProcAddress, which counts and delays lookups of FbwfEnableFilter and hands out the
 * find and commit functions wrapped. Each wrapper keeps the real pointer in a global set at lookup
 * time and records what it sees in globals that the accessors read back. The three find wrappers
 * share enumerationOwner: a find call claims it for its thread, FbwfFindClose releases it, and a
 * call from any other thread meanwhile counts as interleaved.
 */
#include "exports/BindingWatch.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <cstring>

#include "exports/ExportsHarness.h"
#include "exports/ImportPatch.h"

namespace exports {

namespace {

using FindFirstFn = std::uint32_t(__stdcall*)(const wchar_t* volume, void* record, std::uint32_t* size);
using FindNextFn = std::uint32_t(__stdcall*)(void* record, std::uint32_t* size);
using NoArgumentFn = std::uint32_t(__stdcall*)();
using VolumePathFn = std::uint32_t(__stdcall*)(const wchar_t* volume, const wchar_t* path);

volatile LONG enableFilterLookups = 0;
FindFirstFn realFindFirst;
FindNextFn realFindNext;
NoArgumentFn realFindClose;
VolumePathFn realCommitFile;
TextPointers lastCommitTexts{};

// The thread whose enumeration is open, and how often another thread's find
// call came while it was.
volatile LONG enumerationOwner = 0;
volatile LONG interleavedCalls = 0;

// 0 means no open enumeration. If thread 12 calls while thread 10 owns it, the exchange fails and
// returns 10, and the count grows by one; the owner stays 10.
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
    // Cleared whichever thread made the close call, so the next enumeration can be claimed.
    InterlockedExchange(&enumerationOwner, 0);
    return realFindClose();
}

std::uint32_t __stdcall WatchedCommitFile(const wchar_t* volume, const wchar_t* path)
{
    lastCommitTexts = {volume == nullptr, path == nullptr};
    return realCommitFile(volume, path);
}

template <class Fn>
FARPROC Wrap(FARPROC real, Fn& keep, Fn wrapper)
{
    keep = reinterpret_cast<Fn>(real);
    return reinterpret_cast<FARPROC>(wrapper);
}

FARPROC WINAPI WatchingGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC real = GetProcAddress(module, name);
    // A name whose high word is zero is an ordinal, not a pointer, and strcmp must not read it.
    if (!HIWORD(reinterpret_cast<ULONG_PTR>(name)))
        return real;
    if (std::strcmp(name, "FbwfEnableFilter") == 0) {
        InterlockedIncrement(&enableFilterLookups);
        Sleep(200);
    }
    if (std::strcmp(name, "FbwfFindFirst") == 0)
        return Wrap(real, realFindFirst, &WatchedFindFirst);
    if (std::strcmp(name, "FbwfFindNext") == 0)
        return Wrap(real, realFindNext, &WatchedFindNext);
    if (std::strcmp(name, "FbwfFindClose") == 0)
        return Wrap(real, realFindClose, &WatchedFindClose);
    if (std::strcmp(name, "FbwfCommitFile") == 0)
        return Wrap(real, realCommitFile, &WatchedCommitFile);
    return real;
}

} // namespace

// Api() loads the library first, so GetModuleHandleW finds it and the patch lands before any
// export has been called.
void WatchTheBinding()
{
    Api();
    REQUIRE(ReplaceImport(GetModuleHandleW(L"kxfbwfapi.dll"), "kernel32.dll", "GetProcAddress",
                          reinterpret_cast<void*>(&WatchingGetProcAddress)) != nullptr);
}

LONG EnableFilterLookups()
{
    return enableFilterLookups;
}

LONG InterleavedFindCalls()
{
    return interleavedCalls;
}

TextPointers LastCommitTexts()
{
    return lastCommitTexts;
}

} // namespace exports
