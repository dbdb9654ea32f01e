#include "fbwfctl/commands/ApplyInterruption.h"

#include <windows.h>

#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

enum : LONG { kIdle, kWatching, kInterrupted, kSettled };

LONG volatile state = kIdle;

// Set when the watch ends; the handler of a closing console waits for it.
// Lives as long as the process, since a handler may still wait on it.
HANDLE WatchEnded()
{
    static const kx::orka::osdep::UniqueKernelHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return ended.Get();
}

// Written straight to the handle: the main thread may be writing through
// the tool's sinks, and a person wants to know at once that the key was seen.
void SayInterrupted()
{
    static const char text[] =
        "fbwfctl: interrupted: apply finishes the change in flight, then undoes the changes it made.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, nullptr);
}

BOOL WINAPI OnControl(DWORD type)
{
    const LONG was = InterlockedCompareExchange(&state, kInterrupted, kWatching);
    if (was == kSettled || was == kIdle)
        return FALSE; // as if no handler were there
    if (was == kWatching)
        SayInterrupted();
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT)
        return TRUE;
    WaitForSingleObject(WatchEnded(), INFINITE);
    return TRUE;
}

} // namespace

InterruptionWatch::InterruptionWatch()
{
    ResetEvent(WatchEnded());
    InterlockedExchange(&state, kWatching);
    // A process started with CREATE_NEW_PROCESS_GROUP ignores Ctrl+C until it
    // asks for it again; apply wants to hear it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

// The waiting handler is let go first: the system may hold its list of
// handlers while one runs.
InterruptionWatch::~InterruptionWatch()
{
    InterlockedExchange(&state, kIdle);
    SetEvent(WatchEnded());
    SetConsoleCtrlHandler(OnControl, FALSE);
}

bool InterruptionWatch::Requested() const
{
    return state == kInterrupted;
}

bool InterruptionWatch::Settle()
{
    return InterlockedCompareExchange(&state, kSettled, kWatching) == kInterrupted;
}

} // namespace fbwfctl
