// One WMI object of the simulated namespace, as a client sees it through
// IWbemClassObject: a class (genus 1), an instance (genus 2), or a method's
// parameters (class __PARAMETERS: the signature GetMethod gives, and the
// instance a client spawns from it or ExecMethod answers with).
//
// Properties keep their CIM type; Put takes a value in the VARIANT type
// WMI documents for that CIM type (VT_I4 for uint32 and sint32, VT_BSTR for
// uint64 and strings, VT_BOOL, VT_UNKNOWN arrays for embedded objects) or
// VT_NULL, and refuses others with WBEM_E_TYPE_MISMATCH, as WMI does.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <string>
#include <vector>

#include "ComRef.h"
#include "Schema.h"
#include "Variant.h"

namespace uwfsim {

class WbemObject final : public IWbemClassObject {
public:
    static ComRef<WbemObject> ClassOf(const ClassDef& def);
    static ComRef<WbemObject> InstanceOf(const ClassDef& def);
    // A method's in or out signature; an out signature starts with
    // ReturnValue. Null for an in signature without parameters.
    static ComRef<WbemObject> Signature(const std::vector<ParameterDef>& parameters, bool withReturnValue);

    // Sets a property the object has, without the checks of Put.
    void Set(const wchar_t* name, Variant value);
    // The property's value; null for a name the object lacks.
    const Variant* Value(const std::wstring& name) const;
    std::wstring RelativePath() const;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    UWFSIM_REFCOUNTED(WbemObject)

    // IWbemClassObject
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE type) override;
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR qualifier, LONG flags, VARIANT* qualifierValue,
                                       SAFEARRAY** names) override;
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE Next(LONG flags, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE EndEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR property, IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject** copy) override;
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG flags, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG flags, IWbemClassObject** derived) override;
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG flags, IWbemClassObject** instance) override;
    HRESULT STDMETHODCALLTYPE CompareTo(LONG flags, IWbemClassObject* other) override;
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR name, BSTR* className) override;
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR ancestor) override;
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** in,
                                        IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR name, LONG flags, IWbemClassObject* in, IWbemClassObject* out) override;
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE NextMethod(LONG flags, BSTR* name, IWbemClassObject** in,
                                         IWbemClassObject** out) override;
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR method, IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR method, BSTR* className) override;

private:
    struct Slot {
        std::wstring name;
        CIMTYPE type;
        Variant value;
    };
    // A property the client reads, system ones included.
    struct Reading {
        std::wstring name;
        CIMTYPE type;
        Variant value;
        LONG flavor;
    };

    WbemObject(std::wstring className, LONG genus, const ClassDef* def)
        : className(std::move(className)), genus(genus), def(def)
    {
    }
    ~WbemObject() = default;

    std::vector<Reading> SystemProperties() const;
    Slot* FindSlot(const std::wstring& name);

    std::wstring className;
    LONG genus;
    const ClassDef* def; // null for __PARAMETERS
    std::vector<Slot> slots;
    std::vector<Reading> enumeration;
    std::size_t enumerated = 0;
    std::size_t methodsEnumerated = 0;
    bool enumeratingMethods = false;
};

// The simulated namespace as __NAMESPACE and __PATH give it.
inline constexpr const wchar_t* kNamespace = L"ROOT\\StandardCimv2\\embedded";

} // namespace uwfsim
