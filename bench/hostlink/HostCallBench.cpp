// Nanoseconds per host call through the stub, which resolves the runtime on
// every call, next to a direct call of the same function through a plain
// pointer. Two ways of finding the runtime: the host's TLS slot, and the
// discovery that a host without setters gets (vara.dll found by name after
// probing the executable). The discovery's floor finds the runtime by name at
// every call as well, but asks the executable only once: whether it exports
// the runtime's functions cannot change while it runs.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "VaraControl.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/FloorHost.h"
#include "hostlink/HostFunctions.h"
#include "kxfbwfapi.h"

namespace {

constexpr int kCallsPerRun = 2000000;
constexpr int kRuns = 7;
constexpr std::int32_t kUnknownCode = 999; // no text: no handle is made

using ErrorTextFunction = std::uint8_t(__cdecl*)(std::int32_t, KxHostString*);

bench::FloorHostFunction<ErrorTextFunction>& FloorFunction()
{
    static bench::FloorHostFunction<ErrorTextFunction> function("HxGetOneErrorCode");
    return function;
}

std::uint8_t __cdecl FloorGetOneErrorCode(std::int32_t code, KxHostString* text)
{
    return FloorFunction().Resolve()(code, text);
}

// Nanoseconds per call of one run.
double NanosecondsPerCall(ErrorTextFunction volatile& function)
{
    unsigned answers = 0;
    const double start = bench::Seconds();
    for (int i = 0; i < kCallsPerRun; ++i) {
        KxHostString text = nullptr;
        answers += function(kUnknownCode, &text);
        if (text)
            bench::Fail("a text for an unknown code");
    }
    const double elapsed = bench::Seconds() - start;
    if (answers != 0)
        bench::Fail("unexpected answer from the runtime");
    return elapsed * 1e9 / kCallsPerRun;
}

} // namespace

int main()
{
    const HMODULE vara = LoadLibraryW(L"vara.dll");
    if (!vara)
        bench::Fail("vara.dll not found");
    ErrorTextFunction volatile direct = reinterpret_cast<ErrorTextFunction>(GetProcAddress(vara, "HxGetOneErrorCode"));
    ErrorTextFunction volatile stub = &KxStub_HxGetOneErrorCode;
    ErrorTextFunction volatile floor = &FloorGetOneErrorCode;
    if (FloorFunction().Resolve() != direct)
        bench::Fail("the floor found another function");

    // By turns, so that a change of load on the machine touches every way.
    const DWORD slot = TlsAlloc();
    TlsSetValue(slot, vara);
    double directNs = 1e300, tlsNs = 1e300, discoveryNs = 1e300, floorNs = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        directNs = std::min(directNs, NanosecondsPerCall(direct));
        SetQNRTTLSIndex(slot);
        tlsNs = std::min(tlsNs, NanosecondsPerCall(stub));
        SetQNRTTLSIndex(TLS_OUT_OF_INDEXES);
        discoveryNs = std::min(discoveryNs, NanosecondsPerCall(stub));
        floorNs = std::min(floorNs, NanosecondsPerCall(floor));
    }
    TlsFree(slot);

    std::printf("host call HxGetOneErrorCode, ns per call (best of %d runs of %s calls, by turns)\n", kRuns,
                bench::Grouped(kCallsPerRun).c_str());
    std::printf("  direct call through a function pointer:      %8.1f\n", directNs);
    std::printf("  stub, runtime from the TLS slot:             %8.1f  (%.1fx direct)\n", tlsNs, tlsNs / directNs);
    std::printf("  stub, runtime found by discovery:            %8.1f  (%.1fx direct)\n", discoveryNs,
                discoveryNs / directNs);
    std::printf("  floor of discovery, executable asked once:   %8.1f  (%.1fx direct)\n", floorNs, floorNs / directNs);
    std::printf("  discovery / its floor:                       %8.2fx\n", discoveryNs / floorNs);
    return 0;
}
