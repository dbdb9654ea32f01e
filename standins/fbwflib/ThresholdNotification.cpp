#include "ThresholdNotification.h"

#include <windows.h>

#include "MachineState.h"
#include "OwnedHandle.h"
#include "SimFailure.h"
#include "kx/orka/osdep/CriticalSection.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;

CriticalSection section;
OwnedHandle event;
std::uint64_t markBytes = 0;

} // namespace

void RegisterThresholdEvent(std::uint32_t megabytes, void* callerEvent)
{
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), callerEvent, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw LastError();
    OwnedHandle owned(duplicate);
    ScopedLock lock(section);
    event = std::move(owned);
    markBytes = std::uint64_t(megabytes) * kMegabyte;
}

void DropThresholdEvent()
{
    OwnedHandle dropped;
    ScopedLock lock(section);
    dropped = std::move(event);
}

void NotifyFreeCacheChange(std::uint64_t freeBefore, std::uint64_t freeAfter)
{
    ScopedLock lock(section);
    if (event && freeBefore >= markBytes && freeAfter < markBytes)
        SetEvent(event.Get());
}

} // namespace fbwfsim
