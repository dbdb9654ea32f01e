#pragma once
// The host runtime module (vara.dll) and the handles the tool makes with it.
// The tool is a host program: it creates every handle it passes to the
// library with the runtime's functions, reads the results out of them, and
// frees each one, element handles of arrays included, with HxFreeHandle.
#include <cstdint>
#include <string>

#include "LoadedModule.h"
#include "kxfbwfapi.h"

namespace fbwfctl {

class HostRuntime {
public:
    // Loads vara.dll from the tool's own folder.
    HostRuntime();
    HMODULE Module() const { return module.Get(); }

    void** NewHandle(std::uint32_t bytes) const;
    void FreeHandle(void** handle) const noexcept;

private:
    using NewHandleFn = void**(__cdecl*)(std::uint32_t size);
    using FreeHandleFn = std::int32_t(__cdecl*)(void** handle);

    LoadedModule module;
    NewHandleFn newHandle = nullptr;
    FreeHandleFn freeHandle = nullptr;
};

// A string handle holding ANSI text, freed with its owner.
class HostString {
public:
    HostString(const HostRuntime& runtime, const std::string& ansi = {});
    ~HostString();
    HostString(const HostString&) = delete;
    HostString& operator=(const HostString&) = delete;

    KxHostString Get() const { return handle; }
    // The text the handle holds now, converted to UTF-16.
    std::wstring Text() const;

private:
    const HostRuntime& runtime;
    KxHostString handle;
};

// An empty array of string handles; frees its elements and itself.
class HostStringArray {
public:
    explicit HostStringArray(const HostRuntime& runtime);
    ~HostStringArray();
    HostStringArray(const HostStringArray&) = delete;
    HostStringArray& operator=(const HostStringArray&) = delete;

    KxHostStringArray Get() const { return handle; }
    std::int32_t Count() const { return (*handle)->count; }
    std::wstring At(std::int32_t i) const;

private:
    const HostRuntime& runtime;
    KxHostStringArray handle;
};

// An empty array of unsigned 64-bit numbers.
class HostNumberArray {
public:
    explicit HostNumberArray(const HostRuntime& runtime);
    ~HostNumberArray();
    HostNumberArray(const HostNumberArray&) = delete;
    HostNumberArray& operator=(const HostNumberArray&) = delete;

    KxHostNumberArray Get() const { return handle; }
    std::int32_t Count() const { return (*handle)->count; }
    std::uint64_t At(std::int32_t i) const;

private:
    const HostRuntime& runtime;
    KxHostNumberArray handle;
};

} // namespace fbwfctl
