// What a host pays before its first call, each figure the median of fresh
// processes, beside its floor from the same run:
//
// - loading kxfbwfapi.dll (which loads the write filter's library with
//   itself), against loading the stand-in fbwflib.dll and an empty DLL with
//   the library's imports; timed inside a child (this program with --load);
// - starting "fbwfctl help", which loads no DLL of its own, against a
//   program that does nothing; timed from here, creation to exit;
// - starting "fbwfctl check" on a machine with the filter on and a
//   protected volume, against a program that loads the host runtime and
//   kxfbwfapi.dll as check does and exits.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/BenchSupport.h"

namespace {

constexpr int kProcesses = 9;

// The child: the loads, timed; exits with the tenths of a microsecond they
// took, or 0 when a load failed.
int TimeLoad(bool today)
{
    const std::wstring bin = bench::BinFolder();
    const double start = bench::Seconds();
    bool loaded;
    if (today)
        loaded = LoadLibraryW((bin + L"kxfbwfapi.dll").c_str()) != nullptr;
    else
        loaded = LoadLibraryW((bin + L"fbwflib.dll").c_str()) != nullptr &&
                 LoadLibraryW((bin + L"startup_emptyimports.dll").c_str()) != nullptr;
    const double tenths = 1e7 * (bench::Seconds() - start);
    return loaded ? std::max(1, static_cast<int>(tenths)) : 0;
}

struct Run {
    DWORD exitCode;
    double seconds; // from creation to exit
};

Run RunProcess(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = nothing;
    startup.hStdError = nothing;
    PROCESS_INFORMATION process{};
    const double start = bench::Seconds();
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        bench::Fail("cannot start a program");
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = bench::Seconds() - start;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(nothing);
    return {code, seconds};
}

double Median(double (&figures)[kProcesses])
{
    std::sort(figures, figures + kProcesses);
    return figures[kProcesses / 2];
}

// Microseconds of the loads in a fresh child, today's and the floor's by turns.
bench::Figures MeasureLoad()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    double today[kProcesses], floor[kProcesses];
    for (int i = 0; i < kProcesses; ++i)
        for (const bool side : {true, false}) {
            const Run run = RunProcess(self, side ? L"--load today" : L"--load floor");
            if (run.exitCode == 0)
                bench::Fail("a load failed");
            (side ? today : floor)[i] = run.exitCode / 10.0;
        }
    return {Median(today), Median(floor)};
}

// Milliseconds from creation to exit of fbwfctl with `arguments` and of
// the floor program, by turns.
bench::Figures MeasureToolStart(const wchar_t* arguments, const wchar_t* floorProgram)
{
    const std::wstring bin = bench::BinFolder();
    double today[kProcesses], floor[kProcesses];
    for (int i = 0; i < kProcesses; ++i) {
        const Run tool = RunProcess(bin + L"fbwfctl.exe", arguments);
        const Run trivial = RunProcess(bin + floorProgram, L"");
        if (tool.exitCode != 0 || trivial.exitCode != 0)
            bench::Fail("a program failed");
        today[i] = 1e3 * tool.seconds;
        floor[i] = 1e3 * trivial.seconds;
    }
    return {Median(today), Median(floor)};
}

void Report(const char* path, const char* unit, const bench::Figures& f)
{
    std::printf("  %-40s  %-4s  %9.1f  %9.1f  %6.2fx\n", path, unit, f.today, f.floor, f.today / f.floor);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return TimeLoad(std::strcmp(argv[2], "today") == 0);

    // A state file of this run's own, should the stand-in touch it.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring state = std::wstring(temp) + L"kx-bench-startup.state";
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());

    std::printf("start-up, median of %d fresh processes each, by turns\n", kProcesses);
    std::printf("  %-40s  %-4s  %9s  %9s  %7s\n", "path", "unit", "today", "floor", "ratio");
    Report("load kxfbwfapi.dll", "us", MeasureLoad());
    Report("fbwfctl help, creation to exit", "ms", MeasureToolStart(L"help", L"startup_trivial.exe"));
    // A machine where check finds the cache in use, as monitoring sees it.
    for (const wchar_t* step : {L"sim reset", L"enable", L"addvolume C:", L"sim restart"})
        if (RunProcess(bench::BinFolder() + L"fbwfctl.exe", step).exitCode != 0)
            bench::Fail("cannot set up the simulated machine");
    Report("fbwfctl check, creation to exit", "ms", MeasureToolStart(L"check", L"startup_checkfloor.exe"));
    DeleteFileW(state.c_str());
    return 0;
}
