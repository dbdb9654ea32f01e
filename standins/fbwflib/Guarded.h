// The edge of the library: no exception leaves an exported function. Every
// failure beneath becomes the Win32 error code that the function returns.
#pragma once
#include <windows.h>

#include <cstdint>
#include <new>

#include "SimFailure.h"

namespace fbwfsim {

template <class Body>
std::uint32_t Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const SimFailure& failure) {
        return failure.Code();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

} // namespace fbwfsim
