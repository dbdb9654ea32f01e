// Which write filter the machine has, decided on first use. A machine with
// fbwflib.dll keeps the File-Based Write Filter, exactly as before the
// Unified Write Filter was known; only without it is UWF's WMI namespace
// asked for. While neither is found nothing is kept, and the next call looks
// again, as it always has for fbwflib.dll.
#include "kx/strata/filter/WriteFilter.h"

#include <atomic>

#include "kx/orka/osdep/CriticalSection.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/FbwfWriteFilter.h"
#include "kx/strata/util/FbwfLibHolder.h"
#include "kx/strata/uwf/UwfWriteFilter.h"

namespace kx::strata::filter {

namespace {

std::atomic<const WriteFilter*> chosen{nullptr};

// One thread decides at a time. Asking WMI may take a while on a real
// machine, so the others wait in the critical section rather than spin.
orka::osdep::CriticalSection deciding;

// Never freed: exports may run until the process ends.
const WriteFilter* Decide()
{
    try {
        return new fbwf::FbwfWriteFilter(util::GetFbwfLibHolder());
    } catch (const exception::WFLibNotLoaded&) {
        if (!uwf::UwfAnswers())
            throw;
        return new uwf::UwfWriteFilter();
    }
}

} // namespace

const WriteFilter& GetWriteFilter()
{
    if (const WriteFilter* filter = chosen.load(std::memory_order_acquire))
        return *filter;
    orka::osdep::ScopedLock decision(deciding);
    const WriteFilter* filter = chosen.load(std::memory_order_acquire);
    if (!filter) {
        filter = Decide();
        chosen.store(filter, std::memory_order_release);
    }
    return *filter;
}

} // namespace kx::strata::filter
