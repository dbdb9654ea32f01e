/*
 * Keeps one duplicated event handle and a byte mark under a single lock. Registering duplicates
 * the caller's handle before locking and replaces any earlier one. Dropping moves the handle out,
 * so it is destroyed after the lock is released. Each change in free cache signals only a downward
 * crossing of the mark.
 */
#include "ThresholdNotification.h"

#include <windows.h>

#include "MachineState.h"
#include "SimFailure.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;
using kx::orka::osdep::UniqueKernelHandle;

CriticalSection section;
UniqueKernelHandle event;
std::uint64_t markBytes = 0;

} // namespace

void RegisterThresholdEvent(std::uint32_t megabytes, void* callerEvent)
{
    UniqueKernelHandle owned;
    if (!DuplicateHandle(GetCurrentProcess(), callerEvent, GetCurrentProcess(), owned.Receive(), 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw LastError();
    ScopedLock lock(section);
    event = std::move(owned);
    markBytes = std::uint64_t(megabytes) * kMegabyte;
}

void DropThresholdEvent()
{
    UniqueKernelHandle dropped;
    ScopedLock lock(section);
    dropped = std::move(event);
}

void NotifyFreeCacheChange(std::uint64_t freeBefore, std::uint64_t freeAfter)
{
    ScopedLock lock(section);
    // Only a crossing counts. With a mark of 100 MB, going from 101 MB to 99 MB signals, but going
    // from 99 MB to 98 MB does not. When no event is held, nothing is signalled.
    if (event && freeBefore >= markBytes && freeAfter < markBytes)
        SetEvent(event.Get());
}

} // namespace fbwfsim
