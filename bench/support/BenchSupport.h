// What the benchmark programs share: a clock, the bin folder, and a table of
// figures beside their floors.
//
// A floor is the cheapest way of doing a path's work within the library's
// rules: it makes the same write-filter and host calls and produces the same
// output (each benchmark checks that), and nothing more. A figure means little
// alone on a shared machine; its ratio to a floor measured in the same run
// says where the path stands.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline double Seconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

// The folder of the running program, with a trailing backslash.
inline std::wstring BinFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Stops the benchmark: its figures would mean nothing.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "benchmark stopped: %s\n", what);
    std::exit(1);
}

// `target` bound to the function `name` exports; stops when it is missing.
template <class Fn>
void Bind(HMODULE module, Fn& target, const char* name)
{
    target = reinterpret_cast<Fn>(GetProcAddress(module, name));
    if (!target)
        Fail(name);
}

// "1,000", "100,000"
inline std::string Grouped(long long value)
{
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

// A figure of today's code and its floor, in one unit.
struct Figures {
    double today;
    double floor;
};

// One path at several sizes: the figures, their ratio, and how both grow
// from the second size to the third (1.00 is flat).
template <class Measure>
void ReportScaling(const char* path, const char* unit, const long long (&sizes)[3], Measure&& measure)
{
    std::printf("%s, %s\n", path, unit);
    std::printf("  %12s  %10s  %10s  %7s\n", "size", "today", "floor", "ratio");
    Figures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = measure(sizes[i]);
        std::printf("  %12s  %10.3f  %10.3f  %6.2fx\n", Grouped(sizes[i]).c_str(), figures[i].today, figures[i].floor,
                    figures[i].today / figures[i].floor);
        std::fflush(stdout);
    }
    std::printf("  scaling %s/%s: today %.2f, floor %.2f\n\n", Grouped(sizes[2]).c_str(), Grouped(sizes[1]).c_str(),
                figures[2].today / figures[1].today, figures[2].floor / figures[1].floor);
    std::fflush(stdout);
}

} // namespace bench
