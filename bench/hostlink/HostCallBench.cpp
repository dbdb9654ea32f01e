// Nanoseconds per host call through the stub, which resolves the runtime on
// every call, next to a direct call of the same function through a plain
// pointer. Two ways of finding the runtime: the host's TLS slot, and the
// discovery that a host without setters gets (vara.dll found by name after
// probing the executable).
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "VaraControl.h"
#include "hostlink/HostFunctions.h"
#include "kxfbwfapi.h"

namespace {

constexpr int kCallsPerRun = 2000000;
constexpr int kRuns = 7;
constexpr std::int32_t kUnknownCode = 999; // no text: no handle is made

using ErrorTextFunction = decltype(&KxStub_HxGetOneErrorCode);

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Best of several runs, in nanoseconds per call.
double NanosecondsPerCall(ErrorTextFunction volatile& function)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        LARGE_INTEGER start, stop;
        unsigned answers = 0;
        QueryPerformanceCounter(&start);
        for (int i = 0; i < kCallsPerRun; ++i) {
            KxHostString text = nullptr;
            answers += function(kUnknownCode, &text);
        }
        QueryPerformanceCounter(&stop);
        if (answers != 0)
            std::printf("unexpected answer from the runtime\n");
        const double ns = Seconds(start, stop) * 1e9 / kCallsPerRun;
        if (ns < best)
            best = ns;
    }
    return best;
}

} // namespace

int main()
{
    const HMODULE vara = LoadLibraryW(L"vara.dll");
    if (!vara) {
        std::printf("vara.dll not found\n");
        return 1;
    }
    ErrorTextFunction volatile direct =
        reinterpret_cast<ErrorTextFunction>(GetProcAddress(vara, "HxGetOneErrorCode"));
    ErrorTextFunction volatile stub = &KxStub_HxGetOneErrorCode;

    const double directNs = NanosecondsPerCall(direct);

    const DWORD slot = TlsAlloc();
    TlsSetValue(slot, vara);
    SetQNRTTLSIndex(slot);
    const double tlsNs = NanosecondsPerCall(stub);

    SetQNRTTLSIndex(TLS_OUT_OF_INDEXES);
    const double discoveryNs = NanosecondsPerCall(stub);
    TlsFree(slot);

    std::printf("host call HxGetOneErrorCode, best of %d runs of %d calls\n", kRuns, kCallsPerRun);
    std::printf("  direct call through a function pointer: %8.1f ns/call\n", directNs);
    std::printf("  stub, runtime from the TLS slot:         %8.1f ns/call  (%.1fx direct)\n", tlsNs,
                tlsNs / directNs);
    std::printf("  stub, runtime found by discovery:        %8.1f ns/call  (%.1fx direct)\n", discoveryNs,
                discoveryNs / directNs);
    return 0;
}
