// Interim host calls: look the function up in vara.dll on every call.
// Replaced by the resolving stubs of the host link.
#include <windows.h>

#include "hostlink/HostFunctions.h"

namespace {

// Looks the name up only in a vara.dll that is already loaded and never loads it; when the module
// or the export is missing it shows a message box and ends the process with exit code 1, so
// callers never get null.
FARPROC Resolve(const char* name)
{
    HMODULE runtime = GetModuleHandleA("vara.dll");
    FARPROC address = runtime ? GetProcAddress(runtime, name) : nullptr;
    if (!address) {
        MessageBoxA(nullptr, "dirudizu.vaz was not called from a Quillon process.", "Fatal Error", 0x2010);
        ExitProcess(1);
    }
    return address;
}

// Each stub passes decltype of itself, so the export is called with exactly the stub's signature
// and calling convention.
template <class Fn>
Fn Host(const char* name)
{
    return reinterpret_cast<Fn>(Resolve(name));
}

} // namespace

extern "C" {

// Every call looks the export up again, with no cached address, and forwards the arguments and
// result unchanged.
hostlink::HostHandle __cdecl KxStub_HxNewHandleClr(std::uint32_t size)
{
    return Host<decltype(&KxStub_HxNewHandleClr)>("HxNewHandleClr")(size);
}
std::int32_t __cdecl KxStub_HxSetHandleSizeClr(hostlink::HostHandle handle, std::uint32_t size)
{
    return Host<decltype(&KxStub_HxSetHandleSizeClr)>("HxSetHandleSizeClr")(handle, size);
}
std::int32_t __cdecl KxStub_HxFreeHandle(hostlink::HostHandle handle)
{
    return Host<decltype(&KxStub_HxFreeHandle)>("HxFreeHandle")(handle);
}
std::uint8_t __cdecl KxStub_HxGetOneErrorCode(std::int32_t code, hostlink::HostHandle* text)
{
    return Host<decltype(&KxStub_HxGetOneErrorCode)>("HxGetOneErrorCode")(code, text);
}
std::int32_t __cdecl KxStub_HxArrayResize(std::int32_t typeCode, std::int32_t dimensions,
                                          hostlink::HostHandle* handle, std::int32_t count)
{
    return Host<decltype(&KxStub_HxArrayResize)>("HxArrayResize")(typeCode, dimensions, handle, count);
}
}
