// The edge of every COM method: no exception leaves it. A failure beneath
// becomes the WMI status the method returns.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <new>

#include "SimFailure.h"

namespace uwfsim {

// A WMI status carried up to the edge.
class WmiFailure {
public:
    explicit WmiFailure(HRESULT status) : status(status) {}
    HRESULT Status() const noexcept { return status; }

private:
    HRESULT status;
};

template <class Body>
HRESULT ComGuard(Body body) noexcept
{
    try {
        return body();
    } catch (const WmiFailure& failure) {
        return failure.Status();
    } catch (const SimFailure& failure) {
        return HRESULT_FROM_WIN32(failure.Code());
    } catch (const std::bad_alloc&) {
        return WBEM_E_OUT_OF_MEMORY;
    } catch (...) {
        return WBEM_E_FAILED;
    }
}

// Clears a caller's out pointer before anything can fail.
template <class T>
void ClearOut(T** out) noexcept
{
    if (out)
        *out = nullptr;
}

} // namespace uwfsim
