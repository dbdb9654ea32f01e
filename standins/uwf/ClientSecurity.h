// CoSetProxyBlanket asks the object it is given for IClientSecurity and
// fails without it. A client of WMI sets the blanket on the namespace and
// often on its enumerators; in this process there is no proxy to secure,
// so the blanket is taken and changes nothing.
#pragma once
#include <windows.h>
#include <objidl.h>

namespace uwfsim {

class ClientSecurity : public IClientSecurity {
public:
    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD* authnSvc, DWORD* authzSvc, OLECHAR** serverPrincName,
                                           DWORD* authnLevel, DWORD* impLevel, void** authInfo,
                                           DWORD* capabilities) override
    {
        if (authnSvc)
            *authnSvc = RPC_C_AUTHN_WINNT;
        if (authzSvc)
            *authzSvc = RPC_C_AUTHZ_NONE;
        if (serverPrincName)
            *serverPrincName = nullptr;
        if (authnLevel)
            *authnLevel = RPC_C_AUTHN_LEVEL_DEFAULT;
        if (impLevel)
            *impLevel = RPC_C_IMP_LEVEL_IMPERSONATE;
        if (authInfo)
            *authInfo = nullptr;
        if (capabilities)
            *capabilities = EOAC_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD, void*, DWORD) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown* proxy, IUnknown** copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = proxy;
        if (proxy)
            proxy->AddRef();
        return proxy ? S_OK : E_INVALIDARG;
    }
};

} // namespace uwfsim
