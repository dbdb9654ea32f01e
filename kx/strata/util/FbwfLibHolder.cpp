#include "kx/strata/util/FbwfLibHolder.h"

#include <windows.h>

#include <atomic>

#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/SharedLibrary.h"
#include "kx/strata/exception/FbwfExceptions.h"

namespace kx::strata::util {

namespace {

// fbwflib.dll is loaded as soon as this library is; a failure here is silent
// and the holder tries again later.
orka::osdep::SharedLibrary writeFilterLibrary(orka::TaskString("fbwflib"), true, false);

std::atomic<FbwfLibHolder*> holder{nullptr};

template <class Fn>
void Resolve(Fn& member, const char* name)
{
    member = reinterpret_cast<Fn>(ResolveFbwfFunction(writeFilterLibrary, name));
}

// Only one thread builds the holder at a time, so two first calls never build
// two holders; the lock is a plain spin on an interlocked flag because it is
// held only while the holder is being built, once per process.
class BuildGuard {
public:
    BuildGuard()
    {
        while (InterlockedCompareExchange(&busy, 1, 0) != 0)
            Sleep(0);
    }
    ~BuildGuard() { InterlockedExchange(&busy, 0); }
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

private:
    static volatile LONG busy;
};
volatile LONG BuildGuard::busy = 0;

} // namespace

FbwfLibHolder::FbwfLibHolder()
{
    if (!writeFilterLibrary.IsLoaded())
        writeFilterLibrary = orka::osdep::SharedLibrary(orka::TaskString("fbwflib"), true, false);
#define KX_FBWF_RESOLVE(name, type) Resolve(name, #name);
    KX_FBWF_FUNCTIONS(KX_FBWF_RESOLVE)
#undef KX_FBWF_RESOLVE
}

const FbwfLibHolder& GetFbwfLibHolder()
{
    if (FbwfLibHolder* built = holder.load(std::memory_order_acquire))
        return *built;
    BuildGuard guard;
    FbwfLibHolder* built = holder.load(std::memory_order_acquire);
    if (!built) {
        built = new FbwfLibHolder(); // never freed: exports may run until the process ends
        holder.store(built, std::memory_order_release);
    }
    return *built;
}

void* ResolveFbwfFunction(const orka::osdep::SharedLibrary& library, const char* name)
{
    if (!library.IsLoaded())
        throw exception::WFLibNotLoaded();
    try {
        return library.GetSymbol(orka::TaskString(name), false);
    } catch (const orka::osdep::WinError&) {
        throw exception::WFLibFunctionNotGot();
    }
}

} // namespace kx::strata::util
