#pragma once
// One owner for every kind of handle the system gives out: it releases the
// handle exactly once, when the owner goes or is given another, and can be
// moved but not copied. The traits name the handle type, which values mean
// "no handle", and the function that releases one:
//
//   struct Traits {
//       using Handle = ...;
//       static Handle Invalid() noexcept;            // what an empty owner holds
//       static bool IsValid(Handle handle) noexcept; // false for every "no handle"
//       static void Close(Handle handle) noexcept;   // called for valid ones only
//   };
//
// Header-only and free of the layers above the system, so that the stand-ins,
// the tool and the tests use the same owners as the library.
#include <windows.h>

#include <utility>

namespace kx::orka::osdep {

template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle Get() const noexcept { return handle; }
    explicit operator bool() const noexcept { return Traits::IsValid(handle); }

    // Gives the handle up without releasing it.
    Handle Release() noexcept { return std::exchange(handle, Traits::Invalid()); }

    // Releases the handle held, then holds `replacement`.
    void Reset(Handle replacement = Traits::Invalid()) noexcept
    {
        const Handle previous = std::exchange(handle, replacement);
        if (Traits::IsValid(previous))
            Traits::Close(previous);
    }

    // For a function that hands its handle out through a pointer: the handle
    // held so far is released first.
    Handle* Receive() noexcept
    {
        Reset();
        return &handle;
    }

private:
    Handle handle = Traits::Invalid();
};

// Traits of a handle for which null is the only "no handle".
template <class H>
struct NullIsInvalid {
    using Handle = H;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static constexpr bool IsValid(Handle handle) noexcept { return handle != nullptr; }
};

// A kernel object. Functions that fail give null, except CreateFile and a
// few others, which give INVALID_HANDLE_VALUE: both mean "no handle".
struct KernelHandleTraits : NullIsInvalid<HANDLE> {
    static bool IsValid(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { CloseHandle(handle); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

struct ModuleTraits : NullIsInvalid<HMODULE> {
    static void Close(Handle module) noexcept { FreeLibrary(module); }
};
using UniqueModule = UniqueHandle<ModuleTraits>;

struct RegistryKeyTraits : NullIsInvalid<HKEY> {
    static void Close(Handle key) noexcept { RegCloseKey(key); }
};
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

// Memory the system allocated for the caller with LocalAlloc, such as the
// text of FormatMessage or the words of CommandLineToArgvW.
template <class T>
struct LocalMemoryTraits : NullIsInvalid<T*> {
    static void Close(T* memory) noexcept { LocalFree(memory); }
};
template <class T>
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits<T>>;

} // namespace kx::orka::osdep
