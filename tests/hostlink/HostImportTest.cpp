/*
 * Checks the cache that maps a runtime module and its image-version key to that module's address
 * for one named host function. Each test builds a HostImport naming HxGetOneErrorCode with a
 * zeroed entry table. It then drives the table through LookUpHostImport with explicit keys, or
 * through ResolveHostImport with the module named in HostSettings. EntryOf reads entries back to
 * show which entry a pair claimed, reused, took over or left alone. Runtime copies with chosen
 * image versions give one process several distinct runtimes, and the last test races threads over
 * one entry to check that module and address stay matched.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <vector>

#include "HostSettings.h"
#include "RuntimeCopy.h"
#include "hostlink/HostImport.h"
#include "support/Race.h"
#include "support/TestSupport.h"

using hostlink::HostImport;
using hostlink::ImageKey;
using hostlink::LookUpHostImport;
using hostlinktest::KeyOf;
using hostlinktest::LoadedModule;
using hostlinktest::RuntimeCopy;

namespace {

// One entry as seen at one moment: module and address come from a single load of the binding, so
// they belong to the same stored binding, while the key comes from a separate load.
struct Pair {
    HMODULE module;
    std::uint32_t key;
    const void* address;
};

// i must be a valid index into import.entries; loading the binding once, rather than reading
// module and address apart, keeps the two fields from different bindings out of one Pair.
Pair EntryOf(const HostImport& import, int i)
{
    const hostlink::HostImportEntry& entry = import.entries[i];
    const hostlink::HostBinding binding = entry.binding.load();
    return {binding.module, entry.key.load(), reinterpret_cast<const void*>(binding.address)};
}

// Modules that are loaded for the whole run and lack every host function.
std::vector<HMODULE> SystemModules()
{
    std::vector<HMODULE> modules;
    // Nine names give indexes 0 to 8, and the tests use at most the first eight; LoadLibraryW adds
    // a reference that is never released, so these handles stay valid for the rest of the run.
    for (const wchar_t* name : {L"kernel32.dll", L"ntdll.dll", L"user32.dll", L"advapi32.dll", L"ole32.dll",
                                L"shell32.dll", L"shlwapi.dll", L"msvcrt.dll", L"gdi32.dll"})
        modules.push_back(LoadLibraryW(name));
    return modules;
}

const void* ErrorTextFunction(HMODULE module)
{
    // The expected answer for any lookup: the address the module exports under that name, or null
    // when it exports none, as for the system modules.
    return reinterpret_cast<const void*>(GetProcAddress(module, "HxGetOneErrorCode"));
}

const void* Lookup(HostImport& import, HMODULE module, std::uint32_t key)
{
    // Converts the function pointer LookUpHostImport returns so it compares directly with
    // ErrorTextFunction's result.
    return reinterpret_cast<const void*>(LookUpHostImport(import, module, key));
}

const void* Resolve(HostImport& import)
{
    // Takes the module from the process-wide settings rather than from an argument; the tests name
    // it first with HostSettings::NameModule.
    return reinterpret_cast<const void*>(hostlink::ResolveHostImport(&import));
}

} // namespace

// KeyOf puts the major version in the low 16 bits and the minor in the high ones, so vara.dll at
// 1.0 gives 1 and vara_v2.dll's 0x00050002 is image version 2.5.
TEST_CASE("the image key holds the major image version low and the minor one high")
{
    const LoadedModule vara(L"vara.dll");
    const LoadedModule vara2(L"vara_v2.dll");
    CHECK(ImageKey(vara.Handle()) == KeyOf(1, 0));
    CHECK(ImageKey(vara2.Handle()) == 0x00050002u);
}

// doctest runs this body once per SUBCASE, so each subcase gets freshly loaded modules and an
// import whose entries all start as a null module with key 0.
TEST_CASE("the cache keeps one entry per module and version")
{
    const LoadedModule vara(L"vara.dll");
    const LoadedModule vara2(L"vara_v2.dll");
    const testsupport::ScratchDirectory folder;
    // Same version as vara.dll, hence the same key 1, but a separate module with its own exported
    // function.
    const RuntimeCopy sameVersion(folder.Path(), L"samever.dll", 1, 0);
    const HMODULE v1 = vara.Handle();
    const HMODULE v2 = vara2.Handle();
    HostImport import{{}, "HxGetOneErrorCode"};

    SUBCASE("new pairs take the first free entries; a known pair finds its own")
    {
        // Keys are passed in directly here: 1 is KeyOf(1, 0) and 0x50002 is KeyOf(2, 5), the
        // versions of v1 and v2.
        CHECK(Lookup(import, v1, 1) == ErrorTextFunction(v1));
        CHECK(Lookup(import, v2, 0x50002) == ErrorTextFunction(v2));
        CHECK(Lookup(import, v1, 1) == ErrorTextFunction(v1));
        CHECK(EntryOf(import, 0).module == v1);
        CHECK(EntryOf(import, 0).key == 1);
        CHECK(EntryOf(import, 1).module == v2);
        CHECK(EntryOf(import, 1).key == 0x50002);
        // Entry 2 stays zeroed, so the repeated (v1, 1) lookup found entry 0 instead of claiming
        // another.
        CHECK(EntryOf(import, 2).key == 0);
        CHECK(EntryOf(import, 2).module == nullptr);
    }
    SUBCASE("another module of a cached version takes over that version's entry")
    {
        // Caching v2 first puts v1 in entry 1, so the takeover shows in an entry other than the
        // first.
        LookUpHostImport(import, v2, 0x50002);
        LookUpHostImport(import, v1, 1);
        // sameVersion shares key 1 with v1 but not its module; it replaces v1 in entry 1, address
        // included, instead of using free entry 2.
        CHECK(Lookup(import, sameVersion.Handle(), 1) == ErrorTextFunction(sameVersion.Handle()));
        CHECK(EntryOf(import, 1).module == sameVersion.Handle());
        CHECK(EntryOf(import, 1).address == ErrorTextFunction(sameVersion.Handle()));
        CHECK(EntryOf(import, 2).key == 0);
    }
    SUBCASE("a cached module that now has another version is re-keyed in place")
    {
        LookUpHostImport(import, v2, 0x50002);
        LookUpHostImport(import, v1, 1);
        // Same module with a new key 7: entry 1 keeps v1 and only its key changes, while entry 2
        // stays free.
        CHECK(Lookup(import, v1, 7) == ErrorTextFunction(v1));
        CHECK(EntryOf(import, 1).module == v1);
        CHECK(EntryOf(import, 1).key == 7);
        CHECK(EntryOf(import, 2).key == 0);
    }
    SUBCASE("image version 0.0 holds an entry of its own, which no other pair takes as free")
    {
        // A zero key with a non-null module must not read as a free entry, so v2 lands in entry 1
        // rather than overwriting entry 0.
        CHECK(Lookup(import, v1, 0) == ErrorTextFunction(v1));
        CHECK(Lookup(import, v2, 0x50002) == ErrorTextFunction(v2));
        CHECK(Lookup(import, v1, 0) == ErrorTextFunction(v1));
        CHECK(EntryOf(import, 0).module == v1);
        CHECK(EntryOf(import, 0).key == 0);
        CHECK(EntryOf(import, 1).module == v2);
        CHECK(EntryOf(import, 1).key == 0x50002);
        CHECK(EntryOf(import, 2).module == nullptr);
    }
    SUBCASE("a module without the function is cached with a null address")
    {
        // kernel32.dll exports no HxGetOneErrorCode, yet its miss still occupies entry 0 and
        // pushes v1 to entry 1.
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        CHECK(Lookup(import, kernel, 3) == nullptr);
        CHECK(EntryOf(import, 0).module == kernel);
        CHECK(EntryOf(import, 0).key == 3);
        CHECK(Lookup(import, v1, 1) == ErrorTextFunction(v1));
        CHECK(EntryOf(import, 1).module == v1);
    }
    SUBCASE("with eight other pairs in the table a ninth gets nothing and changes nothing")
    {
        const std::vector<HMODULE> modules = SystemModules();
        // Modules 0 to 7 with keys 100 to 107 fill entries 0 to 7; v1 with key 1 matches no module
        // and no key there, so it is refused without evicting any entry.
        for (std::uint32_t i = 0; i < 8; ++i)
            LookUpHostImport(import, modules[i], 100 + i);
        CHECK(Lookup(import, v1, 1) == nullptr);
        for (std::uint32_t i = 0; i < 8; ++i) {
            CHECK(EntryOf(import, i).module == modules[i]);
            CHECK(EntryOf(import, i).key == 100 + i);
        }
    }
}

TEST_CASE("an unloaded runtime's entry goes to a runtime that finds no other")
{
    const testsupport::ScratchDirectory folder;
    hostlinktest::HostSettings settings;
    HostImport import{{}, "HxGetOneErrorCode"};
    const std::vector<HMODULE> modules = SystemModules();

    RuntimeCopy gone(folder.Path(), L"gone.dll", 3, 0);
    settings.NameModule(gone.Handle());
    REQUIRE(Resolve(import) == ErrorTextFunction(gone.Handle()));
    for (std::uint32_t i = 1; i < 8; ++i)
        LookUpHostImport(import, modules[i], 100 + i);

    // Keep the unloaded image's address range taken, so that the next runtime
    // cannot load at the same address and simply re-key the entry.
    const HMODULE goneAddress = gone.Handle();
    // SizeOfImage is read through e_lfanew while the image is still mapped, since Unload removes
    // the headers.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        reinterpret_cast<const char*>(goneAddress) + reinterpret_cast<const IMAGE_DOS_HEADER*>(goneAddress)->e_lfanew);
    const SIZE_T imageSize = nt->OptionalHeader.SizeOfImage;
    gone.Unload();
    REQUIRE(GetModuleHandleW(L"gone.dll") == nullptr);
    // Reserving the whole former range keeps next.dll off the same base; the REQUIRE also confirms
    // that the unload really freed that range.
    void* const reserved = VirtualAlloc(goneAddress, imageSize, MEM_RESERVE, PAGE_NOACCESS);
    REQUIRE(reserved == goneAddress);

    const RuntimeCopy next(folder.Path(), L"next.dll", 4, 0);
    REQUIRE(next.Handle() != goneAddress);
    settings.NameModule(next.Handle());
    CHECK(Resolve(import) == ErrorTextFunction(next.Handle()));
    CHECK(EntryOf(import, 0).module == next.Handle());
    // KeyOf(4, 0) is 4, replacing gone.dll's key 3.
    CHECK(EntryOf(import, 0).key == KeyOf(4, 0));
    CHECK(EntryOf(import, 0).address == ErrorTextFunction(next.Handle()));
    // Entries 1 to 7 are untouched: only the entry of the unloaded runtime was reclaimed.
    for (std::uint32_t i = 1; i < 8; ++i)
        CHECK(EntryOf(import, i).module == modules[i]);

    // Releases the reservation so later loads may use that address again.
    VirtualFree(reserved, 0, MEM_RELEASE);
}

namespace {

// A thread that looks the function up for its own runtime, again and again,
// while others do the same for another runtime of the same image version.
struct LookupThread {
    // Shared by every thread of one round.
    HostImport* import;
    HMODULE runtime;
    // Number of lookups this thread makes.
    int lookups;
    // Lookups that returned an address other than this thread's own runtime's.
    int wrong = 0;
};

void LookUpRepeatedly(LookupThread& thread)
{
    // The expected address is taken once, before the loop, so it does not vary during the race.
    const void* const own = ErrorTextFunction(thread.runtime);
    for (int i = 0; i < thread.lookups; ++i)
        if (Lookup(*thread.import, thread.runtime, KeyOf(1, 0)) != own)
            ++thread.wrong;
}

} // namespace

// Both copies are version 1.0, so every lookup in this test uses key 1.
TEST_CASE("runtimes of the same version that take the same entry in turn never get each other's function")
{
    // Each lookup of one runtime moves the entry away from the other, so the
    // entry changes hands all the time; fresh records make the threads race
    // for the first claim too. Bounded by rounds, not by time.
    const testsupport::ScratchDirectory folder;
    const RuntimeCopy first(folder.Path(), L"first.dll", 1, 0);
    const RuntimeCopy second(folder.Path(), L"second.dll", 1, 0);
    constexpr int kThreads = 4;
    int wrong = 0;
    for (int round = 0; round < 100 && wrong == 0; ++round) {
        HostImport import{{}, "HxGetOneErrorCode"};
        std::vector<LookupThread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.push_back(LookupThread{&import, i % 2 ? second.Handle() : first.Handle(), 10000});
        testsupport::Race race;
        for (LookupThread& thread : threads)
            race.Add([&thread] { LookUpRepeatedly(thread); });
        race.Run();
        for (const LookupThread& thread : threads)
            wrong += thread.wrong;
        // Whatever the interleaving, the entry pairs a module with its own function.
        const Pair entry = EntryOf(import, 0);
        CHECK((entry.module == first.Handle() || entry.module == second.Handle()));
        // The stored address must match whichever module ended up in the entry.
        CHECK(entry.address == ErrorTextFunction(entry.module));
    }
    CHECK(wrong == 0);
}
