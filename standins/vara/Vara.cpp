// Stand-in host runtime: the five host functions over relocatable handles,
// with texts for the runtime's own error codes. Nothing may throw across this
// C interface: each function turns a failure into its result.
#include <cstring>

#include "CallLog.h"
#include "HandleStore.h"
#include "HostFunctions.h"
#include "VaraControl.h"

namespace {

using vara::CountCall;
using vara::ErrorText;
using vara::Handle;

// Keeps only the low 32 bits of a pointer, to fit the call record's 32-bit argument slots.
std::uint32_t Word(const void* pointer)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

} // namespace

VARA_API VaraHandle __cdecl HxNewHandleClr(std::uint32_t size)
{
    std::int32_t failure;
    // A planned failure returns null before anything is allocated. Its code is dropped, since this
    // function returns a handle.
    if (CountCall(VaraNewHandleClr, __builtin_return_address(0), size, 0, 0, 0, failure))
        return nullptr;
    return vara::NewHandle(size);
}

VARA_API std::int32_t __cdecl HxSetHandleSizeClr(VaraHandle handle, std::uint32_t size)
{
    std::int32_t error = 0;
    // error receives a planned code. Otherwise ResizeHandle writes to it only on failure, so it
    // stays 0 on success.
    if (CountCall(VaraSetHandleSizeClr, __builtin_return_address(0), Word(handle), size, 0, 0, error))
        return error;
    vara::ResizeHandle(handle, size, error);
    return error;
}

VARA_API std::int32_t __cdecl HxFreeHandle(VaraHandle handle)
{
    std::int32_t failure;
    if (CountCall(VaraFreeHandle, __builtin_return_address(0), Word(handle), 0, 0, 0, failure))
        return failure;
    // Only handles the store accepted are logged as freed.
    if (!vara::FreeHandle(handle))
        return VaraInvalidHandle;
    vara::RecordFreed(handle);
    return 0;
}

VARA_API std::uint8_t __cdecl HxGetOneErrorCode(std::int32_t code, VaraHandle* text)
{
    std::int32_t failure;
    // A planned failure or a null text returns 0 and leaves *text untouched. The call is counted
    // in either case.
    if (CountCall(VaraGetOneErrorCode, __builtin_return_address(0), static_cast<std::uint32_t>(code), Word(text), 0, 0,
                  failure) ||
        !text)
        return 0;
    const char* known = ErrorText(code);
    if (!known) {
        // With the switch on, an unknown code still stores a new handle the caller must free. With
        // it off, *text is left as it was.
        if (vara::LeaveHandleOnMiss())
            *text = vara::NewStringHandle("left behind", 11);
        return 0;
    }
    *text = vara::NewStringHandle(known, static_cast<std::int32_t>(std::strlen(known)));
    // Returns 1 only when the text handle was made. When memory runs out, *text is set to null.
    return *text ? 1 : 0;
}

VARA_API std::int32_t __cdecl HxArrayResize(std::int32_t typeCode, std::int32_t dimensions, VaraHandle* handle,
                                            std::int32_t count)
{
    std::int32_t error = 0;
    // Arguments are recorded before they are validated, so invalid calls are counted and can be
    // failed too.
    if (CountCall(VaraArrayResize, __builtin_return_address(0), static_cast<std::uint32_t>(typeCode),
                  static_cast<std::uint32_t>(dimensions), Word(handle), static_cast<std::uint32_t>(count), error))
        return error;
    return vara::ResizeByteArray(typeCode, dimensions, handle, count);
}

VARA_API std::int32_t __cdecl VaraTest_LiveHandles()
{
    return vara::LiveHandles();
}

VARA_API std::int32_t __cdecl VaraTest_DamagedBlocks()
{
    return vara::DamagedBlocks();
}

VARA_API std::int32_t __cdecl VaraTest_HandleSize(VaraHandle handle)
{
    return vara::HandleSize(handle);
}

// These helpers go straight to the store, without CountCall, so they change no call counter, call
// record or freed-handle log.
VARA_API VaraHandle __cdecl VaraTest_NewHandle(std::uint32_t size)
{
    return vara::NewHandle(size);
}

VARA_API VaraHandle __cdecl VaraTest_NewString(const char* bytes, std::int32_t length)
{
    return vara::NewStringHandle(bytes, length);
}

VARA_API std::int32_t __cdecl VaraTest_FreeHandle(VaraHandle handle)
{
    return vara::FreeHandle(handle) ? 0 : VaraInvalidHandle;
}
