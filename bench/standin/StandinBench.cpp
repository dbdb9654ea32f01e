// The stand-in write filter at fleet size, its state in a file.
//
// Changes: a real "fbwfctl apply" of a document of 2,000 and of 20,000
// exclusions on a fresh machine, beside its floor: the same additions made
// straight into the stand-in (fbwflib.dll loaded by this program), nothing
// else. A change should cost about the same at 20,000 as at 2,000: the
// 20,000 within 12x of the 2,000 (10x is linear).
//
// Reads: "fbwfctl displayconfig --json" and "fbwfctl check" with 2,000 and
// 100,000 cached files, beside their floor: the same runs with an empty
// cache. Neither reads the cache's contents, so neither should grow with it:
// 100,000 within 1.5x of 2,000.
//
//   standin_bench.exe [changes|reads]   (both by default)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchSupport.h"

namespace {

using bench::RunProgram;
using bench::Seconds;
using bench::WriteText;

std::wstring TempFile(const wchar_t* name)
{
    return bench::TempFile(L"standin", name);
}

double RunTool(const std::wstring& arguments, const std::wstring& output, DWORD expected = 0)
{
    return RunProgram(L"fbwfctl.exe", arguments, output, expected);
}

std::string ExclusionPath(int i)
{
    char path[80];
    std::snprintf(path, sizeof path, "\\Program Files\\Product\\excluded\\folder%06d", i);
    return path;
}

std::string Document(int exclusions)
{
    std::string text = "{\"configurationFormat\": 1, \"filterEnabled\": true, \"volumes\": [{\"volume\": \"C:\", "
                       "\"exclusions\": [";
    for (int i = 0; i < exclusions; ++i) {
        std::string escaped;
        for (char c : ExclusionPath(i))
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += (i ? ",\n\"" : "\n\"") + escaped + "\"";
    }
    return text + "]}]}\n";
}

using AddExclusionFn = std::uint32_t(__stdcall*)(const wchar_t*, const wchar_t*);

struct ApplyFigures {
    double apply;
    double floor;
};

ApplyFigures MeasureApply(int exclusions, AddExclusionFn add, const std::wstring& output)
{
    const std::wstring document = TempFile(L"document.json");
    WriteText(document, Document(exclusions));
    RunTool(L"sim reset", output);
    ApplyFigures figures{RunTool(L"apply \"" + document + L"\"", output), 0};
    DeleteFileW(document.c_str());

    for (const wchar_t* step : {L"sim reset", L"enable", L"addvolume C:"})
        RunTool(step, output);
    const double start = Seconds();
    for (int i = 0; i < exclusions; ++i) {
        const std::string path = ExclusionPath(i);
        if (add(L"C:", std::wstring(path.begin(), path.end()).c_str()) != 0)
            bench::Fail("the stand-in refused an exclusion");
    }
    figures.floor = Seconds() - start;
    return figures;
}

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

struct ReadFigures {
    double display;
    double check;
};

// The faster of two runs of each; `files` cached on C: first.
ReadFigures MeasureReads(int files, const std::wstring& output)
{
    for (const wchar_t* step : {L"sim reset", L"enable", L"addvolume C:", L"setthreshold 1024", L"sim restart"})
        RunTool(step, output);
    if (files > 0) {
        const std::wstring list = TempFile(L"files.txt");
        WriteText(list, CacheList(files));
        RunTool(L"sim cache --from \"" + list + L"\"", output);
        DeleteFileW(list.c_str());
    }
    ReadFigures figures{1e300, 1e300};
    for (int run = 0; run < 2; ++run) {
        figures.display = std::min(figures.display, RunTool(L"displayconfig --json", output));
        // Well below the threshold: check says OK (0).
        figures.check = std::min(figures.check, RunTool(L"check", output));
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const std::wstring state = TempFile(L"state.txt");
    const std::wstring output = TempFile(L"output.txt");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());
    HMODULE standin = LoadLibraryW((bench::BinFolder() + L"fbwflib.dll").c_str());
    if (!standin)
        bench::Fail("fbwflib.dll");
    AddExclusionFn add = nullptr;
    bench::Bind(standin, add, "FbwfAddExclusion");

    if (only != "reads") {
        std::printf("stand-in: fbwfctl apply of N exclusions, seconds (floor: the same additions straight into the "
                    "stand-in)\n");
        std::printf("  %8s  %10s  %10s  %7s\n", "N", "apply", "floor", "ratio");
        const int exclusions[] = {2000, 20000};
        ApplyFigures applied[2];
        for (int i = 0; i < 2; ++i) {
            applied[i] = MeasureApply(exclusions[i], add, output);
            std::printf("  %8s  %10.2f  %10.2f  %6.2fx\n", bench::Grouped(exclusions[i]).c_str(), applied[i].apply,
                        applied[i].floor, applied[i].apply / applied[i].floor);
            std::fflush(stdout);
        }
        std::printf("  20,000/2,000: apply %.1fx, floor %.1fx (goal: apply within 12x; exclusions: 10x)\n",
                    applied[1].apply / applied[0].apply, applied[1].floor / applied[0].floor);
    }
    if (only != "changes") {

        std::printf(
            "stand-in: reads beside a growing cache, seconds of one run, the faster of two (floor: empty cache)\n");
        std::printf("  %8s  %14s  %10s\n", "files", "displayconfig", "check");
        const int files[] = {0, 2000, 100000};
        ReadFigures read[3];
        for (int i = 0; i < 3; ++i) {
            read[i] = MeasureReads(files[i], output);
            std::printf("  %8s  %14.2f  %10.2f\n", bench::Grouped(files[i]).c_str(), read[i].display, read[i].check);
            std::fflush(stdout);
        }
        std::printf("  100,000/2,000: displayconfig %.2fx, check %.2fx (goal: within 1.5x; files: 50x)\n",
                    read[2].display / read[1].display, read[2].check / read[1].check);
    }
    FreeLibrary(standin);
    DeleteFileW(state.c_str());
    DeleteFileW(output.c_str());
    return 0;
}
