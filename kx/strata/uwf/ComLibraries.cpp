/*
 * Loads ole32.dll and oleaut32.dll from the system folder on the first call to Com() and resolves
 * twelve functions into one process-wide ComLibraries table. The fast path reads `ready` and
 * returns the table. The slow path takes the critical section, fills a local table, copies it in,
 * and only then sets `ready`, so a thread that sees the flag set also sees a full table. A load or
 * lookup that fails throws WFLibNotLoaded and leaves `ready` at 0, so the next call tries again.
 */
#include "kx/strata/uwf/ComLibraries.h"

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/strata/exception/FbwfExceptions.h"

namespace kx::strata::uwf {

namespace {

kx::orka::osdep::CriticalSection loading;
ComLibraries loaded{};
volatile LONG ready = 0;

// A system library by its full path: a copy beside the host program or in
// the current folder is never taken for it.
HMODULE LoadSystemLibrary(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure, or the size it needs when the buffer is too small,
    // so a length of MAX_PATH or more means the folder name did not fit.
    if (length == 0 || length >= MAX_PATH)
        throw exception::WFLibNotLoaded();
    const orka::TaskWString path = orka::TaskWString(folder, folder + length) + L"\\" + name;
    const HMODULE module = LoadLibraryW(path.CStr()); // kept for good: COM objects may outlive any call
    if (!module)
        throw exception::WFLibNotLoaded();
    return module;
}

template <class Fn>
void Resolve(HMODULE module, Fn& function, const char* name)
{
    // GetProcAddress gives a FARPROC, so it is cast through void* to the exact pointer type; a
    // null result means the export is missing.
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function)
        throw exception::WFLibNotLoaded();
}

void LoadBoth(ComLibraries& com)
{
    const HMODULE ole = LoadSystemLibrary(L"ole32.dll");
    Resolve(ole, com.CoInitializeEx, "CoInitializeEx");
    Resolve(ole, com.CoUninitialize, "CoUninitialize");
    Resolve(ole, com.CoCreateInstance, "CoCreateInstance");
    Resolve(ole, com.CoSetProxyBlanket, "CoSetProxyBlanket");
    const HMODULE automation = LoadSystemLibrary(L"oleaut32.dll");
    Resolve(automation, com.SysAllocString, "SysAllocString");
    Resolve(automation, com.SysFreeString, "SysFreeString");
    Resolve(automation, com.SysStringLen, "SysStringLen");
    Resolve(automation, com.VariantInit, "VariantInit");
    Resolve(automation, com.VariantClear, "VariantClear");
    Resolve(automation, com.SafeArrayGetLBound, "SafeArrayGetLBound");
    Resolve(automation, com.SafeArrayGetUBound, "SafeArrayGetUBound");
    Resolve(automation, com.SafeArrayGetElement, "SafeArrayGetElement");
}

} // namespace

const ComLibraries& Com()
{
    // A compare-exchange of 0 with 0 reads the flag with a full barrier and never changes it.
    if (InterlockedCompareExchange(&ready, 0, 0))
        return loaded;
    kx::orka::osdep::ScopedLock lock(loading);
    // Checked again under the lock, because another thread may have finished loading while this
    // one waited.
    if (!ready) {
        // Filled locally, so a throw partway through LoadBoth leaves `loaded` as it was.
        ComLibraries com{};
        LoadBoth(com);
        loaded = com;
        InterlockedExchange(&ready, 1);
    }
    return loaded;
}

} // namespace kx::strata::uwf
