// A VARIANT that clears itself exactly once, and the few kinds of value the
// namespace's properties hold.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace uwfsim {

class Variant {
public:
    Variant() noexcept { VariantInit(&value); }
    Variant(const Variant& other) : Variant() { CopyFrom(other.value); }
    // The source is reinitialised to VT_EMPTY, so only this object's destructor frees the BSTR or
    // array they shared.
    Variant(Variant&& other) noexcept : value(other.value) { VariantInit(&other.value); }
    Variant& operator=(const Variant& other)
    {
        if (this != &other) {
            // The copy is made before anything changes, so if it throws this object keeps its
            // value; the old value then leaves with the copy and is cleared there.
            Variant copy(other);
            std::swap(value, copy.value);
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept
    {
        // The old value goes to `other`, whose destructor clears it.
        std::swap(value, other.value);
        return *this;
    }
    ~Variant() { VariantClear(&value); }

    static Variant Copy(const VARIANT& source)
    {
        Variant copy;
        copy.CopyFrom(source);
        return copy;
    }
    static Variant Null()
    {
        Variant null;
        null.value.vt = VT_NULL;
        return null;
    }
    static Variant Bool(bool flag)
    {
        Variant result;
        result.value.vt = VT_BOOL;
        result.value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return result;
    }
    // uint32 and sint32 alike travel as VT_I4.
    static Variant Int(std::int32_t number)
    {
        Variant result;
        result.value.vt = VT_I4;
        result.value.lVal = number;
        return result;
    }
    static Variant Text(const std::wstring& text)
    {
        Variant result;
        // vt is set only after the allocation succeeds, so a failed allocation leaves an empty
        // VARIANT for the destructor; an empty text still gives a zero-length BSTR, not a null
        // one.
        result.value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!result.value.bstrVal)
            throw std::bad_alloc();
        result.value.vt = VT_BSTR;
        return result;
    }
    // uint64 travels as a decimal string.
    static Variant UInt64(std::uint64_t number) { return Text(std::to_wstring(number)); }
    // Takes over an array of the given element type.
    static Variant Array(VARTYPE element, SAFEARRAY* owned) noexcept
    {
        // The destructor's VariantClear destroys the array, so the caller must not destroy it too.
        Variant result;
        result.value.vt = static_cast<VARTYPE>(VT_ARRAY | element);
        result.value.parray = owned;
        return result;
    }

    const VARIANT& Get() const noexcept { return value; }
    // A default-constructed Variant is VT_EMPTY and so counts as null.
    bool IsNull() const noexcept { return value.vt == VT_NULL || value.vt == VT_EMPTY; }

    // Into a caller's VARIANT, which the caller clears.
    HRESULT CopyTo(VARIANT* target) const
    {
        // Initialising first keeps VariantCopy from clearing whatever the caller's VARIANT held
        // before.
        VariantInit(target);
        return VariantCopy(target, const_cast<VARIANT*>(&value));
    }

private:
    void CopyFrom(const VARIANT& source)
    {
        const HRESULT copied = VariantCopy(&value, const_cast<VARIANT*>(&source));
        // Every failure is reported as std::bad_alloc, whatever the HRESULT was.
        if (FAILED(copied))
            throw std::bad_alloc();
    }

    VARIANT value;
};

} // namespace uwfsim
