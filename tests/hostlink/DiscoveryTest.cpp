/*
 * Tests how hostlink::FindHostModule picks the runtime module, driven through HostSettings and
 * through modules that are loaded or copied into a scratch folder. The first test adds each source
 * in rising priority and then removes them in turn, so each step shows which source wins. The
 * second hooks the executable's import of GetProcAddress and counts lookups on the executable
 * after a first search. The third races two threads whose TLS slots hold different runtimes, then
 * checks each runtime's call count and the entries each one leaves in KxImport_HxGetOneErrorCode.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include "HostSettings.h"
#include "RuntimeCopy.h"
#include "exports/ImportPatch.h"
#include "hostlink/HostFunctions.h"
#include "hostlink/HostImport.h"
#include "hostlink/HostLink.h"
#include "support/Race.h"
#include "support/TestSupport.h"

using hostlinktest::LoadedModule;
using hostlinktest::RuntimeCopy;

TEST_CASE("the runtime is found in the TLS slot, the named module, then vara.dll, then rezade.dll")
{
    // The test program exports neither "gVARAVersion" nor "HxZoneAlloc"; the
    // executable step is covered by child processes.
    REQUIRE(GetModuleHandleW(L"vara.dll") == nullptr);
    const testsupport::ScratchDirectory folder;
    hostlinktest::HostSettings settings;
    // With no setting made and neither module loaded, nothing is found.
    CHECK(hostlink::FindHostModule() == nullptr);

    const RuntimeCopy rezade(folder.Path(), L"rezade.dll", 1, 0);
    // Each module added next outranks the one before it: rezade.dll first, then vara.dll, then the
    // named module.
    CHECK(hostlink::FindHostModule() == rezade.Handle());

    LoadedModule vara(L"vara.dll");
    CHECK(hostlink::FindHostModule() == vara.Handle());

    const LoadedModule named(L"vara_v2.dll");
    settings.NameModule(named.Handle());
    CHECK(hostlink::FindHostModule() == named.Handle());

    settings.UseTlsSlot();
    CHECK(hostlink::FindHostModule() == named.Handle()); // this thread's slot is empty
    // Filling this thread's slot makes its value win over the named module, even though rezade.dll
    // ranks lowest without the slot.
    settings.SetThreadRuntime(rezade.Handle());
    CHECK(hostlink::FindHostModule() == rezade.Handle());

    // Taking the settings away one by one falls back in order: the named module, then vara.dll,
    // then rezade.dll once vara.dll is unloaded.
    settings.StopTlsSlot();
    CHECK(hostlink::FindHostModule() == named.Handle());
    settings.NameModule(nullptr);
    CHECK(hostlink::FindHostModule() == vara.Handle());
    vara.Unload();
    CHECK(hostlink::FindHostModule() == rezade.Handle());
}

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
// Holds the import's previous target, so the hook can forward every call to it.
GetProcAddressFunction realGetProcAddress = nullptr;
// Counts only the calls whose module is the executable's own handle.
int executableLookUps = 0;

FARPROC WINAPI CountingGetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == GetModuleHandleW(nullptr))
        ++executableLookUps;
    return realGetProcAddress(module, name);
}

} // namespace

TEST_CASE("the executable is asked for the runtime's exports once in a process")
{
    const LoadedModule vara(L"vara.dll");
    CHECK(hostlink::FindHostModule() == vara.Handle()); // asked here at the latest
    const HMODULE executable = GetModuleHandleW(nullptr);
    // ReplaceImport swaps the executable's kernel32 import and returns the previous address. The
    // hook forwards to that address, and it is put back before the count is read, so later tests
    // see the real function.
    void* const real = exports::ReplaceImport(executable, "kernel32.dll", "GetProcAddress",
                                              reinterpret_cast<void*>(&CountingGetProcAddress));
    REQUIRE(real != nullptr);
    realGetProcAddress = reinterpret_cast<GetProcAddressFunction>(real);
    // Reset just before the three searches, so only lookups made by them are counted; zero means
    // none of the three asked the executable again.
    executableLookUps = 0;
    for (int i = 0; i < 3; ++i)
        CHECK(hostlink::FindHostModule() == vara.Handle());
    exports::ReplaceImport(executable, "kernel32.dll", "GetProcAddress", real);
    CHECK(executableLookUps == 0);
}

namespace {

// One racing thread's work: the TLS slot index and the runtime to store in it, the number of calls
// to make, and whether every call returned 0 with no text.
struct RuntimeThread {
    DWORD tlsIndex;
    HMODULE runtime;
    int calls;
    bool allAnsweredFalse = true;
};

void CallErrorTexts(RuntimeThread& thread)
{
    // The slot is filled on the racing thread itself, since a TLS value belongs to one thread.
    TlsSetValue(thread.tlsIndex, thread.runtime);
    for (int i = 0; i < thread.calls; ++i) {
        KxHostString text = nullptr;
        // Code 999 is asked for each time; any nonzero status or any non-null text clears the
        // flag.
        if (hostlink::HxGetOneErrorCode(999, &text) != 0 || text)
            thread.allAnsweredFalse = false;
    }
}

// Entries are read with atomic loads. An entry that matches both module and key counts only if its
// bound address equals the module's own export of the import's name.
bool HasEntry(const hostlink::HostImport& import, HMODULE module, std::uint32_t key)
{
    for (const hostlink::HostImportEntry& entry : import.entries) {
        const hostlink::HostBinding binding = entry.binding.load();
        if (binding.module == module && entry.key.load() == key)
            return binding.address == GetProcAddress(module, import.name);
    }
    return false;
}

} // namespace

TEST_CASE("two runtimes of different versions each serve their own threads")
{
    const LoadedModule vara(L"vara.dll");
    const LoadedModule vara2(L"vara_v2.dll");
    // Counters are zeroed after loading, so the exact counts below come from the race alone.
    vara.Reset();
    vara2.Reset();
    hostlinktest::HostSettings settings;
    const DWORD index = settings.UseTlsSlot();
    // The named module is the fallback for a thread with an empty slot: with
    // both threads' slots filled it must never be used.
    const testsupport::ScratchDirectory folder;
    // fallback.dll is the named module, but both threads' slots are filled, so its count must stay
    // zero.
    const RuntimeCopy fallback(folder.Path(), L"fallback.dll", 9, 9);
    settings.NameModule(fallback.Handle());

    RuntimeThread threads[2] = {{index, vara.Handle(), 3000}, {index, vara2.Handle(), 2000}};
    testsupport::Race race;
    for (RuntimeThread& thread : threads)
        race.Add([&thread] { CallErrorTexts(thread); });
    race.Run();

    CHECK(vara.CallCount(VaraGetOneErrorCode) == 3000);
    CHECK(vara2.CallCount(VaraGetOneErrorCode) == 2000);
    CHECK(fallback.CallCount(VaraGetOneErrorCode) == 0);
    CHECK(threads[0].allAnsweredFalse);
    CHECK(threads[1].allAnsweredFalse);
    // Each runtime leaves its own entry for the same import, each under a different KeyOf pair.
    CHECK(HasEntry(KxImport_HxGetOneErrorCode, vara.Handle(), hostlinktest::KeyOf(1, 0)));
    CHECK(HasEntry(KxImport_HxGetOneErrorCode, vara2.Handle(), hostlinktest::KeyOf(2, 5)));
}
