/*
 * Loads vara.dll and finds its two handle functions, then wraps runtime handles in owning types. A
 * string handle's block is a 4-byte count followed by that many ANSI bytes; the array handles
 * start as a block holding only the count, for the library to fill. Each wrapper keeps a reference
 * to its HostRuntime and frees its handle through it, so the runtime must outlive every wrapper.
 */
#include "HostRuntime.h"

#include <cstring>
#include <new>

#include "AnsiText.h"
#include "ToolError.h"

namespace fbwfctl {

// Failing to load the module, or to find either function, throws Unavailable, which Run turns into
// the unavailable exit code.
HostRuntime::HostRuntime() : module(LoadBesideExecutable(L"vara.dll"))
{
    if (!module)
        throw Unavailable(L"cannot load the host runtime vara.dll: it is not next to fbwfctl.exe. On a machine "
                          L"without the runtime, copy the stand-in vara.dll next to fbwfctl.exe.");
    newHandle = module.Find<NewHandleFn>("HxNewHandleClr");
    freeHandle = module.Find<FreeHandleFn>("HxFreeHandle");
    if (!newHandle || !freeHandle)
        throw Unavailable(L"vara.dll lacks the host runtime's handle functions HxNewHandleClr and HxFreeHandle.");
}

// A null handle from the runtime becomes std::bad_alloc, which Run reports as out of memory.
void** HostRuntime::NewHandle(std::uint32_t bytes) const
{
    void** handle = newHandle(bytes);
    if (!handle)
        throw std::bad_alloc();
    return handle;
}

// noexcept and accepting null, so destructors can call it on any element.
void HostRuntime::FreeHandle(void** handle) const noexcept
{
    if (handle)
        freeHandle(handle);
}

// The block is 4 bytes of count plus the text, with no terminating NUL: "C:" takes 6 bytes with a
// count of 2.
HostString::HostString(const HostRuntime& runtime, const std::string& ansi)
    : runtime(runtime),
      handle(reinterpret_cast<KxHostString>(runtime.NewHandle(static_cast<std::uint32_t>(4 + ansi.size()))))
{
    (*handle)->count = static_cast<std::int32_t>(ansi.size());
    std::memcpy((*handle)->text, ansi.data(), ansi.size());
}

HostString::~HostString()
{
    runtime.FreeHandle(reinterpret_cast<void**>(handle));
}

std::wstring HostString::Text() const
{
    const KxHostStringBlock* block = *handle;
    return FromAnsi(block->text, static_cast<std::size_t>(block->count));
}

// Four bytes hold just the count: an empty array for the library to fill with string handles.
HostStringArray::HostStringArray(const HostRuntime& runtime)
    : runtime(runtime), handle(reinterpret_cast<KxHostStringArray>(runtime.NewHandle(4)))
{
}

HostStringArray::~HostStringArray()
{
    // The library puts a handle of its making into every element; the array's
    // owner frees them.
    for (std::int32_t i = 0; i < Count(); ++i)
        runtime.FreeHandle(reinterpret_cast<void**>((*handle)->elements[i]));
    runtime.FreeHandle(reinterpret_cast<void**>(handle));
}

std::wstring HostStringArray::At(std::int32_t i) const
{
    const KxHostString element = (*handle)->elements[i];
    // An element left null reads as an empty string.
    if (!element)
        return {};
    return FromAnsi((*element)->text, static_cast<std::size_t>((*element)->count));
}

HostNumberArray::HostNumberArray(const HostRuntime& runtime)
    : runtime(runtime), handle(reinterpret_cast<KxHostNumberArray>(runtime.NewHandle(4)))
{
}

// Number elements are plain values inside the block, so only the array's own handle is freed.
HostNumberArray::~HostNumberArray()
{
    runtime.FreeHandle(reinterpret_cast<void**>(handle));
}

std::uint64_t HostNumberArray::At(std::int32_t i) const
{
    return (*handle)->elements[i];
}

} // namespace fbwfctl
