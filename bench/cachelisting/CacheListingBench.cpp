// Time per entry of kx_fbwf_getEntriesInCache at 1,000, 10,000 and 100,000
// cached files, on one volume and spread over several, and of the volume and
// exclusion list queries at the same sizes. The write filter serves scripted
// records from memory, so the figures are the library's work (plus the
// stand-ins' constant cost per call), not file input and output.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "kxfbwfapi.h"
#include "standins/fbwflib/FbwfSimControl.h"

namespace {

struct Functions {
    void**(__cdecl* newHandle)(std::uint32_t size);
    std::int32_t(__cdecl* freeHandle)(void* handle);
    decltype(&kx_fbwf_getEntriesInCache) getEntriesInCache;
    decltype(&kx_fbwf_getProtectedVolumes) getProtectedVolumes;
    decltype(&kx_fbwf_getExclusionsOfVolume) getExclusionsOfVolume;
    decltype(FbwfSim_ClearScripts)* clearScripts;
    decltype(FbwfSim_ScriptList)* scriptList;
    decltype(FbwfSim_ScriptCacheRecord)* scriptCacheRecord;
};

std::wstring BinFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

template <class Fn>
void Bind(HMODULE module, Fn& target, const char* name)
{
    target = reinterpret_cast<Fn>(GetProcAddress(module, name));
    if (!target) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(2);
    }
}

Functions Load()
{
    const std::wstring bin = BinFolder();
    HMODULE vara = LoadLibraryW((bin + L"vara.dll").c_str());
    HMODULE filter = LoadLibraryW((bin + L"fbwflib.dll").c_str());
    HMODULE library = LoadLibraryW((bin + L"kxfbwfapi.dll").c_str());
    if (!vara || !filter || !library) {
        std::fprintf(stderr, "cannot load the library or the stand-ins\n");
        std::exit(2);
    }
    Functions f{};
    Bind(vara, f.newHandle, "HxNewHandleClr");
    Bind(vara, f.freeHandle, "HxFreeHandle");
    Bind(library, f.getEntriesInCache, "kx_fbwf_getEntriesInCache");
    Bind(library, f.getProtectedVolumes, "kx_fbwf_getProtectedVolumes");
    Bind(library, f.getExclusionsOfVolume, "kx_fbwf_getExclusionsOfVolume");
    Bind(filter, f.clearScripts, "FbwfSim_ClearScripts");
    Bind(filter, f.scriptList, "FbwfSim_ScriptList");
    Bind(filter, f.scriptCacheRecord, "FbwfSim_ScriptCacheRecord");
    return f;
}

const Functions& Api()
{
    static const Functions functions = Load();
    return functions;
}

class Clock {
public:
    Clock() { QueryPerformanceCounter(&start); }
    double Microseconds() const
    {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return 1e6 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    }

private:
    LARGE_INTEGER start;
};

// A handle with an empty block (count 0), released afterwards with the
// string handles that an array of strings holds by then.
template <class Handle>
class HostHandle {
public:
    HostHandle() : handle(reinterpret_cast<Handle>(Api().newHandle(4))) {}
    ~HostHandle()
    {
        if constexpr (std::is_same_v<Handle, KxHostStringArray>)
            for (std::int32_t i = 0; i < (*handle)->count; ++i)
                Api().freeHandle((*handle)->elements[i]);
        Api().freeHandle(handle);
    }
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;
    Handle Get() const { return handle; }

private:
    Handle handle;
};

std::wstring VolumeName(int i)
{
    return std::wstring(1, static_cast<wchar_t>(L'C' + i)) + L":";
}

std::wstring FileName(int i)
{
    wchar_t name[64];
    swprintf(name, 64, L"\\Program Files\\Product\\data\\file%06d.dat", i);
    return name;
}

void ScriptCache(int entries, int volumes)
{
    Api().clearScripts();
    std::wstring list;
    for (int v = 0; v < volumes; ++v)
        list += VolumeName(v) + L'\0';
    Api().scriptList("FbwfGetVolumeList", list.data(), static_cast<std::uint32_t>(list.size() * 2),
                     static_cast<std::uint32_t>(list.size() * 2));
    std::vector<std::uint8_t> record;
    for (int i = 0; i < entries; ++i) {
        const std::wstring name = FileName(i);
        const std::uint32_t nameBytes = static_cast<std::uint32_t>(name.size() * 2);
        record.assign(12 + nameBytes, 0);
        const std::uint32_t fixed[3] = {4096u * static_cast<std::uint32_t>(i), 1, nameBytes};
        std::memcpy(record.data(), fixed, sizeof fixed);
        std::memcpy(record.data() + 12, name.data(), nameBytes);
        Api().scriptCacheRecord(VolumeName(i % volumes).c_str(), record.data(),
                                static_cast<std::uint32_t>(record.size()), static_cast<std::uint32_t>(record.size()));
    }
}

// Best of a few runs, in microseconds per entry.
double TimeListing(int entries, int volumes)
{
    const int runs = entries >= 100000 ? 3 : 5;
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        ScriptCache(entries, volumes); // also forgets the previous run's call records
        HostHandle<KxHostStringArray> names, files;
        HostHandle<KxHostNumberArray> sizes, handles;
        HostHandle<KxHostString> error;
        std::int32_t count = 0;
        const Clock clock;
        const std::int32_t status =
            Api().getEntriesInCache(&count, names.Get(), files.Get(), sizes.Get(), handles.Get(), error.Get());
        const double elapsed = clock.Microseconds();
        if (status != 0 || count != entries) {
            std::fprintf(stderr, "listing failed: status %d, %d of %d entries\n", static_cast<int>(status),
                         static_cast<int>(count), entries);
            std::exit(1);
        }
        best = std::min(best, elapsed / entries);
    }
    return best;
}

enum class Query { Volumes, Exclusions };

double TimeQuery(Query query, int names)
{
    const char* function = query == Query::Volumes ? "FbwfGetVolumeList" : "FbwfGetExclusionList";
    std::wstring list;
    // Scrambled order and mixed case, so that the sorting has work to do.
    for (int i = 0; i < names; ++i) {
        const int n = static_cast<int>(static_cast<std::uint64_t>(i) * 7919 % static_cast<std::uint64_t>(names));
        std::wstring name = FileName(n);
        if (n % 2)
            name[1] = L'p';
        list += name + L'\0';
    }
    Api().clearScripts();
    Api().scriptList(function, list.data(), static_cast<std::uint32_t>(list.size() * 2),
                     static_cast<std::uint32_t>(list.size() * 2));
    const int runs = names >= 100000 ? 3 : 5;
    const std::uint8_t current = 1;
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        HostHandle<KxHostStringArray> result;
        HostHandle<KxHostString> error, volume;
        const Clock clock;
        const std::int32_t status = query == Query::Volumes
                                        ? Api().getProtectedVolumes(&current, result.Get(), error.Get())
                                        : Api().getExclusionsOfVolume(&current, volume.Get(), result.Get(), error.Get());
        const double elapsed = clock.Microseconds();
        if (status != 0 || (*result.Get())->count != names) {
            std::fprintf(stderr, "%s query failed: status %d\n", function, static_cast<int>(status));
            std::exit(1);
        }
        best = std::min(best, elapsed / names);
    }
    return best;
}

void Report(const char* what, double (*measure)(int size))
{
    const int sizes[] = {1000, 10000, 100000};
    double perEntry[3];
    std::printf("%-34s", what);
    for (int i = 0; i < 3; ++i) {
        perEntry[i] = measure(sizes[i]);
        std::printf("  %7d: %7.3f us", sizes[i], perEntry[i]);
    }
    std::printf("  ratio 100k/10k: %.2f\n", perEntry[2] / perEntry[1]);
    std::fflush(stdout);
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

    std::printf("microseconds per entry (best of several runs); target: ratio 100k/10k at most 1.3\n");
    Report("getEntriesInCache, 1 volume", [](int n) { return TimeListing(n, 1); });
    Report("getEntriesInCache, 4 volumes", [](int n) { return TimeListing(n, 4); });
    Report("getProtectedVolumes", [](int n) { return TimeQuery(Query::Volumes, n); });
    Report("getExclusionsOfVolume", [](int n) { return TimeQuery(Query::Exclusions, n); });
    DeleteFileW(state.c_str());
    return 0;
}
