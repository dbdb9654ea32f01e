// The list queries per name and the cache listing per entry, at 1,000,
// 10,000 and 100,000 names or cached files, each beside its floor from the
// same run. The write filter serves scripted lists and records from memory,
// so the figures are the library's work (plus the stand-ins' constant cost
// per call), not file input and output.
//
// The floors make the same write-filter calls and the same host calls
// (each new array element gets an empty string first, then its text), and
// write the same arrays, which are checked equal to the library's. The list
// floor orders names by one sort key each (LCMapStringW, LCMAP_SORTKEY with
// NORM_IGNORECASE, the order of CompareStringW) and takes two names for one
// when they are equal ignoring case alone (upper-cased, ordinal), keeping the
// first spelling: the library's rule.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRuntime.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FloorHost.h"
#include "hostclient/HostNumberArray.h"
#include "hostclient/HostString.h"
#include "hostclient/HostStringArray.h"
#include "standins/fbwflib/FbwfSimControl.h"

namespace {

using bench::Bind;
using bench::Runtime;

struct Block {
    std::int32_t count;
};
using Handle = Block**;

constexpr std::int32_t kByteArray = 5;
constexpr std::uint32_t kMoreData = 234;
constexpr std::uint32_t kNoMoreFiles = 18;

struct Functions {
    KxFbwfGetEntriesInCacheFn getEntriesInCache;
    KxFbwfGetProtectedVolumesFn getProtectedVolumes;
    KxFbwfGetExclusionsOfVolumeFn getExclusionsOfVolume;
    decltype(FbwfSim_ClearScripts)* clearScripts;
    decltype(FbwfSim_ScriptList)* scriptList;
    decltype(FbwfSim_ScriptCacheRecord)* scriptCacheRecord;
    // The write filter, called directly by the floors.
    std::uint32_t(__stdcall* getVolumeList)(std::uint32_t current, void* buffer, std::uint32_t* size);
    std::uint32_t(__stdcall* getExclusionList)(const wchar_t* volume, std::uint32_t current, void* buffer,
                                               std::uint32_t* size);
    std::uint32_t(__stdcall* findFirst)(const wchar_t* volume, void* record, std::uint32_t* size);
    std::uint32_t(__stdcall* findNext)(void* record, std::uint32_t* size);
    std::uint32_t(__stdcall* findClose)();
};

Functions Load()
{
    const std::wstring bin = bench::BinFolder();
    Runtime();
    HMODULE filter = LoadLibraryW((bin + L"fbwflib.dll").c_str());
    HMODULE library = LoadLibraryW((bin + L"kxfbwfapi.dll").c_str());
    if (!filter || !library)
        bench::Fail("cannot load the library or the stand-ins");
    Functions f{};
    Bind(library, f.getEntriesInCache, "kx_fbwf_getEntriesInCache");
    Bind(library, f.getProtectedVolumes, "kx_fbwf_getProtectedVolumes");
    Bind(library, f.getExclusionsOfVolume, "kx_fbwf_getExclusionsOfVolume");
    Bind(filter, f.clearScripts, "FbwfSim_ClearScripts");
    Bind(filter, f.scriptList, "FbwfSim_ScriptList");
    Bind(filter, f.scriptCacheRecord, "FbwfSim_ScriptCacheRecord");
    Bind(filter, f.getVolumeList, "FbwfGetVolumeList");
    Bind(filter, f.getExclusionList, "FbwfGetExclusionList");
    Bind(filter, f.findFirst, "FbwfFindFirst");
    Bind(filter, f.findNext, "FbwfFindNext");
    Bind(filter, f.findClose, "FbwfFindClose");
    return f;
}

const Functions& Api()
{
    static const Functions functions = Load();
    return functions;
}

// The host's arrays, made with the benchmark's runtime.
struct StringArray : hostclient::HostStringArray {
    StringArray() : HostStringArray(Runtime()) {}
};
struct NumberArray : hostclient::HostNumberArray {
    NumberArray() : HostNumberArray(Runtime()) {}
};

// The floors write the arrays through the bare block layout.
template <class Array>
Handle AsFloorHandle(const Array& array)
{
    return reinterpret_cast<Handle>(array.Get());
}

// ---- The floors' host calls, each resolved afresh at every call.

struct FloorHost {
    bench::FloorHostFunction<std::int32_t(__cdecl*)(Handle, std::uint32_t)> setHandleSizeClr{"HxSetHandleSizeClr"};
    bench::FloorHostFunction<std::int32_t(__cdecl*)(std::int32_t, std::int32_t, Handle*, std::int32_t)> arrayResize{
        "HxArrayResize"};
};

FloorHost& Host()
{
    static FloorHost host;
    return host;
}

void FloorWriteBytes(const char* bytes, std::int32_t length, Handle* element)
{
    if (Host().arrayResize.Resolve()(kByteArray, 1, element, length) != 0)
        bench::Fail("HxArrayResize");
    (**element)->count = length;
    std::memcpy(**element + 1, bytes, static_cast<std::size_t>(length));
}

void FloorWriteText(const wchar_t* text, int length, Handle* element)
{
    char ansi[1024];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, ansi, sizeof ansi, nullptr, nullptr);
    FloorWriteBytes(ansi, bytes, element);
}

Handle* Elements(Handle array)
{
    return reinterpret_cast<Handle*>(*array + 1);
}

// A fresh array of the benchmark (count 0) grows to `count` elements.
void FloorSizeArray(Handle array, std::int32_t count, std::uint32_t elementSize, bool strings)
{
    if (Host().setHandleSizeClr.Resolve()(array, 4 + elementSize * static_cast<std::uint32_t>(count)) != 0)
        bench::Fail("HxSetHandleSizeClr");
    if (strings)
        for (std::int32_t i = 0; i < count; ++i)
            FloorWriteBytes(nullptr, 0, Elements(array) + i);
    (*array)->count = count;
}

// ---- The list floor: names in sort-key order, duplicates dropped.

struct Name {
    const wchar_t* text;
    int length;
    std::uint32_t key; // offset of its sort key in the key bytes
};

class SortedNames {
public:
    // Splits `characters` characters of NUL-terminated names; an unterminated
    // tail is no name.
    void Split(const wchar_t* buffer, std::uint32_t characters)
    {
        names.clear();
        keys.clear();
        std::uint32_t start = 0;
        for (std::uint32_t i = 0; i < characters; ++i) {
            if (buffer[i] != L'\0')
                continue;
            if (i > start)
                Add(buffer + start, static_cast<int>(i - start));
            start = i + 1;
        }
        Order();
    }
    const std::vector<Name>& Names() const { return names; }

private:
    void Add(const wchar_t* text, int length)
    {
        const std::uint32_t offset = static_cast<std::uint32_t>(keys.size());
        keys.resize(offset + 4 * static_cast<std::size_t>(length) + 64);
        const int bytes =
            LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text, length,
                         reinterpret_cast<wchar_t*>(&keys[offset]), static_cast<int>(keys.size() - offset));
        if (bytes <= 0)
            bench::Fail("no sort key");
        keys.resize(offset + static_cast<std::size_t>(bytes));
        names.push_back({text, length, offset});
    }

    const char* Key(const Name& name) const { return &keys[name.key]; }

    static bool SameIgnoringCase(const Name& a, const Name& b)
    {
        if (a.length != b.length)
            return false;
        wchar_t upperA[512], upperB[512];
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, a.text, a.length, upperA, 512);
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, b.text, b.length, upperB, 512);
        return std::wmemcmp(upperA, upperB, static_cast<std::size_t>(a.length)) == 0;
    }

    void Order()
    {
        std::stable_sort(names.begin(), names.end(),
                         [this](const Name& a, const Name& b) { return std::strcmp(Key(a), Key(b)) < 0; });
        // Only names of one sort key can be one name; the first spelling stays.
        std::vector<Name> kept;
        kept.reserve(names.size());
        std::size_t run = 0;
        for (const Name& name : names) {
            if (!kept.empty() && std::strcmp(Key(kept.back()), Key(name)) != 0)
                run = kept.size();
            const bool duplicate = std::any_of(kept.begin() + static_cast<std::ptrdiff_t>(run), kept.end(),
                                               [&](const Name& earlier) { return SameIgnoringCase(earlier, name); });
            if (!duplicate)
                kept.push_back(name);
        }
        names.swap(kept);
    }

    std::vector<Name> names;
    std::vector<char> keys;
};

// The size query, then the fetch of a list of names.
template <class Query>
void FloorFetchList(Query query, void* sizeQueryBuffer, std::vector<wchar_t>& buffer, std::uint32_t& characters)
{
    std::uint32_t size = 0;
    characters = 0;
    const std::uint32_t asked = query(sizeQueryBuffer, &size);
    if (asked == 0)
        return;
    if (asked != kMoreData)
        bench::Fail("list size query");
    buffer.assign(size / 2 + 1, L'\0');
    const std::uint32_t reported = size;
    if (query(buffer.data(), &size) != 0)
        bench::Fail("list fetch");
    characters = reported / 2;
}

void FloorWriteNames(const SortedNames& sorted, Handle array)
{
    const std::vector<Name>& names = sorted.Names();
    if (names.empty())
        return;
    FloorSizeArray(array, static_cast<std::int32_t>(names.size()), 4, true);
    for (std::size_t i = 0; i < names.size(); ++i)
        FloorWriteText(names[i].text, names[i].length, Elements(array) + i);
}

enum class Query { Volumes, Exclusions };

void FloorQuery(Query query, Handle result)
{
    static std::vector<wchar_t> buffer;
    static SortedNames sorted;
    std::uint32_t characters = 0;
    if (query == Query::Volumes) {
        FloorFetchList([](void* b, std::uint32_t* size) { return Api().getVolumeList(1, b, size); }, nullptr, buffer,
                       characters);
    } else {
        std::uint32_t scratch = 0;
        FloorFetchList([](void* b, std::uint32_t* size) { return Api().getExclusionList(L"", 1, b, size); }, &scratch,
                       buffer, characters);
    }
    sorted.Split(buffer.data(), characters);
    FloorWriteNames(sorted, result);
}

// ---- The listing floor: the find protocol per volume, then the arrays.

struct FloorEntry {
    std::uint32_t volume; // index into the sorted volumes
    std::uint32_t name;   // offset into the name characters
    std::uint32_t nameLength;
    std::uint32_t cacheSize;
    std::uint32_t openHandles;
};

struct FloorListing {
    std::vector<FloorEntry> entries;
    std::vector<wchar_t> names;
    std::vector<unsigned char> record;

    // One record: its size query, then its fetch into a buffer two bytes
    // larger. False at the end of the volume's files.
    template <class Find>
    bool Fetch(Find find, std::uint32_t volume)
    {
        std::uint32_t scratch[4] = {};
        std::uint32_t size = 0;
        const std::uint32_t asked = find(scratch, &size);
        if (asked == 2 || asked == kNoMoreFiles)
            return false;
        if (asked != kMoreData)
            bench::Fail("record size query");
        if (record.size() < size + 2)
            record.resize(size + 2);
        const std::uint32_t room = size + 2;
        if (find(record.data(), &size) != 0)
            bench::Fail("record fetch");
        std::uint32_t fixed[3];
        std::memcpy(fixed, record.data(), sizeof fixed);
        if (room < 12 || fixed[2] > room - 12) // read only what the buffer holds
            bench::Fail("a record larger than its buffer");
        const std::uint32_t length = fixed[2] / 2;
        entries.push_back({volume, static_cast<std::uint32_t>(names.size()), length, fixed[0], fixed[1]});
        const wchar_t* name = reinterpret_cast<const wchar_t*>(record.data() + 12);
        names.insert(names.end(), name, name + length);
        return true;
    }

    void Collect(const wchar_t* volume, std::uint32_t index)
    {
        if (Fetch([&](void* r, std::uint32_t* size) { return Api().findFirst(volume, r, size); }, index))
            while (Fetch([](void* r, std::uint32_t* size) { return Api().findNext(r, size); }, index)) {
            }
        Api().findClose();
    }
};

std::int32_t FloorListCache(Handle volumes, Handle fileNames, Handle cacheSizes, Handle openHandles)
{
    static std::vector<wchar_t> buffer;
    static SortedNames sorted;
    static FloorListing listing;
    std::uint32_t characters = 0;
    FloorFetchList([](void* b, std::uint32_t* size) { return Api().getVolumeList(1, b, size); }, nullptr, buffer,
                   characters);
    sorted.Split(buffer.data(), characters);
    listing.entries.clear();
    listing.names.clear();
    std::vector<std::wstring> volumeNames;
    for (const Name& volume : sorted.Names()) {
        volumeNames.emplace_back(volume.text, static_cast<std::size_t>(volume.length));
        listing.Collect(volumeNames.back().c_str(), static_cast<std::uint32_t>(volumeNames.size() - 1));
    }
    const std::int32_t n = static_cast<std::int32_t>(listing.entries.size());
    if (n == 0)
        return 0;
    FloorSizeArray(volumes, n, 4, true);
    FloorSizeArray(fileNames, n, 4, true);
    FloorSizeArray(cacheSizes, n, 8, false);
    FloorSizeArray(openHandles, n, 8, false);
    std::vector<std::string> ansiVolumes; // each volume converted once
    for (const std::wstring& volume : volumeNames) {
        char ansi[64];
        const int bytes = WideCharToMultiByte(CP_ACP, 0, volume.data(), static_cast<int>(volume.size()), ansi,
                                              sizeof ansi, nullptr, nullptr);
        ansiVolumes.emplace_back(ansi, static_cast<std::size_t>(bytes));
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const FloorEntry& entry = listing.entries[static_cast<std::size_t>(i)];
        const std::string& volume = ansiVolumes[entry.volume];
        FloorWriteBytes(volume.data(), static_cast<std::int32_t>(volume.size()), Elements(volumes) + i);
        FloorWriteText(listing.names.data() + entry.name, static_cast<int>(entry.nameLength), Elements(fileNames) + i);
        const std::uint64_t size = entry.cacheSize, handles = entry.openHandles;
        std::memcpy(reinterpret_cast<char*>(*cacheSizes + 1) + 8 * i, &size, 8);
        std::memcpy(reinterpret_cast<char*>(*openHandles + 1) + 8 * i, &handles, 8);
    }
    return n;
}

// ---- Scripted write filter.

std::wstring VolumeName(int i)
{
    return std::wstring(1, static_cast<wchar_t>(L'C' + i)) + L":";
}

std::wstring FileName(long long i)
{
    wchar_t name[64];
    swprintf(name, 64, L"\\Program Files\\Product\\data\\file%06lld.dat", i);
    return name;
}

void ScriptList(const char* function, const std::wstring& list)
{
    Api().scriptList(function, list.data(), static_cast<std::uint32_t>(list.size() * 2),
                     static_cast<std::uint32_t>(list.size() * 2));
}

// Also forgets the call records of earlier runs.
void ScriptCache(long long entries, int volumes)
{
    Api().clearScripts();
    std::wstring list;
    for (int v = volumes; v-- > 0;) // the filter's order is not the sorted one
        list += VolumeName(v) + L'\0';
    ScriptList("FbwfGetVolumeList", list);
    std::vector<std::uint8_t> record;
    for (long long i = 0; i < entries; ++i) {
        const std::wstring name = FileName(i);
        const std::uint32_t nameBytes = static_cast<std::uint32_t>(name.size() * 2);
        record.assign(12 + nameBytes, 0);
        const std::uint32_t fixed[3] = {4096u * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i % 3),
                                        nameBytes};
        std::memcpy(record.data(), fixed, sizeof fixed);
        std::memcpy(record.data() + 12, name.data(), nameBytes);
        Api().scriptCacheRecord(VolumeName(static_cast<int>(i % volumes)).c_str(), record.data(),
                                static_cast<std::uint32_t>(record.size()), static_cast<std::uint32_t>(record.size()));
    }
}

// Today's path and its floor, by turns so that a change of load on the
// machine touches both, each into fresh outputs after `prepare`; best
// microseconds per item of each. The first outputs of the two must be equal.
template <class Outputs, class Prepare, class Today, class Floor>
bench::Figures ByTurns(long long items, Prepare prepare, Today today, Floor floor)
{
    const int runs = items >= 100000 ? 3 : 5;
    bench::Figures best{1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<Outputs> outputs[2];
        for (int side = 0; side < 2; ++side) {
            prepare();
            outputs[side] = std::make_unique<Outputs>();
            const double start = bench::Seconds();
            if (side == 0)
                today(*outputs[0]);
            else
                floor(*outputs[1]);
            const double microseconds = 1e6 * (bench::Seconds() - start) / static_cast<double>(items);
            double& figure = side == 0 ? best.today : best.floor;
            figure = std::min(figure, microseconds);
        }
        if (run == 0 && !outputs[0]->SameAs(*outputs[1]))
            bench::Fail("the floor wrote other arrays than the library");
    }
    return best;
}

// Same counts and same elements, byte for byte.
struct ListingArrays {
    StringArray volumes, files;
    NumberArray sizes, handles;
    bool SameAs(const ListingArrays& other) const
    {
        return volumes.Texts() == other.volumes.Texts() && files.Texts() == other.files.Texts() &&
               sizes.Values() == other.sizes.Values() && handles.Values() == other.handles.Values();
    }
};

bench::Figures TimeListing(long long entries, int volumes)
{
    return ByTurns<ListingArrays>(
        entries, [&] { ScriptCache(entries, volumes); },
        [&](ListingArrays& a) {
            hostclient::HostString error(Runtime());
            std::int32_t count = 0;
            if (Api().getEntriesInCache(&count, a.volumes.Get(), a.files.Get(), a.sizes.Get(), a.handles.Get(),
                                        error.Get()) != 0 ||
                count != entries)
                bench::Fail("kx_fbwf_getEntriesInCache");
        },
        [&](ListingArrays& a) {
            if (FloorListCache(AsFloorHandle(a.volumes), AsFloorHandle(a.files), AsFloorHandle(a.sizes),
                               AsFloorHandle(a.handles)) != entries)
                bench::Fail("the listing floor");
        });
}

// Scrambled order and mixed case, so that the sorting has work to do; every
// tenth name is an earlier one in capitals, which makes one name with it.
void ScriptNames(Query query, long long names)
{
    std::wstring list;
    for (long long i = 0; i < names; ++i) {
        const long long n = i * 7919 % names;
        std::wstring name = FileName(n % 10 == 9 ? n - 1 : n);
        if (n % 10 == 9)
            CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
        else if (n % 2)
            name[1] = L'p';
        list += name + L'\0';
    }
    Api().clearScripts();
    ScriptList(query == Query::Volumes ? "FbwfGetVolumeList" : "FbwfGetExclusionList", list);
}

struct NameArray {
    StringArray names;
    bool SameAs(const NameArray& other) const { return names.Texts() == other.names.Texts(); }
};

bench::Figures TimeQuery(Query query, long long names)
{
    const std::uint8_t current = 1;
    return ByTurns<NameArray>(
        names, [&] { ScriptNames(query, names); },
        [&](NameArray& result) {
            const hostclient::HostString error(Runtime()), volume(Runtime());
            const KxHostStringArray array = result.names.Get();
            const std::int32_t status = query == Query::Volumes
                                            ? Api().getProtectedVolumes(&current, array, error.Get())
                                            : Api().getExclusionsOfVolume(&current, volume.Get(), array, error.Get());
            if (status != 0 || result.names.Count() != names - names / 10)
                bench::Fail("the list query");
        },
        [&](NameArray& result) { FloorQuery(query, AsFloorHandle(result.names)); });
}

} // namespace

int main()
{
    // A state file of this run's own, should anything reach the machine.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring state = std::wstring(temp) + L"kx-bench-cachelisting.state";
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());
    Api();

    const long long sizes[3] = {1000, 10000, 100000};
    std::printf("Microseconds, best of several runs; the floor of each path is measured in the same run.\n\n");
    bench::ReportScaling("getProtectedVolumes", "us per name", sizes,
                         [](long long n) { return TimeQuery(Query::Volumes, n); });
    bench::ReportScaling("getExclusionsOfVolume", "us per name", sizes,
                         [](long long n) { return TimeQuery(Query::Exclusions, n); });
    bench::ReportScaling("getEntriesInCache, 1 volume", "us per entry", sizes,
                         [](long long n) { return TimeListing(n, 1); });
    bench::ReportScaling("getEntriesInCache, 4 volumes", "us per entry", sizes,
                         [](long long n) { return TimeListing(n, 4); });
    DeleteFileW(state.c_str());
    return 0;
}
