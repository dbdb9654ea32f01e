#include "exports/ExportsHarness.h"

#include <doctest/doctest.h>

#include <cstring>
#include <stdexcept>

#include "standins/vara/VaraControl.h"
#include "support/TestSupport.h"

namespace exports {

namespace {

using NewHandleFn = void**(__cdecl*)(std::uint32_t size);
using SetHandleSizeFn = std::int32_t(__cdecl*)(void* handle, std::uint32_t size);
using FreeHandleFn = std::int32_t(__cdecl*)(void* handle);
using LiveHandlesFn = std::int32_t(__cdecl*)();
using FailCallFn = decltype(VaraTest_FailCall)*;
using ResetFn = decltype(VaraTest_Reset)*;

struct Runtime {
    NewHandleFn newHandle;
    SetHandleSizeFn setHandleSize;
    FreeHandleFn freeHandle;
    LiveHandlesFn liveHandles; // these four only in the full stand-in
    LiveHandlesFn damagedBlocks;
    FailCallFn failCall;
    ResetFn reset;
};

HMODULE LoadBeside(const wchar_t* name)
{
    const std::wstring path = testsupport::ProgramDirectory() + L"\\" + name;
    return LoadLibraryW(path.c_str());
}

template <class Fn>
void Bind(HMODULE module, Fn& target, const char* name)
{
    target = reinterpret_cast<Fn>(GetProcAddress(module, name));
    if (!target)
        throw std::runtime_error(std::string("missing export ") + name);
}

const Runtime& Host()
{
    static const Runtime runtime = [] {
        HMODULE vara = LoadBeside(L"vara.dll");
        if (!vara)
            throw std::runtime_error("cannot load vara.dll");
        Runtime r{};
        Bind(vara, r.newHandle, "HxNewHandleClr");
        Bind(vara, r.setHandleSize, "HxSetHandleSizeClr");
        Bind(vara, r.freeHandle, "HxFreeHandle");
        r.liveHandles = reinterpret_cast<LiveHandlesFn>(GetProcAddress(vara, "VaraTest_LiveHandles"));
        r.damagedBlocks = reinterpret_cast<LiveHandlesFn>(GetProcAddress(vara, "VaraTest_DamagedBlocks"));
        r.failCall = reinterpret_cast<FailCallFn>(GetProcAddress(vara, "VaraTest_FailCall"));
        r.reset = reinterpret_cast<ResetFn>(GetProcAddress(vara, "VaraTest_Reset"));
        return r;
    }();
    return runtime;
}

template <class Handle>
Handle NewHandle(std::uint32_t bytes)
{
    const auto handle = reinterpret_cast<Handle>(Host().newHandle(bytes));
    if (!handle)
        throw std::runtime_error("host handle");
    return handle;
}

KxHostString NewText(const std::string& text)
{
    const auto handle = NewHandle<KxHostString>(4 + static_cast<std::uint32_t>(text.size()));
    (*handle)->count = static_cast<std::int32_t>(text.size());
    std::memcpy((*handle)->text, text.data(), text.size());
    return handle;
}

std::string TextOf(KxHostString handle)
{
    return std::string((*handle)->text, static_cast<std::size_t>((*handle)->count));
}

} // namespace

std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

const Exports& Api()
{
    static const Exports api = [] {
        Host(); // the library finds the runtime among the loaded modules
        LoadBeside(L"fbwflib.dll"); // absent in a child started from a scratch folder
        HMODULE library = LoadBeside(L"kxfbwfapi.dll");
        if (!library)
            throw std::runtime_error("cannot load kxfbwfapi.dll");
        Exports e{};
        Bind(library, e.enable, "kx_fbwf_enable");
        Bind(library, e.disable, "kx_fbwf_disable");
        Bind(library, e.addVolume, "kx_fbwf_addVolume");
        Bind(library, e.removeVolume, "kx_fbwf_removeVolume");
        Bind(library, e.commitFile, "kx_fbwf_commitFile");
        Bind(library, e.restoreFile, "kx_fbwf_restoreFile");
        Bind(library, e.addExclusivePath, "kx_fbwf_addExclusivePath");
        Bind(library, e.removeExclusivePath, "kx_fbwf_removeExclusivePath");
        Bind(library, e.setCacheSizeLimit, "kx_fbwf_setCacheSizeLimit");
        Bind(library, e.setCacheCompress, "kx_fbwf_setCacheCompress");
        Bind(library, e.setCachePreallocate, "kx_fbwf_setCachePreallocate");
        Bind(library, e.getGlobalInfomation, "kx_fbwf_getGlobalInfomation");
        Bind(library, e.getProtectedVolumes, "kx_fbwf_getProtectedVolumes");
        Bind(library, e.getExclusionsOfVolume, "kx_fbwf_getExclusionsOfVolume");
        Bind(library, e.getCacheUsage, "kx_fbwf_getCacheUsage");
        Bind(library, e.getEntriesInCache, "kx_fbwf_getEntriesInCache");
        Bind(library, e.setCacheSizeLimitWord, "kx_fbwf_setCacheSizeLimit");
        return e;
    }();
    return api;
}

const SimControl& Sim()
{
    static const SimControl sim = [] {
        Api();
        HMODULE filter = GetModuleHandleW(L"fbwflib.dll");
        if (!filter)
            throw std::runtime_error("fbwflib.dll is not loaded");
        SimControl s{};
        Bind(filter, s.ResetMachine, "FbwfSim_ResetMachine");
        Bind(filter, s.Restart, "FbwfSim_Restart");
        Bind(filter, s.CacheFile, "FbwfSim_CacheFile");
        Bind(filter, s.SetReadOnly, "FbwfSim_SetReadOnly");
        Bind(filter, s.ClearScripts, "FbwfSim_ClearScripts");
        Bind(filter, s.ScriptResult, "FbwfSim_ScriptResult");
        Bind(filter, s.ScriptResultOnCall, "FbwfSim_ScriptResultOnCall");
        Bind(filter, s.ScriptFlags, "FbwfSim_ScriptFlags");
        Bind(filter, s.ScriptMemoryUsage, "FbwfSim_ScriptMemoryUsage");
        Bind(filter, s.ScriptList, "FbwfSim_ScriptList");
        Bind(filter, s.ScriptCacheRecord, "FbwfSim_ScriptCacheRecord");
        Bind(filter, s.CallCount, "FbwfSim_CallCount");
        Bind(filter, s.GetCall, "FbwfSim_GetCall");
        return s;
    }();
    return sim;
}

const SimControl& FreshSim()
{
    const SimControl& sim = Sim();
    sim.ClearScripts();
    REQUIRE(sim.ResetMachine() == 0);
    return sim;
}

FbwfSimCall SimControl::Call(const char* function, std::uint32_t nth) const
{
    FbwfSimCall call{};
    INFO(std::string(function) << " call " << nth);
    CHECK(GetCall(function, nth, &call) != 0);
    return call;
}

void SimControl::ScriptNames(const char* function, const std::wstring& characters) const
{
    ScriptNames(function, characters, static_cast<std::uint32_t>(characters.size() * sizeof(wchar_t)));
}

void SimControl::ScriptNames(const char* function, const std::wstring& characters, std::uint32_t reportedSize) const
{
    ScriptList(function, characters.data(), static_cast<std::uint32_t>(characters.size() * sizeof(wchar_t)),
               reportedSize);
}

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
    REQUIRE_MESSAGE(bool(Host().failCall), "the runtime has no test controls");
    const std::int32_t everyCall = 0;
    Host().failCall(VaraArrayResize, everyCall, code);
}

void ResetHost()
{
    if (Host().reset)
        Host().reset();
}

template <class Handle>
RuntimeHandle<Handle>::RuntimeHandle(Handle handle) : handle(handle)
{
}

template <class Handle>
RuntimeHandle<Handle>::~RuntimeHandle()
{
    Host().freeHandle(handle);
}

template class RuntimeHandle<KxHostString>;
template class RuntimeHandle<KxHostStringArray>;
template class RuntimeHandle<KxHostNumberArray>;

HostString::HostString(const std::string& text) : RuntimeHandle(NewText(text)) {}

std::string HostString::Text() const
{
    return TextOf(handle);
}

HostStringArray::HostStringArray() : RuntimeHandle(NewHandle<KxHostStringArray>(4)) {}

HostStringArray::~HostStringArray()
{
    for (std::int32_t i = 0; i < Count(); ++i)
        if (KxHostString element = (*handle)->elements[i])
            Host().freeHandle(element);
}

std::vector<std::string> HostStringArray::Texts() const
{
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < Count(); ++i) {
        const KxHostString element = (*handle)->elements[i];
        texts.push_back(element ? TextOf(element) : std::string("<null handle>"));
    }
    return texts;
}

void HostStringArray::Fill(const std::vector<std::string>& texts)
{
    const std::int32_t n = static_cast<std::int32_t>(texts.size());
    if (Host().setHandleSize(handle, 4 + 4 * static_cast<std::uint32_t>(n)) != 0)
        throw std::runtime_error("host resize");
    for (std::int32_t i = 0; i < n; ++i)
        (*handle)->elements[i] = NewText(texts[static_cast<std::size_t>(i)]);
    (*handle)->count = n;
}

HostNumberArray::HostNumberArray() : RuntimeHandle(NewHandle<KxHostNumberArray>(4)) {}

std::vector<std::uint64_t> HostNumberArray::Values() const
{
    std::vector<std::uint64_t> values(static_cast<std::size_t>(Count()));
    if (!values.empty())
        std::memcpy(values.data(), (*handle)->elements, values.size() * sizeof(std::uint64_t));
    return values;
}

std::int32_t CacheListing::Run()
{
    return Api().getEntriesInCache(&count, volumes.Get(), fileNames.Get(), cacheSizes.Get(), openHandles.Get(),
                                   error.Get());
}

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

const std::vector<ExportCall>& EveryExport()
{
    static const std::uint8_t one = 1;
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
    };
    return calls;
}

} // namespace exports

namespace doctest {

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

String StringMaker<std::vector<std::uint64_t>>::convert(const std::vector<std::uint64_t>& values)
{
    std::string shown = "{";
    for (std::uint64_t value : values)
        shown += (shown.size() > 1 ? ", " : "") + std::to_string(value);
    return (shown + "}").c_str();
}

} // namespace doctest
