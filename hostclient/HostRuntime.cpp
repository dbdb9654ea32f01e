#include "hostclient/HostRuntime.h"

#include <shlwapi.h>

#include <new>

namespace hostclient {

namespace {

HMODULE LoadFrom(const std::wstring& folder, const wchar_t* name)
{
    if (folder.empty() || PathIsRelativeW(folder.c_str()))
        throw std::invalid_argument("the host runtime is loaded from a full path only");
    const wchar_t last = folder.back();
    const std::wstring separator = last == L'\\' || last == L'/' ? L"" : L"\\";
    return LoadLibraryW((folder + separator + name).c_str());
}

template <class Function>
Function Find(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

} // namespace

HostRuntime::HostRuntime(const std::wstring& folder) : module(LoadFrom(folder, L"vara.dll"))
{
    if (!module)
        throw RuntimeUnavailable(RuntimeUnavailable::Reason::Missing, "cannot load vara.dll");
    newHandle = Find<KxHxNewHandleClrFn>(Module(), "HxNewHandleClr");
    freeHandle = Find<KxHxFreeHandleFn>(Module(), "HxFreeHandle");
    setHandleSize = Find<KxHxSetHandleSizeClrFn>(Module(), "HxSetHandleSizeClr");
    if (!newHandle || !freeHandle)
        throw RuntimeUnavailable(RuntimeUnavailable::Reason::LacksHandleFunctions,
                                 "vara.dll lacks HxNewHandleClr or HxFreeHandle");
}

void** HostRuntime::NewHandle(std::uint32_t bytes) const
{
    void** handle = newHandle(bytes);
    if (!handle)
        throw std::bad_alloc();
    return handle;
}

void HostRuntime::ResizeHandle(void** handle, std::uint32_t bytes) const
{
    if (!setHandleSize)
        throw std::runtime_error("vara.dll lacks HxSetHandleSizeClr");
    if (setHandleSize(handle, bytes) != 0)
        throw std::runtime_error("the host runtime refused to resize a handle");
}

void HostRuntime::FreeHandle(void** handle) const noexcept
{
    if (handle)
        freeHandle(handle);
}

} // namespace hostclient
