// "fbwfctl log" on full logs of 1,000 and 99,999 rows (the largest, 68 MB)
// that have wrapped, beside its floor (logreading_floor.exe: the same table
// from the same file, which is checked, and nothing else): the newest 20
// rows, all rows as a table, and all rows as JSON against the table's floor.
// Each figure is the time from a fresh process's creation to its exit, the
// best of a few runs by turns with the floor's (the best moves least on a
// machine that others share), and the process's peak working set, sampled
// while it runs (the system forgets it at the exit).
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "bench/support/BenchPrograms.h"
#include "bench/support/BenchSupport.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "kx/orka/osdep/EventLogLayout.h"

namespace {

constexpr int kRuns = 5;

struct Cost {
    double ms;
    double peakMiB;
};

// Runs a program of the bin folder, its output into `output`.
Cost Run(const wchar_t* program, const std::wstring& arguments, const std::wstring& output)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        bench::Fail("cannot create an output file");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    const std::wstring path = bench::BinFolder() + program;
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const double start = bench::Seconds();
    if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        bench::Fail("cannot start a program");
    SIZE_T peak = 0;
    while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
            peak = std::max(peak, memory.PeakWorkingSetSize);
    }
    const double seconds = bench::Seconds() - start;
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    if (exitCode != 0) {
        std::fprintf(stderr, "%s\n", bench::ReadText(output).c_str());
        bench::Fail("a program failed");
    }
    return {1e3 * seconds, peak / 1048576.0};
}

// A full log of `capacity` rows that has wrapped, its newest row a third of
// the way in, laid out with the library's layout and its time text taken
// from an entry of the library's own writer: descriptions of several
// indented lines as the library's reports have, some with characters the
// layout escapes.
std::wstring MakeLog(std::uint32_t capacity, std::wstring path = std::wstring())
{
    namespace layout = kx::orka::osdep::eventlog;
    if (path.empty())
        path = bench::TempFile(L"logreading", (std::to_wstring(capacity) + L".html").c_str());
    const std::wstring sample = bench::TempFile(L"logreading", L"sample.html");
    {
        kx::orka::osdep::EventLogFile log(kx::orka::TaskWString(sample.c_str()), 1, 0);
        if (!log.IsOpen() || !log.Write(kx::orka::osdep::AbsTime::Now(), 1000, "m", 1, "d"))
            bench::Fail("cannot write an entry");
    }
    const layout::FieldPlace timePlace = layout::PlaceOf(layout::Field::Time);
    std::string time = bench::ReadText(sample).substr(layout::RowOffset(1) + timePlace.offset, timePlace.width);
    time.erase(time.find_last_not_of(' ') + 1);
    DeleteFileW(sample.c_str());

    const std::uint32_t newest = capacity / 3;
    std::string bytes(layout::FileBytes(capacity), ' ');
    char* at = &bytes[0];
    layout::FormatCounter(capacity, at);
    layout::FormatCounter(newest, at + layout::kCounterBytes);
    layout::FormatCounter(capacity, at + 2 * layout::kCounterBytes);
    std::memcpy(at + layout::kCountersBytes, layout::kHeader, layout::kHeaderBytes);
    char description[256], number[layout::kDecimalRoom];
    for (std::uint32_t row = 1; row <= capacity; ++row) {
        char* const place = at + layout::RowOffset(row);
        layout::MakeBlankRow(place, row == newest ? layout::RowOpening::Newest : layout::RowOpening::Plain);
        std::snprintf(description, sizeof description,
                      "\n        Unexpected kx::orka::exception caught \n        Thrown From File: "
                      "kx\\strata\\fbwf\\module%u\n        Thrown From Line:%u\n\n        Description: "
                      "entry %u <of the bench> & its \"quoted\" words\n",
                      row % 17, row % 500, row);
        layout::SetField(place, layout::Field::Time, time.c_str());
        layout::SetField(place, layout::Field::Priority, "1000");
        layout::SetField(place, layout::Field::Module, "kx\\strata\\fbwf\\exportablesFbwfApi");
        layout::SetField(place, layout::Field::Line, layout::FormatDecimal(row % 1000, number));
        layout::SetField(place, layout::Field::Description, description);
    }
    std::memcpy(at + layout::FileBytes(capacity) - layout::kFooterBytes, layout::kFooter, layout::kFooterBytes);
    bench::WriteText(path, bytes);
    return path;
}

struct Row {
    const char* path;
    const wchar_t* toolArguments;
    const wchar_t* floorArguments;
    bool sameOutput; // the floor prints what the tool prints
};

} // namespace

// "--make ROWS FILE" only makes a log, for looking into a figure.
int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"--make") == 0) {
        MakeLog(static_cast<std::uint32_t>(std::wcstoul(argv[2], nullptr, 10)), argv[3]);
        return 0;
    }
    const std::wstring toolOut = bench::TempFile(L"logreading", L"tool.txt");
    const std::wstring floorOut = bench::TempFile(L"logreading", L"floor.txt");
    std::printf("fbwfctl log, ms from creation to exit (best of %d, by turns with the floor) and peak working set\n",
                kRuns);
    std::printf("  %-7s  %-22s  %9s  %9s  %7s  %9s  %9s\n", "rows", "path", "today ms", "floor ms", "ratio",
                "today MiB", "floor MiB");
    const Row rows[] = {
        {"--count 20", L" --count 20", L" 20", true},
        {"all rows", L"", L"", true},
        {"all rows --json", L" --json", L"", false},
    };
    for (const std::uint32_t capacity : {1000u, 99999u}) {
        const std::wstring log = MakeLog(capacity);
        for (const Row& row : rows) {
            Cost today{1e300, 0}, floor{1e300, 0};
            for (int run = 0; run < kRuns; ++run) {
                const Cost t = Run(L"fbwfctl.exe", L"log \"" + log + L"\"" + row.toolArguments, toolOut);
                const Cost f = Run(L"logreading_floor.exe", L"\"" + log + L"\"" + row.floorArguments, floorOut);
                today = {std::min(today.ms, t.ms), std::max(today.peakMiB, t.peakMiB)};
                floor = {std::min(floor.ms, f.ms), std::max(floor.peakMiB, f.peakMiB)};
            }
            if (row.sameOutput && bench::ReadText(toolOut) != bench::ReadText(floorOut))
                bench::Fail("the floor's table differs from the tool's");
            std::printf("  %-7s  %-22s  %9.1f  %9.1f  %6.2fx  %9.1f  %9.1f\n", bench::Grouped(capacity).c_str(),
                        row.path, today.ms, floor.ms, today.ms / floor.ms, today.peakMiB, floor.peakMiB);
            std::fflush(stdout);
        }
        DeleteFileW(log.c_str());
    }
    DeleteFileW(toolOut.c_str());
    DeleteFileW(floorOut.c_str());
    return 0;
}
