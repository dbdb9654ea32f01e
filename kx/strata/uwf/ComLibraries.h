#pragma once
// The functions of ole32.dll and oleaut32.dll the Unified Write Filter needs.
// The library imports neither: a machine with the File-Based Write Filter
// never loads them, and the library still loads where COM is not at hand.
#include <windows.h>
#include <oleauto.h>

namespace kx::strata::uwf {

struct ComLibraries {
    HRESULT(WINAPI* CoInitializeEx)(void* reserved, DWORD model);
    void(WINAPI* CoUninitialize)();
    HRESULT(WINAPI* CoCreateInstance)(REFCLSID type, IUnknown* outer, DWORD context, REFIID interfaceId, void** object);
    HRESULT(WINAPI* CoSetProxyBlanket)
    (IUnknown* proxy, DWORD authentication, DWORD authorisation, OLECHAR* principal, DWORD level, DWORD impersonation,
     void* identity, DWORD capabilities);
    BSTR(WINAPI* SysAllocString)(const OLECHAR* text);
    void(WINAPI* SysFreeString)(BSTR text);
    UINT(WINAPI* SysStringLen)(BSTR text);
    void(WINAPI* VariantInit)(VARIANT* variant);
    HRESULT(WINAPI* VariantClear)(VARIANT* variant);
    HRESULT(WINAPI* SafeArrayGetLBound)(SAFEARRAY* array, UINT dimension, LONG* bound);
    HRESULT(WINAPI* SafeArrayGetUBound)(SAFEARRAY* array, UINT dimension, LONG* bound);
    HRESULT(WINAPI* SafeArrayGetElement)(SAFEARRAY* array, LONG* index, void* element);
};

// Both libraries, loaded by full path from the system folder on first use
// and kept for the life of the process. Throws WFLibNotLoaded when either
// or one of its functions is missing.
const ComLibraries& Com();

} // namespace kx::strata::uwf
