#pragma once
// One administrator at a time. Every fbwfctl command that changes the write
// filter holds this machine-wide lock from its first look at the machine to
// its last change, so that no change lands between another's reading and its
// writing (apply's undo would take it back). A second one waits, saying so,
// then gives up naming the holder.
//
// The lock is a named mutex in the Global\ namespace, so that every session
// shares it: the system hands an abandoned mutex to the next waiter when its
// owner dies, so a killed holder leaves no lock behind, and no file is left
// to clean up. Beside it, a small shared record names the holder for those
// who wait. Both objects admit SYSTEM, the administrators and the user who
// made them, nobody else. Host programs that call kxfbwfapi.dll directly do
// not take it.
#include <windows.h>

#include <optional>
#include <string>

#include "fbwfctl/output/Output.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

// Who holds the lock.
struct LockHolder {
    std::wstring command; // as the holder was asked, e.g. "apply"
    DWORD processId = 0;
    std::wstring since; // ISO 8601 in UTC
};

// "apply (process 1234, since 2026-12-13T12:20:04Z)"
std::wstring Described(const LockHolder& holder);

// Which machine a lock guards: the write filter's, or a simulated machine's,
// named by its state file, so that two simulated machines never wait on each
// other.
struct LockedMachine {
    std::wstring statePath; // empty for the real write filter
};

class MachineLock {
public:
    // Takes the lock for `command`, waiting up to `waitSeconds` for a holder
    // to let go and telling `waiting` once when it must; throws MachineBusy
    // when the holder keeps it longer.
    MachineLock(const LockedMachine& machine, const std::wstring& command, DWORD waitSeconds, TextSink& waiting);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    // The holder as recorded now; nothing while the lock is free.
    static std::optional<LockHolder> Holder(const LockedMachine& machine);

    // A view of the shared record.
    struct ViewTraits : kx::orka::osdep::NullIsInvalid<void*> {
        static void Close(void* view) noexcept { UnmapViewOfFile(view); }
    };

private:
    kx::orka::osdep::UniqueKernelHandle mutex;
    kx::orka::osdep::UniqueKernelHandle record;
    kx::orka::osdep::UniqueHandle<ViewTraits> view; // of the holder's record
};

} // namespace fbwfctl
