#include "hostlink/HostImport.h"

#include <cstdio>

#include "hostlink/FatalExit.h"
#include "hostlink/HostLink.h"

namespace hostlink {

namespace {

// Stores the looked-up address before the field that completes the pair, so
// that whoever sees the pair complete reads the address meant for it.
FARPROC LookUpInto(std::atomic<FARPROC>& address, HMODULE module, const char* name)
{
    const FARPROC found = GetProcAddress(module, name);
    address.store(found, std::memory_order_release);
    return found;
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
        HMODULE stale = entry.module.load(std::memory_order_acquire);
        if (IsLoadedModule(stale))
            continue;
        if (entry.module.compare_exchange_strong(stale, host)) {
            const FARPROC address = LookUpInto(entry.address, host, import.name);
            entry.key.store(key, std::memory_order_release);
            return address;
        }
        if (entry.key.load(std::memory_order_acquire) == key && entry.module.load(std::memory_order_acquire) == host)
            return entry.address.load(std::memory_order_acquire);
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
    return nt->OptionalHeader.MajorImageVersion |
           static_cast<std::uint32_t>(nt->OptionalHeader.MinorImageVersion) << 16;
}

FARPROC LookUpHostImport(HostImport& import, HMODULE module, std::uint32_t key)
{
    for (HostImportEntry& entry : import.entries) {
        if (entry.key.load(std::memory_order_acquire) == key) {
            if (entry.module.load(std::memory_order_acquire) == module)
                return entry.address.load(std::memory_order_acquire);
            // Another module of the same version: the entry follows it.
            const FARPROC address = LookUpInto(entry.address, module, import.name);
            entry.module.store(module, std::memory_order_release);
            return address;
        }
        if (entry.module.load(std::memory_order_acquire) == module) {
            if (entry.key.load(std::memory_order_acquire) == key)
                return entry.address.load(std::memory_order_acquire);
            // The same handle now holds another version.
            const FARPROC address = LookUpInto(entry.address, module, import.name);
            entry.key.store(key, std::memory_order_release);
            return address;
        }
        std::uint32_t free = 0;
        if (entry.key.compare_exchange_strong(free, key)) {
            const FARPROC address = LookUpInto(entry.address, module, import.name);
            entry.module.store(module, std::memory_order_release);
            return address;
        }
        // Another thread may have claimed this entry for the same pair.
        if (entry.key.load(std::memory_order_acquire) == key && entry.module.load(std::memory_order_acquire) == module)
            return entry.address.load(std::memory_order_acquire);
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
