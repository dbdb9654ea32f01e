#include "hostlink/HostLink.h"

#include <windows.h>

#include <atomic>

namespace hostlink {

namespace {
// Plain aligned words: a host may set them while other threads call in.
HMODULE volatile storedModule = nullptr;
DWORD volatile storedTlsIndex = TLS_OUT_OF_INDEXES;

// Whether the executable exports the runtime's functions is fixed when it is
// built, so it is asked once. Threads that ask at the same time find the same
// answer, whichever of them stores it.
enum class ExecutableRole { NotAsked, Runtime, NotRuntime };
std::atomic<ExecutableRole> executableRole{ExecutableRole::NotAsked};
static_assert(std::atomic<ExecutableRole>::is_always_lock_free, "discovery takes no lock");

bool ExecutableIsRuntime()
{
    ExecutableRole role = executableRole.load(std::memory_order_relaxed);
    if (role == ExecutableRole::NotAsked) {
        const HMODULE executable = GetModuleHandleA(nullptr);
        const bool exports = GetProcAddress(executable, "gVARAVersion") || GetProcAddress(executable, "HxZoneAlloc");
        role = exports ? ExecutableRole::Runtime : ExecutableRole::NotRuntime;
        executableRole.store(role, std::memory_order_relaxed);
    }
    return role == ExecutableRole::Runtime;
}
} // namespace

void StoreHostModule(HINSTANCE__* module)
{
    storedModule = module;
}

void StoreHostTlsIndex(std::uint32_t index)
{
    storedTlsIndex = index;
}

HINSTANCE__* FindHostModule()
{
    const DWORD index = storedTlsIndex;
    if (index != TLS_OUT_OF_INDEXES)
        if (HMODULE module = static_cast<HMODULE>(TlsGetValue(index)))
            return module;
    if (HMODULE module = storedModule)
        return module;
    if (ExecutableIsRuntime())
        return GetModuleHandleA(nullptr);
    if (HMODULE vara = GetModuleHandleA("vara.dll"))
        return vara;
    return GetModuleHandleA("rezade.dll");
}

} // namespace hostlink
