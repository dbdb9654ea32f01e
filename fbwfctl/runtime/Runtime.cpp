// fbwfctl's own host runtime, fbwfctlrt.dll: the five host functions over
// real relocatable handles, for a device that has no host product's runtime
// or one the tool must leave alone. The tool loads it by its full path from
// its own folder (binding/ToolRuntime.cpp); its name is its own, so that
// neither the tool nor a host program ever takes it for the host's runtime.
// Built from the stand-in runtime's handle store and host functions, without
// the stand-in's call counting and planned failures. Nothing may throw
// across this C interface: each function turns a failure into its result.
#include <cstring>

#include "HandleStore.h"
#include "HostFunctions.h"
#include "VaraControl.h"

#define RUNTIME_API extern "C" __declspec(dllexport)

RUNTIME_API VaraHandle __cdecl HxNewHandleClr(std::uint32_t size)
{
    return vara::NewHandle(size);
}

RUNTIME_API std::int32_t __cdecl HxSetHandleSizeClr(VaraHandle handle, std::uint32_t size)
{
    std::int32_t error = 0;
    vara::ResizeHandle(handle, size, error);
    return error;
}

RUNTIME_API std::int32_t __cdecl HxFreeHandle(VaraHandle handle)
{
    return vara::FreeHandle(handle) ? 0 : VaraInvalidHandle;
}

RUNTIME_API std::uint8_t __cdecl HxGetOneErrorCode(std::int32_t code, VaraHandle* text)
{
    const char* known = text ? vara::ErrorText(code) : nullptr;
    if (!known)
        return 0;
    *text = vara::NewStringHandle(known, static_cast<std::int32_t>(std::strlen(known)));
    return *text ? 1 : 0;
}

RUNTIME_API std::int32_t __cdecl HxArrayResize(std::int32_t typeCode, std::int32_t dimensions, VaraHandle* handle,
                                               std::int32_t count)
{
    return vara::ResizeByteArray(typeCode, dimensions, handle, count);
}
