#pragma once
// The five functions of the host runtime's memory manager and error texts.
// The library calls them through stubs that find the calling thread's runtime
// on every call; see HostLink.h.
#include <cstdint>

namespace hostlink {

// A host handle: a pointer to a pointer to a block that starts with a count.
struct HostBlock {
    std::int32_t count;
};
using HostHandle = HostBlock**;

} // namespace hostlink

extern "C" {
hostlink::HostHandle __cdecl KxStub_HxNewHandleClr(std::uint32_t size);
std::int32_t __cdecl KxStub_HxSetHandleSizeClr(hostlink::HostHandle handle, std::uint32_t size);
std::int32_t __cdecl KxStub_HxFreeHandle(hostlink::HostHandle handle);
std::uint8_t __cdecl KxStub_HxGetOneErrorCode(std::int32_t code, hostlink::HostHandle* text);
std::int32_t __cdecl KxStub_HxArrayResize(std::int32_t typeCode, std::int32_t dimensions,
                                          hostlink::HostHandle* handle, std::int32_t count);
}

namespace hostlink {

inline constexpr auto HxNewHandleClr = &KxStub_HxNewHandleClr;
inline constexpr auto HxSetHandleSizeClr = &KxStub_HxSetHandleSizeClr;
inline constexpr auto HxFreeHandle = &KxStub_HxFreeHandle;
inline constexpr auto HxGetOneErrorCode = &KxStub_HxGetOneErrorCode;
inline constexpr auto HxArrayResize = &KxStub_HxArrayResize;

} // namespace hostlink
