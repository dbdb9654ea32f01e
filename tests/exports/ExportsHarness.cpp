/*
 * Loads the host runtime, fbwflib.dll and kxfbwfapi.dll once per process and binds their exports
 * into tables the tests call. Runtime, Api and Sim are function-local statics built on first use,
 * in a fixed order: Api touches Runtime so the runtime module is loaded before the library, and
 * Sim calls Api so fbwflib.dll has been loaded before its handle is looked up. The runtime's test
 * controls are looked up once in Host, and their wrappers answer -1 or do nothing when a control
 * is absent. The remaining helpers make one export call with a sentinel error string, check the
 * result and return plain strings; EveryExport offers one ready call per export.
 */
#include "exports/ExportsHarness.h"

#include <doctest/doctest.h>

#include <cstring>
#include <stdexcept>

#include "standins/vara/VaraControl.h"
#include "support/ExportBinder.h"
#include "support/TestSupport.h"

namespace exports {

namespace {

using testsupport::BindExport;
using testsupport::FindExport;

using LiveHandlesFn = std::int32_t(__cdecl*)();
using FailCallFn = decltype(VaraTest_FailCall)*;
using ResetFn = decltype(VaraTest_Reset)*;

// The stand-in runtime's test controls; all null in a runtime without them.
struct TestControls {
    LiveHandlesFn liveHandles;
    LiveHandlesFn damagedBlocks;
    FailCallFn failCall;
    ResetFn reset;
};

// Looked up once, the first time a control is used; this builds the runtime through Runtime() if
// no test has yet.
const TestControls& Host()
{
    static const TestControls controls = [] {
        const HMODULE vara = Runtime().Module();
        TestControls c{};
        c.liveHandles = FindExport<decltype(VaraTest_LiveHandles)>(vara, "VaraTest_LiveHandles");
        c.damagedBlocks = FindExport<decltype(VaraTest_DamagedBlocks)>(vara, "VaraTest_DamagedBlocks");
        c.failCall = FindExport<decltype(VaraTest_FailCall)>(vara, "VaraTest_FailCall");
        c.reset = FindExport<decltype(VaraTest_Reset)>(vara, "VaraTest_Reset");
        return c;
    }();
    return controls;
}

// Loaded for the rest of the process, as a host keeps them.
HMODULE LoadBeside(const wchar_t* name)
{
    // A full path from ProgramFile, so only the copy in the program's folder is loaded; a missing
    // file gives a null handle.
    return LoadLibraryW(testsupport::ProgramFile(name).c_str());
}

} // namespace

// The static reference is bound once; initialisation of a function-local static is thread-safe in
// C++11, so racing first calls build one runtime.
const hostclient::HostRuntime& Runtime()
{
    // Never unloaded, as a host keeps its runtime: handles may be freed up to
    // the process's end.
    static const hostclient::HostRuntime& runtime = *new hostclient::HostRuntime(testsupport::ProgramDirectory());
    return runtime;
}

const Exports& Api()
{
    // Throwing leaves the static unset, so the next call tries the whole load again.
    static const Exports api = [] {
        Runtime();                  // the library finds the runtime among the loaded modules
        LoadBeside(L"fbwflib.dll"); // absent in a child started from a scratch folder
        HMODULE library = LoadBeside(L"kxfbwfapi.dll");
        // Only the library's load is checked; a missing fbwflib.dll is left for Sim to report.
        if (!library)
            throw std::runtime_error("cannot load kxfbwfapi.dll");
        Exports e{};
        e.enable = KX_BIND_EXPORT(library, kx_fbwf_enable);
        e.disable = KX_BIND_EXPORT(library, kx_fbwf_disable);
        e.addVolume = KX_BIND_EXPORT(library, kx_fbwf_addVolume);
        e.removeVolume = KX_BIND_EXPORT(library, kx_fbwf_removeVolume);
        e.commitFile = KX_BIND_EXPORT(library, kx_fbwf_commitFile);
        e.restoreFile = KX_BIND_EXPORT(library, kx_fbwf_restoreFile);
        e.addExclusivePath = KX_BIND_EXPORT(library, kx_fbwf_addExclusivePath);
        e.removeExclusivePath = KX_BIND_EXPORT(library, kx_fbwf_removeExclusivePath);
        e.setCacheSizeLimit = KX_BIND_EXPORT(library, kx_fbwf_setCacheSizeLimit);
        e.setCacheCompress = KX_BIND_EXPORT(library, kx_fbwf_setCacheCompress);
        e.setCachePreallocate = KX_BIND_EXPORT(library, kx_fbwf_setCachePreallocate);
        e.getGlobalInfomation = KX_BIND_EXPORT(library, kx_fbwf_getGlobalInfomation);
        e.getProtectedVolumes = KX_BIND_EXPORT(library, kx_fbwf_getProtectedVolumes);
        e.getExclusionsOfVolume = KX_BIND_EXPORT(library, kx_fbwf_getExclusionsOfVolume);
        e.getCacheUsage = KX_BIND_EXPORT(library, kx_fbwf_getCacheUsage);
        e.getEntriesInCache = KX_BIND_EXPORT(library, kx_fbwf_getEntriesInCache);
        e.getFilterKind = KX_BIND_EXPORT(library, kx_fbwf_getFilterKind);
        // A second pointer to the same kx_fbwf_setCacheSizeLimit entry, typed as
        // setCacheSizeLimitWord is declared.
        BindExport(library, e.setCacheSizeLimitWord, "kx_fbwf_setCacheSizeLimit");
        return e;
    }();
    return api;
}

const SimControl& Sim()
{
    static const SimControl sim = [] {
        Api();
        // GetModuleHandleW only finds a module already loaded, here by Api; in a folder without
        // fbwflib.dll this throws.
        HMODULE filter = GetModuleHandleW(L"fbwflib.dll");
        if (!filter)
            throw std::runtime_error("fbwflib.dll is not loaded");
        SimControl s{};
        s.ResetMachine = KX_BIND_EXPORT(filter, FbwfSim_ResetMachine);
        s.Restart = KX_BIND_EXPORT(filter, FbwfSim_Restart);
        s.CacheFile = KX_BIND_EXPORT(filter, FbwfSim_CacheFile);
        s.SetReadOnly = KX_BIND_EXPORT(filter, FbwfSim_SetReadOnly);
        s.ClearScripts = KX_BIND_EXPORT(filter, FbwfSim_ClearScripts);
        s.ScriptResult = KX_BIND_EXPORT(filter, FbwfSim_ScriptResult);
        s.ScriptResultOnCall = KX_BIND_EXPORT(filter, FbwfSim_ScriptResultOnCall);
        s.ScriptFlags = KX_BIND_EXPORT(filter, FbwfSim_ScriptFlags);
        s.ScriptMemoryUsage = KX_BIND_EXPORT(filter, FbwfSim_ScriptMemoryUsage);
        s.ScriptList = KX_BIND_EXPORT(filter, FbwfSim_ScriptList);
        s.ScriptCacheRecord = KX_BIND_EXPORT(filter, FbwfSim_ScriptCacheRecord);
        s.CallCount = KX_BIND_EXPORT(filter, FbwfSim_CallCount);
        s.GetCall = KX_BIND_EXPORT(filter, FbwfSim_GetCall);
        return s;
    }();
    return sim;
}

// Scripts are cleared and the machine reset on each call, so a test that starts with it sees no
// state of an earlier test; a failed reset stops the test.
const SimControl& FreshSim()
{
    const SimControl& sim = Sim();
    sim.ClearScripts();
    REQUIRE(sim.ResetMachine() == 0);
    return sim;
}

// A missing nth call fails the CHECK, labelled with the function and number, but a zeroed record
// still comes back so the test goes on.
FbwfSimCall SimControl::Call(const char* function, std::uint32_t nth) const
{
    FbwfSimCall call{};
    INFO(std::string(function) << " call " << nth);
    CHECK(GetCall(function, nth, &call) != 0);
    return call;
}

// The reported size is the real byte size: L"C:\0D:\0"s holds 6 characters, so 12. The size comes
// from the wstring, so embedded NULs are kept.
void SimControl::ScriptNames(const char* function, const std::wstring& characters) const
{
    ScriptNames(function, characters, static_cast<std::uint32_t>(characters.size() * sizeof(wchar_t)));
}

// The data sent is always the whole string; reportedSize is passed apart so a test can make the
// list claim another size.
void SimControl::ScriptNames(const char* function, const std::wstring& characters, std::uint32_t reportedSize) const
{
    ScriptList(function, characters.data(), static_cast<std::uint32_t>(characters.size() * sizeof(wchar_t)),
               reportedSize);
}

// Builds a record of three 32-bit fields, cache size, open handles and the name's byte count,
// followed by the name without a terminator: L"\\1" has 2 characters, so nameBytes is 4 and the
// record 16 bytes. Its size is given both as the data length and as the reported size.
void SimControl::ScriptRecord(const wchar_t* volume, std::uint32_t cacheSize, std::uint32_t openHandles,
                              const std::wstring& name) const
{
    const std::uint32_t nameBytes = static_cast<std::uint32_t>(name.size() * sizeof(wchar_t));
    std::vector<std::uint8_t> record(12 + nameBytes);
    const std::uint32_t fixed[3] = {cacheSize, openHandles, nameBytes};
    std::memcpy(record.data(), fixed, sizeof fixed);
    std::memcpy(record.data() + 12, name.data(), nameBytes);
    ScriptCacheRecord(volume, record.data(), static_cast<std::uint32_t>(record.size()),
                      static_cast<std::uint32_t>(record.size()));
}

// -1 when the runtime has no such control.
std::int32_t LiveHostHandles()
{
    return Host().liveHandles ? Host().liveHandles() : -1;
}

std::int32_t DamagedHostBlocks()
{
    return Host().damagedBlocks ? Host().damagedBlocks() : -1;
}

void FailHostResize(std::int32_t code)
{
    // Stops the test when the runtime lacks the control; 0, named everyCall here, is passed as the
    // call number.
    REQUIRE_MESSAGE(bool(Host().failCall), "the runtime has no test controls");
    const std::int32_t everyCall = 0;
    Host().failCall(VaraArrayResize, everyCall, code);
}

// Does nothing in a runtime without the control.
void ResetHost()
{
    if (Host().reset)
        Host().reset();
}

std::int32_t CacheListing::Run()
{
    return Api().getEntriesInCache(&count, volumes.Get(), fileNames.Get(), cacheSizes.Get(), openHandles.Get(),
                                   error.Get());
}

// The sentinel must come back unchanged, so a call that returns 0 but writes an error still fails.
std::vector<std::string> ProtectedVolumes(std::uint8_t session)
{
    HostStringArray volumes;
    HostString error(kSentinel);
    CHECK(Api().getProtectedVolumes(&session, volumes.Get(), error.Get()) == 0);
    CHECK(error.Text() == kSentinel);
    return volumes.Texts();
}

std::vector<std::string> ExclusionsOf(std::uint8_t session, const std::string& volume)
{
    HostStringArray exclusions;
    HostString name(volume);
    HostString error(kSentinel);
    CHECK(Api().getExclusionsOfVolume(&session, name.Get(), exclusions.Get(), error.Get()) == 0);
    CHECK(error.Text() == kSentinel);
    return exclusions.Texts();
}

std::string FilterKind()
{
    HostString kind;
    HostString error(kSentinel);
    // A REQUIRE, because the kind text means nothing after a failed call.
    REQUIRE(Api().getFilterKind(kind.Get(), error.Get()) == 0);
    CHECK(error.Text() == kSentinel);
    return kind.Text();
}

const std::vector<ExportCall>& EveryExport()
{
    // Static so the capture-less lambdas below can pass its address; each entry builds its own
    // inputs on C: and \a.
    static const std::uint8_t one = 1;
    // clang-format off
    static const std::vector<ExportCall> calls = {
        {"enable", [](KxHostString e) { return Api().enable(e); }},
        {"disable", [](KxHostString e) { return Api().disable(e); }},
        {"addVolume", [](KxHostString e) { HostString v("C:"); return Api().addVolume(v.Get(), e); }},
        {"removeVolume", [](KxHostString e) { HostString v("C:"); return Api().removeVolume(v.Get(), &one, e); }},
        {"commitFile", [](KxHostString e) { HostString v("C:"), p("\\a"); return Api().commitFile(v.Get(), p.Get(), e); }},
        {"restoreFile", [](KxHostString e) { HostString v("C:"), p("\\a"); return Api().restoreFile(v.Get(), p.Get(), e); }},
        {"addExclusivePath", [](KxHostString e) { HostString v("C:"), p("\\a"); return Api().addExclusivePath(v.Get(), p.Get(), e); }},
        {"removeExclusivePath", [](KxHostString e) { HostString v("C:"), p("\\a"); return Api().removeExclusivePath(v.Get(), p.Get(), e); }},
        {"setCacheSizeLimit", [](KxHostString e) { return Api().setCacheSizeLimit(64, e); }},
        {"setCacheCompress", [](KxHostString e) { return Api().setCacheCompress(&one, e); }},
        {"setCachePreallocate", [](KxHostString e) { return Api().setCachePreallocate(&one, e); }},
        {"getGlobalInfomation", [](KxHostString e) { std::uint8_t a, c, d; std::uint64_t b; return Api().getGlobalInfomation(&one, &a, &b, &c, &d, e); }},
        {"getProtectedVolumes", [](KxHostString e) { HostStringArray a; return Api().getProtectedVolumes(&one, a.Get(), e); }},
        {"getExclusionsOfVolume", [](KxHostString e) { HostString v("C:"); HostStringArray a; return Api().getExclusionsOfVolume(&one, v.Get(), a.Get(), e); }},
        {"getCacheUsage", [](KxHostString e) { std::uint64_t a, b; return Api().getCacheUsage(&a, &b, e); }},
        {"getEntriesInCache", [](KxHostString e) { CacheListing l; return Api().getEntriesInCache(&l.count, l.volumes.Get(), l.fileNames.Get(), l.cacheSizes.Get(), l.openHandles.Get(), e); }},
        {"getFilterKind", [](KxHostString e) { HostString kind; return Api().getFilterKind(kind.Get(), e); }},
    };
    // clang-format on
    return calls;
}

} // namespace exports

namespace doctest {

// Prints a list as {"a", "b"}; a comma comes before each text once something follows the opening
// brace.
String StringMaker<std::vector<std::string>>::convert(const std::vector<std::string>& texts)
{
    std::string shown = "{";
    for (const std::string& text : texts) {
        shown += shown.size() > 1 ? ", \"" : "\"";
        for (char c : text)
            shown += c ? std::string(1, c) : std::string("\\0"); // a NUL would end the message
        shown += "\"";
    }
    return (shown + "}").c_str();
}

// Same layout for numbers: {1, 2}.
String StringMaker<std::vector<std::uint64_t>>::convert(const std::vector<std::uint64_t>& values)
{
    std::string shown = "{";
    for (std::uint64_t value : values)
        shown += (shown.size() > 1 ? ", " : "") + std::to_string(value);
    return (shown + "}").c_str();
}

} // namespace doctest
