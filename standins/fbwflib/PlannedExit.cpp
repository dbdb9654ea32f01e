#include "PlannedExit.h"

#include <windows.h>

#include <cwchar>

namespace fbwfsim {

namespace {

// 0: no planned exit. Read at the first call, so that a program may set the
// variable for itself before it calls.
LONG PlannedCall()
{
    wchar_t value[16];
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_EXIT_AT_CALL", value, 16);
    if (length == 0 || length >= 16)
        return 0;
    wchar_t* end = nullptr;
    const unsigned long call = std::wcstoul(value, &end, 10);
    return *end == L'\0' && call <= 0x7FFFFFFF ? static_cast<LONG>(call) : 0;
}

LONG volatile callsMade = 0;

} // namespace

void CountCallTowardsPlannedExit() noexcept
{
    static const LONG planned = PlannedCall();
    if (planned != 0 && InterlockedIncrement(&callsMade) == planned)
        TerminateProcess(GetCurrentProcess(), kPlannedExitCode);
}

} // namespace fbwfsim
