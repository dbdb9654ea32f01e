// Owners of COM references and the reference count every object of the
// stand-in shares: a reference is released exactly once, and an object
// deletes itself when its last reference goes.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <utility>

namespace uwfsim {

template <class Interface>
class ComRef {
public:
    ComRef() noexcept = default;
    // Takes over a reference the caller owns.
    explicit ComRef(Interface* owned) noexcept : pointer(owned) {}
    ComRef(const ComRef& other) noexcept : pointer(other.pointer)
    {
        if (pointer)
            pointer->AddRef();
    }
    ComRef(ComRef&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(pointer, other.pointer);
        return *this;
    }
    ~ComRef()
    {
        if (pointer)
            pointer->Release();
    }

    // A new reference to an object someone else owns.
    static ComRef Share(Interface* borrowed) noexcept
    {
        if (borrowed)
            borrowed->AddRef();
        return ComRef(borrowed);
    }

    Interface* Get() const noexcept { return pointer; }
    Interface* operator->() const noexcept { return pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

    // Hands a new reference out to a caller's out parameter.
    Interface* Detach() noexcept { return std::exchange(pointer, nullptr); }
    // For a function that hands its reference out through a pointer.
    Interface** Receive() noexcept
    {
        *this = ComRef();
        return &pointer;
    }

private:
    Interface* pointer = nullptr;
};

// The reference count of one object; the object is deleted with its last
// reference. Objects are used from any thread, hence the interlocked count.
class RefCount {
public:
    ULONG Add() noexcept { return static_cast<ULONG>(InterlockedIncrement(&count)); }
    ULONG Drop() noexcept { return static_cast<ULONG>(InterlockedDecrement(&count)); }

private:
    LONG count = 1;
};

// IUnknown for an object of class `Self` with one interface besides
// IUnknown; a class with more answers QueryInterface itself.
#define UWFSIM_REFCOUNTED(Self)                                                                                        \
    ULONG STDMETHODCALLTYPE AddRef() override                                                                          \
    {                                                                                                                  \
        return references.Add();                                                                                       \
    }                                                                                                                  \
    ULONG STDMETHODCALLTYPE Release() override                                                                         \
    {                                                                                                                  \
        const ULONG left = references.Drop();                                                                          \
        if (left == 0)                                                                                                 \
            delete this;                                                                                               \
        return left;                                                                                                   \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    RefCount references;                                                                                               \
                                                                                                                       \
public:

} // namespace uwfsim
