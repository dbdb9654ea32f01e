#pragma once
// The owner of one handle of the host runtime: it frees the handle exactly
// once, when the owner goes. Neither copied nor moved: the handle has one
// owner, at one address, for its whole life.
#include <cstdint>

#include "hostclient/HostRuntime.h"

namespace hostclient {

template <class Handle>
class HostHandle {
public:
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;

    Handle Get() const { return handle; }
    // Characters of a string, elements of an array.
    std::int32_t Count() const { return (*handle)->count; }

protected:
    HostHandle(const HostRuntime& runtime, Handle adopted) : runtime(runtime), handle(adopted) {}
    ~HostHandle() { runtime.FreeHandle(reinterpret_cast<void**>(handle)); }

    const HostRuntime& runtime;
    Handle handle;
};

} // namespace hostclient
