#pragma once
// The host runtime module (vara.dll) as a host program uses it: the functions
// that make, resize and free the handles the program passes to kxfbwfapi.dll.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "kx/orka/osdep/UniqueHandle.h"
#include "kxfbwfapi.h"

namespace hostclient {

// vara.dll cannot serve: it is not in the folder, or it lacks the functions
// that make and free handles.
class RuntimeUnavailable : public std::runtime_error {
public:
    enum class Reason { Missing, LacksHandleFunctions };
    RuntimeUnavailable(Reason reason, const char* what) : std::runtime_error(what), reason(reason) {}
    Reason Why() const { return reason; }

private:
    Reason reason;
};

class HostRuntime {
public:
    // The runtime module `name` (vara.dll unless given) from `folder`, which
    // must be a full path: never from the current folder or PATH, where
    // anyone may put a module of that name.
    explicit HostRuntime(const std::wstring& folder, const wchar_t* name = L"vara.dll");
    // Handles keep a reference to their runtime: it stays where it was made.
    HostRuntime(const HostRuntime&) = delete;
    HostRuntime& operator=(const HostRuntime&) = delete;

    HMODULE Module() const { return module.Get(); }

    // A new handle to `bytes` zero-filled bytes; std::bad_alloc when refused.
    void** NewHandle(std::uint32_t bytes) const;
    template <class Handle>
    Handle New(std::uint32_t bytes) const
    {
        return reinterpret_cast<Handle>(NewHandle(bytes));
    }
    // Growth is zero-filled; std::runtime_error when refused.
    void ResizeHandle(void** handle, std::uint32_t bytes) const;
    // A null handle is no handle: nothing to free.
    void FreeHandle(void** handle) const noexcept;

private:
    kx::orka::osdep::UniqueModule module;
    KxHxNewHandleClrFn newHandle = nullptr;
    KxHxFreeHandleFn freeHandle = nullptr;
    // Only filling an array needs it, so a runtime without it still serves
    // everything else.
    KxHxSetHandleSizeClrFn setHandleSize = nullptr;
};

} // namespace hostclient
