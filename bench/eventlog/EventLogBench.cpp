// Entries per second into an event log of capacity 1000, next to plain
// 685-byte writes at one fixed offset of the same file, and the share of an
// entry that goes to rendering its time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/AbsTimeToString.h"
#include "kx/orka/osdep/BinaryFile.h"
#include "kx/orka/osdep/EventLogFile.h"

using namespace kx::orka::osdep;

namespace {

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class F>
double PerSecond(int rounds, F&& once)
{
    const double start = Seconds();
    for (int i = 0; i < rounds; ++i)
        once(i);
    return rounds / (Seconds() - start);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"kx-eventlog-bench-" + std::to_wstring(GetCurrentProcessId()) + L".html";
    const AbsTime now = AbsTime::Now();
    const std::string description(200, 'd');

    double entries = 0;
    {
        EventLogFile log(path.c_str(), 1000, 0);
        if (!log.IsOpen()) {
            std::fprintf(stderr, "cannot open %ls\n", path.c_str());
            return 1;
        }
        entries = PerSecond(rounds, [&](int i) { log.Write(now, 1000, "kx\\bench\\module", i, description.c_str()); });
    }

    double plain = 0;
    {
        BinaryFile file;
        file.Open(path.c_str(), BinaryFile::ReadWrite);
        char row[685];
        std::memset(row, 'r', sizeof row);
        plain = PerSecond(rounds, [&](int) {
            file.Seek(618 + 685 * 500, SEEK_SET);
            file.Write(row, sizeof row);
        });
    }
    DeleteFileW(path.c_str());

    const double times = PerSecond(rounds, [&](int) {
        AbsTimeToString(now, nullptr, nullptr, 3, TimeZoneRule::LocalByRuntime, false, nullptr, kUserDecimalSeparator);
    });

    std::printf("event log, capacity 1000, %d entries\n", rounds);
    std::printf("  entries:                 %10.0f per second (%.2f us each)\n", entries, 1e6 / entries);
    std::printf("  plain 685-byte writes:   %10.0f per second (%.2f us each)\n", plain, 1e6 / plain);
    std::printf("  ratio plain / entry:     %10.2f\n", plain / entries);
    std::printf("  time rendering alone:    %10.0f per second (%.2f us each, %.0f%% of an entry)\n", times,
                1e6 / times, 100.0 * entries / times);
    return 0;
}
