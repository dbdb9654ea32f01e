#pragma once
// The five functions of the host runtime's memory manager and error texts.
// The library calls them through stubs that find the calling thread's runtime
// on every call; see HostLink.h. The handles and their blocks are those of
// the public header; the memory functions take a handle of any kind.
#include <cstdint>

#include "kxfbwfapi.h"

extern "C" {
void* __cdecl KxStub_HxNewHandleClr(std::uint32_t size);
std::int32_t __cdecl KxStub_HxSetHandleSizeClr(void* handle, std::uint32_t size);
std::int32_t __cdecl KxStub_HxFreeHandle(void* handle);
std::uint8_t __cdecl KxStub_HxGetOneErrorCode(std::int32_t code, KxHostString* text);
// The library resizes only byte arrays, which are string handles.
std::int32_t __cdecl KxStub_HxArrayResize(std::int32_t typeCode, std::int32_t dimensions, KxHostString* handle,
                                          std::int32_t count);
}

namespace hostlink {

inline constexpr auto HxNewHandleClr = &KxStub_HxNewHandleClr;
inline constexpr auto HxSetHandleSizeClr = &KxStub_HxSetHandleSizeClr;
inline constexpr auto HxFreeHandle = &KxStub_HxFreeHandle;
inline constexpr auto HxGetOneErrorCode = &KxStub_HxGetOneErrorCode;
inline constexpr auto HxArrayResize = &KxStub_HxArrayResize;

} // namespace hostlink
