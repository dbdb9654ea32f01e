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

#include "standins/fbwflib/FbwfSimControl.h"

namespace exports {

// A host handle: a pointer to a pointer to a block that starts with a count.
struct Block {
    std::int32_t count;
};
using Handle = Block**;

struct Exports {
    std::int32_t(__cdecl* enable)(Handle error);
    std::int32_t(__cdecl* disable)(Handle error);
    std::int32_t(__cdecl* addVolume)(Handle volume, Handle error);
    std::int32_t(__cdecl* removeVolume)(Handle volume, const std::uint8_t* removeExclusions, Handle error);
    std::int32_t(__cdecl* commitFile)(Handle volume, Handle path, Handle error);
    std::int32_t(__cdecl* restoreFile)(Handle volume, Handle path, Handle error);
    std::int32_t(__cdecl* addExclusivePath)(Handle volume, Handle path, Handle error);
    std::int32_t(__cdecl* removeExclusivePath)(Handle volume, Handle path, Handle error);
    std::int32_t(__cdecl* setCacheSizeLimit)(std::uint32_t sizeLimitWord, Handle error);
    std::int32_t(__cdecl* setCacheCompress)(const std::uint8_t* enable, Handle error);
    std::int32_t(__cdecl* setCachePreallocate)(const std::uint8_t* enable, Handle error);
    std::int32_t(__cdecl* getGlobalInfomation)(const std::uint8_t* session, std::uint8_t* filterEnabled,
                                               std::uint64_t* cacheThreshold, std::uint8_t* compression,
                                               std::uint8_t* preallocation, Handle error);
    std::int32_t(__cdecl* getProtectedVolumes)(const std::uint8_t* session, Handle volumes, Handle error);
    std::int32_t(__cdecl* getExclusionsOfVolume)(const std::uint8_t* session, Handle volume, Handle exclusions,
                                                 Handle error);
    std::int32_t(__cdecl* getCacheUsage)(std::uint64_t* directoryUsage, std::uint64_t* dataUsage, Handle error);
    std::int32_t(__cdecl* getEntriesInCache)(std::int32_t* count, Handle volumes, Handle fileNames,
                                             Handle cacheSizes, Handle openHandleCounts, Handle error);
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

// A string handle of the runtime, released when the scope ends.
class HostString {
public:
    explicit HostString(const std::string& text = std::string());
    ~HostString();
    HostString(const HostString&) = delete;
    HostString& operator=(const HostString&) = delete;

    Handle Get() const { return handle; }
    std::string Text() const;

private:
    Handle handle;
};

// An array handle of the runtime (count 0 when made), released with its
// elements when the scope ends.
class HostArray {
public:
    enum Kind { Strings, Numbers };
    explicit HostArray(Kind kind);
    ~HostArray();
    HostArray(const HostArray&) = delete;
    HostArray& operator=(const HostArray&) = delete;

    Handle Get() const { return handle; }
    std::int32_t Count() const { return (*handle)->count; }
    std::vector<std::string> Texts() const;
    std::vector<std::uint64_t> Values() const;
    // Puts strings into a string array as a host would before a call.
    void Fill(const std::vector<std::string>& texts);

private:
    Kind kind;
    Handle handle;
};

// The text an untouched error handle keeps.
inline constexpr const char* kSentinel = "sentinel: the caller's own text";

// The four result arrays of a cache listing.
struct CacheListing {
    HostArray volumes{HostArray::Strings};
    HostArray fileNames{HostArray::Strings};
    HostArray cacheSizes{HostArray::Numbers};
    HostArray openHandles{HostArray::Numbers};
    HostString error{kSentinel};
    std::int32_t count = -1;

    std::int32_t Run();
};

// Protected volumes (or a volume's exclusions) as the host receives them.
std::vector<std::string> ProtectedVolumes(std::uint8_t session);
std::vector<std::string> ExclusionsOf(std::uint8_t session, const std::string& volume);

// Each of the sixteen exports called with valid arguments and a given error
// handle.
struct ExportCall {
    const char* name;
    std::int32_t (*invoke)(Handle error);
};
const std::vector<ExportCall>& EveryExport();

std::wstring ProgramPath();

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
