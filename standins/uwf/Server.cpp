// The in-process server's entry points: COM asks DllGetClassObject for the
// class object of CLSID_WbemLocator and gets the stand-in's; any other class
// of wbemprox.dll is Wine's own. The DLL stays loaded once COM has it: the
// forwarded objects of wbemprox.dll may still be in use.
#include <windows.h>
#include <wbemcli.h>

#include "ComGuard.h"
#include "ComRef.h"
#include "Locator.h"

namespace uwfsim {

namespace {

class LocatorFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the life of the process.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        ClearOut(object);
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return ComGuard([&]() -> HRESULT { return Locator::Make()->QueryInterface(riid, object); });
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

LocatorFactory factory;

} // namespace

} // namespace uwfsim

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (clsid == CLSID_WbemLocator)
        return uwfsim::factory.QueryInterface(riid, object);
    return uwfsim::SystemClassObject(clsid, riid, object);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return S_FALSE;
}
