#include "hostlink/HostImport.h"

#include <cstdio>

#include "hostlink/FatalExit.h"
#include "hostlink/HostLink.h"

namespace hostlink {

namespace {

HostBinding BindingOf(HMODULE module, const char* name)
{
    return HostBinding{module, GetProcAddress(module, name)};
}

// Binds the entry to the module, then stores the key: a thread that sees the
// key reads the binding stored for it, or a later one.
FARPROC Rebind(HostImportEntry& entry, HMODULE module, std::uint32_t key, const char* name)
{
    const HostBinding bound = BindingOf(module, name);
    entry.binding.store(bound, std::memory_order_release);
    entry.key.store(key, std::memory_order_release);
    return bound.address;
}

// Binds the entry to the module in place of `expected`, unless another thread
// has changed the entry first. True with the module's address when the entry
// is now the module's, by this thread or by another of the same runtime.
bool TakeOver(HostImportEntry& entry, HostBinding expected, HMODULE module, std::uint32_t key, const char* name,
              FARPROC& address)
{
    const HostBinding taken = BindingOf(module, name);
    if (entry.binding.compare_exchange_strong(expected, taken)) {
        entry.key.store(key, std::memory_order_release);
        address = taken.address;
        return true;
    }
    address = expected.address;
    return expected.module == module;
}

bool IsLoadedModule(HMODULE module)
{
    char ignored[261];
    return GetModuleFileNameA(module, ignored, sizeof ignored) != 0;
}

// Takes over the entry of a runtime module that has been unloaded since.
FARPROC ReclaimUnloadedEntry(HostImport& import, HMODULE host, std::uint32_t key)
{
    for (HostImportEntry& entry : import.entries) {
        const HostBinding stale = entry.binding.load(std::memory_order_acquire);
        if (!stale.module || IsLoadedModule(stale.module))
            continue;
        FARPROC address;
        if (TakeOver(entry, stale, host, key, import.name, address))
            return address;
    }
    return nullptr;
}

[[noreturn]] void CannotResolve(const char* name)
{
    // The host link lies beneath the library's text helpers: the system's
    // formatter, cut to the buffer and terminated.
    char text[512];
    _snprintf(text, sizeof text - 1,
              "dirudizu.vaz was unable to locate a suitable location to resolve \"%s\". This may happen when "
              "too many instances of Quillon have been loaded into the same process.",
              name);
    text[sizeof text - 1] = '\0';
    FatalExit(text);
}

} // namespace

std::uint32_t ImageKey(HMODULE module)
{
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return nt->OptionalHeader.MajorImageVersion | static_cast<std::uint32_t>(nt->OptionalHeader.MinorImageVersion)
                                                      << 16;
}

FARPROC LookUpHostImport(HostImport& import, HMODULE module, std::uint32_t key)
{
    for (HostImportEntry& entry : import.entries) {
        // The key before the binding: it is stored after the binding it
        // belongs to.
        const std::uint32_t entryKey = entry.key.load(std::memory_order_acquire);
        const HostBinding bound = entry.binding.load(std::memory_order_acquire);
        if (!bound.module) {
            // A free entry is claimed by binding it where nothing was bound.
            // Free is told by the module alone: 0 is also a real image key.
            FARPROC address;
            if (TakeOver(entry, bound, module, key, import.name, address))
                return address;
            continue;
        }
        if (bound.module == module) {
            if (entryKey == key)
                return bound.address;
            // The same handle now holds another version.
            return Rebind(entry, module, key, import.name);
        }
        if (entryKey == key) {
            // Another module of the same version: the entry follows it.
            return Rebind(entry, module, key, import.name);
        }
    }
    return nullptr;
}

extern "C" FARPROC __cdecl ResolveHostImport(HostImport* import)
{
    const HMODULE host = FindHostModule();
    if (!host)
        FatalExit("dirudizu.vaz was not called from a Quillon process.");
    const std::uint32_t key = ImageKey(host);
    FARPROC address = LookUpHostImport(*import, host, key);
    if (address)
        return address;
    address = ReclaimUnloadedEntry(*import, host, key);
    if (!address)
        address = LookUpHostImport(*import, host, key);
    if (!address)
        CannotResolve(import->name);
    return address;
}

} // namespace hostlink

extern "C" {
hostlink::HostImport KxImport_HxNewHandleClr{{}, "HxNewHandleClr"};
hostlink::HostImport KxImport_HxSetHandleSizeClr{{}, "HxSetHandleSizeClr"};
hostlink::HostImport KxImport_HxFreeHandle{{}, "HxFreeHandle"};
hostlink::HostImport KxImport_HxGetOneErrorCode{{}, "HxGetOneErrorCode"};
hostlink::HostImport KxImport_HxArrayResize{{}, "HxArrayResize"};
}
