/*
 * Loads the host runtime module from a full folder path and looks up its handle functions.
 * Construction throws RuntimeUnavailable when the module won't load or lacks HxNewHandleClr or
 * HxFreeHandle. The resize function may stay null, so ResizeHandle checks for it on each call.
 * NewHandle and ResizeHandle turn a refusal into an exception, while FreeHandle never throws and
 * skips a null handle.
 */
#include "hostclient/HostRuntime.h"

#include <new>

namespace hostclient {

namespace {

// A drive and a separator, or a network share: a folder that depends neither
// on the current folder, nor on a drive's ("C:bin"), nor on the current drive
// ("\bin").
bool IsFullPath(const std::wstring& path)
{
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    // "C:\bin" and "c:/bin" pass, while "C:bin" fails at its third character.
    if (path.size() >= 3 && letter(path[0]) && path[1] == L':' && separator(path[2]))
        return true;
    // Two leading separators, as in "\\server\share".
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

HMODULE LoadFrom(const std::wstring& folder, const wchar_t* name)
{
    if (!IsFullPath(folder))
        throw std::invalid_argument("the host runtime is loaded from a full path only");
    const wchar_t last = folder.back();
    // A backslash is added only when the folder lacks a final separator: "C:\bin" becomes
    // "C:\bin\vara.dll". IsFullPath has already ruled out an empty folder, so back() is valid.
    const std::wstring separator = last == L'\\' || last == L'/' ? L"" : L"\\";
    return LoadLibraryW((folder + separator + name).c_str());
}

template <class Function>
Function Find(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

} // namespace

HostRuntime::HostRuntime(const std::wstring& folder, const wchar_t* name) : module(LoadFrom(folder, name))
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
    // A null handle from the runtime becomes std::bad_alloc, so callers never receive a null
    // handle.
    if (!handle)
        throw std::bad_alloc();
    return handle;
}

void HostRuntime::ResizeHandle(void** handle, std::uint32_t bytes) const
{
    if (!setHandleSize)
        throw std::runtime_error("vara.dll lacks HxSetHandleSizeClr");
    // Any nonzero result counts as a refusal.
    if (setHandleSize(handle, bytes) != 0)
        throw std::runtime_error("the host runtime refused to resize a handle");
}

void HostRuntime::FreeHandle(void** handle) const noexcept
{
    if (handle)
        freeHandle(handle);
}

} // namespace hostclient
