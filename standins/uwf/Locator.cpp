/*
 * Serves IWbemLocator. ConnectServer opens Services for the one namespace that
 * IsSimulatedNamespace accepts, and passes every other path to a locator made from the system
 * folder's wbemprox.dll. That DLL's DllGetClassObject is found once and cached in a function-local
 * static. A new locator is then made from its class factory for each forwarded connect. Thrown
 * failures on either path come back as HRESULTs through ComGuard.
 */
#include "Locator.h"

#include <string>

#include "ComGuard.h"
#include "Schema.h"
#include "Services.h"
#include "WbemObject.h"

namespace uwfsim {

namespace {

using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// wbemprox.dll stays loaded for the life of the process: objects it hands
// out may outlive every locator.
GetClassObject SystemGetClassObject()
{
    // The lambda runs only once, even with concurrent callers. A failure is cached as null too, so
    // it is never retried.
    static const GetClassObject entry = [] {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        // A result of 0 means the call failed, and a result of MAX_PATH or more means the buffer
        // was too small; neither gives a usable path.
        if (length == 0 || length >= MAX_PATH)
            return GetClassObject(nullptr);
        // The module handle is never freed, which keeps the DLL loaded for the whole process.
        const HMODULE module = LoadLibraryW((std::wstring(system, length) + L"\\wbem\\wbemprox.dll").c_str());
        return module ? reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"))
                      : GetClassObject(nullptr);
    }();
    return entry;
}

ComRef<IWbemLocator> SystemLocator()
{
    ComRef<IClassFactory> factory;
    // Either failed step throws WmiFailure, which ComGuard in ConnectServer turns into the
    // returned status.
    HRESULT got = SystemClassObject(CLSID_WbemLocator, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
    if (FAILED(got))
        throw WmiFailure(got);
    ComRef<IWbemLocator> locator;
    got = factory->CreateInstance(nullptr, IID_IWbemLocator, reinterpret_cast<void**>(locator.Receive()));
    if (FAILED(got))
        throw WmiFailure(got);
    return locator;
}

} // namespace

bool IsSimulatedNamespace(const std::wstring& resource)
{
    std::wstring path = resource;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    const std::wstring local = L"\\\\.\\";
    if (path.compare(0, local.size(), local) == 0)
        path.erase(0, local.size());
    return SameName(path, kNamespace);
}

HRESULT SystemClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    const GetClassObject entry = SystemGetClassObject();
    // REGDB_E_CLASSNOTREG is returned when the DLL or its export could not be found.
    return entry ? entry(clsid, riid, object) : REGDB_E_CLASSNOTREG;
}

ComRef<Locator> Locator::Make()
{
    // The new object starts with a count of 1, which the ComRef takes over.
    return ComRef<Locator>(new Locator());
}

HRESULT Locator::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Only IUnknown and IWbemLocator are answered, and each success adds a reference for the
    // caller.
    if (riid == IID_IUnknown || riid == IID_IWbemLocator) {
        *object = static_cast<IWbemLocator*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Locator::ConnectServer(const BSTR resource, const BSTR user, const BSTR password, const BSTR locale,
                               LONG securityFlags, const BSTR authority, IWbemContext* context,
                               IWbemServices** services)
{
    // The out pointer is cleared before the guard runs, so the caller sees null on every failure,
    // thrown ones included.
    ClearOut(services);
    return ComGuard([&]() -> HRESULT {
        if (!services || !resource)
            return WBEM_E_INVALID_PARAMETER;
        // The BSTR's own length is used, so the compared string keeps any embedded nulls.
        if (IsSimulatedNamespace(std::wstring(resource, SysStringLen(resource)))) {
            *services = Services::Open().Detach();
            return WBEM_S_NO_ERROR;
        }
        // The system locator made for this call is released when this statement ends.
        return SystemLocator()->ConnectServer(resource, user, password, locale, securityFlags, authority, context,
                                              services);
    });
}

} // namespace uwfsim
