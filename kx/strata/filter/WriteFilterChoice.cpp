// Which write filter the machine has, decided on first use. A machine with
// fbwflib.dll keeps the File-Based Write Filter, exactly as before the
// Unified Write Filter was known; only without it is UWF's WMI namespace
// asked for. While neither is found nothing is kept, and the next call looks
// again, as it always has for fbwflib.dll.
#include "kx/strata/filter/WriteFilter.h"

#include <windows.h>

#include <atomic>

#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/FbwfWriteFilter.h"
#include "kx/strata/util/FbwfLibHolder.h"
#include "kx/strata/uwf/UwfWriteFilter.h"

namespace kx::strata::filter {

namespace {

std::atomic<const WriteFilter*> chosen{nullptr};

// One thread decides at a time; held only while deciding, so a spin on an
// interlocked flag serves, as for the library's holder.
volatile LONG deciding = 0;

class DecisionGuard {
public:
    DecisionGuard()
    {
        while (InterlockedCompareExchange(&deciding, 1, 0) != 0)
            Sleep(0);
    }
    ~DecisionGuard() { InterlockedExchange(&deciding, 0); }
    DecisionGuard(const DecisionGuard&) = delete;
    DecisionGuard& operator=(const DecisionGuard&) = delete;
};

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
    DecisionGuard guard;
    const WriteFilter* filter = chosen.load(std::memory_order_acquire);
    if (!filter) {
        filter = Decide();
        chosen.store(filter, std::memory_order_release);
    }
    return *filter;
}

} // namespace kx::strata::filter
