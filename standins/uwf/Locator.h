// The class object of CLSID_WbemLocator while the stand-in is registered for
// it: ConnectServer answers root\StandardCimv2\embedded itself and hands
// every other namespace to Wine's own locator (wbemprox.dll of the system
// folder, asked through its DllGetClassObject: asking COM would come back
// here).
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <string>

#include "ComRef.h"

namespace uwfsim {

class Locator final : public IWbemLocator {
public:
    static ComRef<Locator> Make();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    UWFSIM_REFCOUNTED(Locator)

    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR resource, const BSTR user, const BSTR password,
                                            const BSTR locale, LONG securityFlags, const BSTR authority,
                                            IWbemContext* context, IWbemServices** services) override;

private:
    Locator() = default;
    ~Locator() = default;
};

// Whether a namespace path names the simulated one: in any case, with
// slashes or backslashes, with or without a leading \\.\.
bool IsSimulatedNamespace(const std::wstring& resource);

// Wine's own class object for a class wbemprox.dll serves.
HRESULT SystemClassObject(REFCLSID clsid, REFIID riid, void** object);

} // namespace uwfsim
