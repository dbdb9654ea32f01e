// The simulated write filter with 2,000, 20,000 and 100,000 cached files,
// its state in a file and no scripts: seconds for building the overlay with
// one "fbwfctl sim cache --from", for listing it with "fbwfctl overlaydetail
// --json" beside its floor (overlaydetail_floor.exe: the same library calls
// and the same JSON, which is checked, and nothing else), and for
// "fbwfctl displayconfig --json", which asks nothing of the cache and should
// not grow with it. Each a run of a program as a user would start it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchSupport.h"

namespace {

using bench::ReadText;
using bench::RunProgram;
using bench::WriteText;

std::wstring TempFile(const wchar_t* name)
{
    return bench::TempFile(L"simlisting", name);
}

double RunTool(const std::wstring& arguments, const std::wstring& output)
{
    return RunProgram(L"fbwfctl.exe", arguments, output);
}

// Files of up to 3,600 bytes, which the cache counts in whole 4 KB units:
// 100,000 of them fit its largest threshold, which refuses a write past it.
std::string CacheList(int files)
{
    std::string list;
    char line[128];
    for (int i = 0; i < files; ++i) {
        std::snprintf(line, sizeof line, "C:\t\\Program Files\\Product\\data\\file%06d.dat\t%d\t%d\n", i,
                      400 * (i % 10), i % 3);
        list += line;
    }
    return list;
}

struct Figures {
    double build;
    double list;
    double floor;
    double display;
};

// The faster of two runs of each listing, the tool's and the floor's by turns.
Figures Measure(int files, const std::wstring& output)
{
    const std::wstring list = TempFile(L"files.txt");
    WriteText(list, CacheList(files));
    // The largest cache, which the files must fit: a write past it is refused.
    for (const wchar_t* step : {L"sim reset", L"enable", L"addvolume C:", L"setthreshold 1024", L"sim restart"})
        RunTool(step, output);
    Figures figures{RunTool(L"sim cache --from \"" + list + L"\"", output), 1e300, 1e300, 1e300};
    std::string listed;
    for (int run = 0; run < 2; ++run) {
        figures.list = std::min(figures.list, RunTool(L"overlaydetail --json", output));
        listed = ReadText(output);
        figures.floor = std::min(figures.floor, RunProgram(L"overlaydetail_floor.exe", L"", output));
        if (ReadText(output) != listed)
            bench::Fail("the floor's JSON differs from the tool's");
        figures.display = std::min(figures.display, RunTool(L"displayconfig --json", output));
    }
    if (listed.find("\"fileCount\": " + std::to_string(files) + ",") == std::string::npos)
        bench::Fail("overlaydetail did not list every file");
    DeleteFileW(list.c_str());
    return figures;
}

} // namespace

int main()
{
    const std::wstring state = TempFile(L"state.txt");
    const std::wstring output = TempFile(L"output.txt");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());

    std::printf("simulated overlay cache, seconds of one run (the faster of two; goal: 20,000 files listed in 5 s)\n");
    std::printf("  %8s  %12s  %14s  %8s  %7s  %14s\n", "files", "sim cache", "overlaydetail", "floor", "ratio",
                "displayconfig");
    const int sizes[] = {2000, 20000, 100000};
    Figures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = Measure(sizes[i], output);
        const Figures& f = figures[i];
        std::printf("  %8s  %12.2f  %14.2f  %8.2f  %6.2fx  %14.2f\n", bench::Grouped(sizes[i]).c_str(), f.build, f.list,
                    f.floor, f.list / f.floor, f.display);
        std::fflush(stdout);
    }
    const auto growth = [&](double Figures::*step) { return figures[2].*step / figures[0].*step; };
    std::printf("  100,000/2,000: building %.1fx, listing %.1fx, floor %.1fx, displayconfig %.2fx (files: 50x)\n",
                growth(&Figures::build), growth(&Figures::list), growth(&Figures::floor), growth(&Figures::display));
    DeleteFileW(state.c_str());
    DeleteFileW(output.c_str());
    return 0;
}
