#pragma once
// Owners of what COM hands out: each releases its object exactly once, when
// the owner goes or is given another, in the house's UniqueHandle style.
#include <windows.h>
#include <oleauto.h>

#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/strata/uwf/ComLibraries.h"

namespace kx::strata::uwf {

template <class Interface>
struct ComInterfaceTraits : orka::osdep::NullIsInvalid<Interface*> {
    static void Close(Interface* object) noexcept { object->Release(); }
};
template <class Interface>
using ComPtr = orka::osdep::UniqueHandle<ComInterfaceTraits<Interface>>;

struct BstrTraits : orka::osdep::NullIsInvalid<BSTR> {
    static void Close(BSTR text) noexcept { Com().SysFreeString(text); }
};
using UniqueBstr = orka::osdep::UniqueHandle<BstrTraits>;

// A new BSTR of `text`; throws BadAllocation when there is no memory.
UniqueBstr MakeBstr(const wchar_t* text);

// A VARIANT that is cleared exactly once, with whatever it holds (a BSTR, an
// interface, a SAFEARRAY and its elements).
class UniqueVariant {
public:
    UniqueVariant() noexcept { Com().VariantInit(&value); }
    ~UniqueVariant() { Com().VariantClear(&value); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;

    const VARIANT& Value() const noexcept { return value; }
    VARIANT* Get() noexcept { return &value; }
    // For a function that fills the variant: what it held is cleared first.
    VARIANT* Receive() noexcept
    {
        Com().VariantClear(&value);
        return &value;
    }
    VARTYPE Type() const noexcept { return value.vt; }

private:
    VARIANT value;
};

} // namespace kx::strata::uwf
