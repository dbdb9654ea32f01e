#pragma once
// Resolution of a host function in the calling thread's runtime. Each host
// function has one HostImport record, which caches its address for up to
// eight runtime modules (told apart by handle and image version), so that
// several runtimes can share a process and each thread reaches its own.
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace hostlink {

// A runtime module and the function's address in it. Both are published in
// one atomic word: a thread that reads a module never pairs it with an
// address that another thread looked up in another module.
struct HostBinding {
    HMODULE module;  // null while the entry is free
    FARPROC address; // null when the module lacks the name
};

struct HostImportEntry {
    std::atomic<HostBinding> binding;
    std::atomic<std::uint32_t> key; // image key of the bound module
};

static_assert(std::atomic<HostBinding>::is_always_lock_free, "a call looks its function up without a lock");

struct HostImport {
    HostImportEntry entries[8];
    const char* name;
};

// MajorImageVersion | MinorImageVersion << 16 of a loaded module.
std::uint32_t ImageKey(HMODULE module);

// The cached or newly looked-up address for (module, key), or null when the
// module lacks the name or eight other pairs hold every entry.
FARPROC LookUpHostImport(HostImport& import, HMODULE module, std::uint32_t key);

// The import's address in the calling thread's runtime. Ends the process when
// there is no runtime, or the function cannot be resolved in it.
extern "C" FARPROC __cdecl ResolveHostImport(HostImport* import);

} // namespace hostlink

// The records of the five host functions, one for each stub in HostStubs.S.
extern "C" {
extern hostlink::HostImport KxImport_HxNewHandleClr;
extern hostlink::HostImport KxImport_HxSetHandleSizeClr;
extern hostlink::HostImport KxImport_HxFreeHandle;
extern hostlink::HostImport KxImport_HxGetOneErrorCode;
extern hostlink::HostImport KxImport_HxArrayResize;
}
