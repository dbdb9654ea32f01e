// One export with string input, kx_fbwf_restoreFile, as it succeeds and as
// the write filter refuses it at two places of its catch list: the third
// (FBWFFileNotInCache, the first a write-filter result reaches; the two
// before it are the library's loading failures) and the ninth and last
// (FBWFUnknownError). Each beside its floor from the same run:
//
// - the call: the two host strings read (a null handle or a count of 0 is
//   empty, a NUL inside the text is refused) and converted once each into
//   the stack, then the write filter's function called directly;
// - a refusal: that, then one throw of the failure and one catch, as the
//   library's rules have every failure thrown beneath its export, and the
//   description written into the error handle with one host call.
//
// The floors check that they return the library's status and leave the
// library's description in their error handle.
//
// Then the same call as the first of a fresh process (the program starts
// itself with --first), the library and the stand-ins loaded beforehand:
// done, and refused at the third place. The library's first call builds its
// binding of the write filter's 24 functions, so the floor's looks up the
// 24 names first too. The first refusal of a process also pays the C++
// runtime's first use of its unwinder in the module that throws: the
// unwinder sorts that module's table of frame descriptions once. The
// floor throws from a module of its own built from every object of the
// library, whose table is the library's size (both sizes are shown); the
// children of the library and of the floor start by turns.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/support/BenchRuntime.h"
#include "bench/support/BenchSupport.h"
#include "hostclient/HostRuntime.h"
#include "hostclient/HostString.h"
#include "kx/strata/util/FbwfFunctions.h"
#include "standins/fbwflib/FbwfSimControl.h"

namespace {

using bench::Bind;
using bench::Runtime;

constexpr int kCallsPerRun = 20000;
constexpr int kRuns = 5;

using DirectRestoreFn = std::uint32_t(__stdcall*)(const wchar_t* volume, const wchar_t* path);

struct Functions {
    HMODULE filter;
    KxFbwfRestoreFileFn restoreFile;
    DirectRestoreFn directRestore;
    decltype(FbwfSim_ClearScripts)* clearScripts;
    decltype(FbwfSim_ScriptResult)* scriptResult;
};

const Functions& Api()
{
    static const Functions functions = [] {
        const std::wstring bin = bench::BinFolder();
        Runtime();
        HMODULE filter = LoadLibraryW((bin + L"fbwflib.dll").c_str());
        HMODULE library = LoadLibraryW((bin + L"kxfbwfapi.dll").c_str());
        if (!filter || !library)
            bench::Fail("cannot load the library or the stand-ins");
        Functions f{};
        f.filter = filter;
        Bind(library, f.restoreFile, "kx_fbwf_restoreFile");
        Bind(filter, f.directRestore, "FbwfRestoreFile");
        Bind(filter, f.clearScripts, "FbwfSim_ClearScripts");
        Bind(filter, f.scriptResult, "FbwfSim_ScriptResult");
        return f;
    }();
    return functions;
}

// ---- The floor.

std::int32_t FloorStatus(std::uint32_t result)
{
    return result == 5 ? -311047 : -311051;
}

// The floor's module (FloorModule.cpp), bound to the write filter's function.
struct FloorModule {
    KxFbwfRestoreFileFn restoreFile;
    HMODULE module;
};

const FloorModule& Floor()
{
    static const FloorModule floor = [] {
        FloorModule loaded{};
        loaded.module = LoadLibraryW((bench::BinFolder() + L"exportcall_floor.dll").c_str());
        if (!loaded.module)
            bench::Fail("cannot load exportcall_floor.dll");
        void(__cdecl * bind)(DirectRestoreFn) = nullptr;
        Bind(loaded.module, bind, "ExportCallFloor_Bind");
        Bind(loaded.module, loaded.restoreFile, "ExportCallFloor_RestoreFile");
        bind(Api().directRestore);
        return loaded;
    }();
    return floor;
}

std::int32_t FloorRestoreFile(KxHostString volume, KxHostString path, KxHostString error)
{
    return Floor().restoreFile(volume, path, error);
}

// What the library's binding looks up on its first use.
void FloorBind()
{
    for (const char* name : kx::strata::util::kFbwfFunctionNames)
        if (!GetProcAddress(Api().filter, name))
            bench::Fail(name);
}

const char kFilePath[] = "\\Program Files\\Product\\data\\file000001.dat";

// ---- The measurement.

// Best microseconds per call of the library and of the floor, by turns,
// with the write filter answering `result`.
bench::Figures Measure(std::uint32_t result)
{
    const hostclient::HostString volume(Runtime(), "C:"), file(Runtime(), kFilePath);
    const hostclient::HostString todayError(Runtime(), "before"), floorError(Runtime(), "before");
    const Functions& api = Api();
    bench::Figures best{1e300, 1e300};
    std::int32_t statuses[2] = {};
    for (int run = 0; run < 2 * kRuns; ++run) {
        const bool today = run % 2 == 0;
        // The stand-in records every call: a fresh record each run.
        api.clearScripts();
        api.scriptResult("FbwfRestoreFile", result);
        const double start = bench::Seconds();
        std::int32_t status = 0;
        for (int i = 0; i < kCallsPerRun; ++i)
            status = today ? api.restoreFile(volume.Get(), file.Get(), todayError.Get())
                           : FloorRestoreFile(volume.Get(), file.Get(), floorError.Get());
        const double microseconds = 1e6 * (bench::Seconds() - start) / kCallsPerRun;
        double& figure = today ? best.today : best.floor;
        figure = std::min(figure, microseconds);
        statuses[today ? 0 : 1] = status;
    }
    if (statuses[0] != statuses[1] || todayError.Text() != floorError.Text())
        bench::Fail("the floor answered otherwise than the library");
    return best;
}

void Report(const char* path, std::uint32_t result)
{
    const bench::Figures f = Measure(result);
    std::printf("  %-44s  %8.3f  %8.3f  %6.2fx\n", path, f.today, f.floor, f.today / f.floor);
    std::fflush(stdout);
}

// The child: one call, the first of its process; exits with the tenths of
// a microsecond it took, or 0 when the answer was not the library's.
int FirstCall(bool today, std::uint32_t result)
{
    const Functions& api = Api();
    if (!today)
        Floor();
    api.clearScripts();
    api.scriptResult("FbwfRestoreFile", result);
    const hostclient::HostString volume(Runtime(), "C:"), file(Runtime(), kFilePath), error(Runtime(), "before");
    const std::int32_t expected = result == 0 ? 0 : FloorStatus(result);
    const double start = bench::Seconds();
    std::int32_t status;
    if (today) {
        status = api.restoreFile(volume.Get(), file.Get(), error.Get());
    } else {
        FloorBind();
        status = FloorRestoreFile(volume.Get(), file.Get(), error.Get());
    }
    const double tenths = 1e7 * (bench::Seconds() - start);
    return status == expected ? std::max(1, static_cast<int>(tenths)) : 0;
}

// The child's microseconds for one first call.
double ChildFirstCall(bool today, std::uint32_t result)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(self) + L"\" --first " + (today ? L"today " : L"floor ") + std::to_wstring(result);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        bench::Fail("cannot start the benchmark's child");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code == 0)
        bench::Fail("the first call answered otherwise than expected");
    return code / 10.0;
}

// The medians of the first calls of fresh processes, the library's and the
// floor's by turns.
void ReportFirst(const char* path, std::uint32_t result)
{
    constexpr int kChildren = 9;
    double today[kChildren], floor[kChildren];
    for (int run = 0; run < kChildren; ++run) {
        today[run] = ChildFirstCall(true, result);
        floor[run] = ChildFirstCall(false, result);
    }
    std::sort(today, today + kChildren);
    std::sort(floor, floor + kChildren);
    const double t = today[kChildren / 2], f = floor[kChildren / 2];
    std::printf("  %-44s  %8.1f  %8.1f  %6.2fx\n", path, t, f, t / f);
    std::fflush(stdout);
}

// The size of a module's table of frame descriptions, in KB.
double FrameTableKb(HMODULE module)
{
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (std::strncmp(reinterpret_cast<const char*>(section->Name), ".eh_fram", 8) == 0)
            return section->Misc.VirtualSize / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring state = std::wstring(temp) + L"kx-bench-exportcall.state";
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());
    if (argc == 4 && std::strcmp(argv[1], "--first") == 0)
        return FirstCall(std::strcmp(argv[2], "today") == 0, static_cast<std::uint32_t>(std::atol(argv[3])));
    Api();

    std::printf("kx_fbwf_restoreFile, us per call (best of %d runs of %s calls, by turns)\n", kRuns,
                bench::Grouped(kCallsPerRun).c_str());
    std::printf("  %-44s  %8s  %8s  %7s\n", "path", "today", "floor", "ratio");
    Report("string input, done", 0);
    Report("refused, 3rd of 9 in the catch list", 5);
    Report("refused, 9th of 9 in the catch list", 1359);
    std::printf("\nthe first kx_fbwf_restoreFile of a fresh process, us (median of 9 processes, by turns; frame "
                "tables: library %.1f KB, floor's module %.1f KB)\n",
                FrameTableKb(GetModuleHandleW(L"kxfbwfapi.dll")), FrameTableKb(Floor().module));
    std::printf("  %-44s  %8s  %8s  %7s\n", "path", "today", "floor", "ratio");
    ReportFirst("first call, done", 0);
    ReportFirst("first call, refused (3rd of 9)", 5);
    DeleteFileW(state.c_str());
    return 0;
}
