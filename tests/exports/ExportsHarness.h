#pragma once
// The test program plays the host: it loads kxfbwfapi.dll and the stand-in
// runtime by path, calls the sixteen exports through cdecl pointers, and
// builds its string and array handles with the runtime's own functions so
// that the library can resize them.
#include <doctest/doctest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostclient/HostNumberArray.h"
#include "hostclient/HostString.h"
#include "hostclient/HostStringArray.h"
#include "kxfbwfapi.h"
#include "standins/fbwflib/FbwfSimControl.h"

namespace exports {

struct Exports {
    decltype(&kx_fbwf_enable) enable;
    decltype(&kx_fbwf_disable) disable;
    decltype(&kx_fbwf_addVolume) addVolume;
    decltype(&kx_fbwf_removeVolume) removeVolume;
    decltype(&kx_fbwf_commitFile) commitFile;
    decltype(&kx_fbwf_restoreFile) restoreFile;
    decltype(&kx_fbwf_addExclusivePath) addExclusivePath;
    decltype(&kx_fbwf_removeExclusivePath) removeExclusivePath;
    decltype(&kx_fbwf_setCacheSizeLimit) setCacheSizeLimit;
    decltype(&kx_fbwf_setCacheCompress) setCacheCompress;
    decltype(&kx_fbwf_setCachePreallocate) setCachePreallocate;
    decltype(&kx_fbwf_getGlobalInfomation) getGlobalInfomation;
    decltype(&kx_fbwf_getProtectedVolumes) getProtectedVolumes;
    decltype(&kx_fbwf_getExclusionsOfVolume) getExclusionsOfVolume;
    decltype(&kx_fbwf_getCacheUsage) getCacheUsage;
    decltype(&kx_fbwf_getEntriesInCache) getEntriesInCache;
    decltype(&kx_fbwf_getFilterKind) getFilterKind;
    // kx_fbwf_setCacheSizeLimit once more, as a host may push its argument:
    // a whole word, of which only the low 16 bits are the limit.
    std::int32_t(__cdecl* setCacheSizeLimitWord)(std::uint32_t sizeLimitWord, KxHostString error);
};

// The stand-in write filter's control functions, looked up at run time so that
// this program also starts where no fbwflib.dll lies beside it.
struct SimControl {
    decltype(FbwfSim_ResetMachine)* ResetMachine;
    decltype(FbwfSim_Restart)* Restart;
    decltype(FbwfSim_CacheFile)* CacheFile;
    decltype(FbwfSim_SetReadOnly)* SetReadOnly;
    decltype(FbwfSim_ClearScripts)* ClearScripts;
    decltype(FbwfSim_ScriptResult)* ScriptResult;
    decltype(FbwfSim_ScriptResultOnCall)* ScriptResultOnCall;
    decltype(FbwfSim_ScriptFlags)* ScriptFlags;
    decltype(FbwfSim_ScriptMemoryUsage)* ScriptMemoryUsage;
    decltype(FbwfSim_ScriptList)* ScriptList;
    decltype(FbwfSim_ScriptCacheRecord)* ScriptCacheRecord;
    decltype(FbwfSim_CallCount)* CallCount;
    decltype(FbwfSim_GetCall)* GetCall;

    // The call's record; a failed check when there is no such call.
    FbwfSimCall Call(const char* function, std::uint32_t nth = 1) const;
    // A list buffer as the write filter delivers it.
    void ScriptNames(const char* function, const std::wstring& characters) const;
    void ScriptNames(const char* function, const std::wstring& characters, std::uint32_t reportedSize) const;
    // One cache record: the fixed part, then the name's characters.
    void ScriptRecord(const wchar_t* volume, std::uint32_t cacheSize, std::uint32_t openHandles,
                      const std::wstring& name) const;
};

// Loads the runtime, the write filter (if it lies beside this program) and the
// library from this program's folder, once per process.
const Exports& Api();
// The write filter's control functions, the machine reset and every script
// cleared.
const SimControl& FreshSim();
const SimControl& Sim();

// Handles alive in the runtime, or -1 when it cannot tell.
std::int32_t LiveHostHandles();
// Host blocks written outside their bounds (the runtime keeps guard bytes
// around each), or -1 when it cannot tell.
std::int32_t DamagedHostBlocks();
// Makes the runtime's HxArrayResize fail with `code` until ResetHost.
void FailHostResize(std::int32_t code);
void ResetHost();

// The runtime the test program plays the host with, loaded once for the
// process.
const hostclient::HostRuntime& Runtime();

// The host's handles, made with that runtime.
class HostString : public hostclient::HostString {
public:
    explicit HostString(const std::string& text = std::string()) : hostclient::HostString(Runtime(), text) {}
};

class HostStringArray : public hostclient::HostStringArray {
public:
    HostStringArray() : hostclient::HostStringArray(Runtime()) {}
    // An element without a handle shows as such in a failure message.
    std::vector<std::string> Texts() const { return hostclient::HostStringArray::Texts("<null handle>"); }
};

class HostNumberArray : public hostclient::HostNumberArray {
public:
    HostNumberArray() : hostclient::HostNumberArray(Runtime()) {}
};

// The text an untouched error handle keeps.
inline constexpr const char* kSentinel = "sentinel: the caller's own text";

// The four result arrays of a cache listing.
struct CacheListing {
    HostStringArray volumes;
    HostStringArray fileNames;
    HostNumberArray cacheSizes;
    HostNumberArray openHandles;
    HostString error{kSentinel};
    std::int32_t count = -1;

    std::int32_t Run();
};

// Protected volumes (or a volume's exclusions) as the host receives them.
std::vector<std::string> ProtectedVolumes(std::uint8_t session);
std::vector<std::string> ExclusionsOf(std::uint8_t session, const std::string& volume);

// The write filter the library chose, as kx_fbwf_getFilterKind names it.
std::string FilterKind();

// Each of the sixteen exports (and kx_fbwf_getFilterKind) called with valid arguments and a given error
// handle.
struct ExportCall {
    const char* name;
    std::int32_t (*invoke)(KxHostString error);
};
const std::vector<ExportCall>& EveryExport();

} // namespace exports

// Lists in failure messages.
namespace doctest {
template <>
struct StringMaker<std::vector<std::string>> {
    static String convert(const std::vector<std::string>& texts);
};
template <>
struct StringMaker<std::vector<std::uint64_t>> {
    static String convert(const std::vector<std::uint64_t>& values);
};
} // namespace doctest
