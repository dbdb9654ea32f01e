#include "kx/strata/uwf/ComApartment.h"

#include <objbase.h>

#include "kx/strata/uwf/ComLibraries.h"
#include "kx/strata/uwf/UwfFailure.h"

namespace kx::strata::uwf {

ComApartment::ComApartment()
{
    const HRESULT result = Com().CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result == RPC_E_CHANGED_MODE) {
        initialised = false; // the thread's own apartment serves as well
        return;
    }
    if (FAILED(result))
        throw UwfFailure(result);
    initialised = true; // S_OK and S_FALSE alike are paired with an uninitialise
}

ComApartment::~ComApartment()
{
    if (initialised)
        Com().CoUninitialize();
}

} // namespace kx::strata::uwf
