#pragma once
// A connection to the Unified Write Filter's WMI namespace for one call of
// the library, and the few things the write filter asks of it: instances of
// a class, a property, a method called on an instance.
#include <windows.h>
#include <wbemcli.h>

#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/strata/uwf/ComApartment.h"
#include "kx/strata/uwf/ComOwners.h"

namespace kx::strata::uwf {

constexpr const wchar_t* kUwfNamespace = L"ROOT\\StandardCimv2\\embedded";

using WmiObject = ComPtr<IWbemClassObject>;

// One value for a method's input; its parameter's name is the method's own.
struct MethodArgument {
    enum class Kind { None, Text, Number } kind;
    const wchar_t* text;
    std::int32_t number;
};

class WmiSession {
public:
    // Joins COM and connects; throws UwfFailure when the namespace does not
    // answer.
    WmiSession();

    // The instances of `className`, in the provider's order.
    template <class Visit>
    void ForEachInstance(const wchar_t* className, Visit visit) const
    {
        ComPtr<IEnumWbemClassObject> instances = Query(className);
        for (;;) {
            WmiObject instance = Next(instances.Get());
            if (!instance)
                return;
            visit(instance);
        }
    }

    // Calls `method` of `className` on `instance` with at most one input,
    // passed as the method's first input parameter, whatever its name. The
    // call's HRESULT and the method's ReturnValue are both checked; the
    // output object is returned for out-parameters.
    WmiObject Call(const wchar_t* className, IWbemClassObject* instance, const wchar_t* method,
                   const MethodArgument& argument) const;

private:
    ComPtr<IEnumWbemClassObject> Query(const wchar_t* className) const;
    static WmiObject Next(IEnumWbemClassObject* instances);

    ComApartment apartment;
    ComPtr<IWbemContext> context;
    ComPtr<IWbemServices> services;
};

// The value of a property or parameter; UwfFailure when there is none.
void GetProperty(IWbemClassObject* object, const wchar_t* name, UniqueVariant& value);

// Property reads; a null property reads as false, 0 or empty.
bool ReadBool(IWbemClassObject* object, const wchar_t* name);
std::uint64_t ReadNumber(IWbemClassObject* object, const wchar_t* name);
orka::TaskWString ReadText(IWbemClassObject* object, const wchar_t* name);

// The embedded objects (UWF_ExcludedFile, UWF_OverlayFile) of a method's
// array out-parameter, whatever its name; a null or empty one has none.
void CollectOutputObjects(IWbemClassObject* outputs, void (*visit)(void* state, IWbemClassObject* object), void* state);

template <class Visit>
void ForEachOutputObject(IWbemClassObject* outputs, Visit visit)
{
    CollectOutputObjects(
        outputs, [](void* state, IWbemClassObject* object) { (*static_cast<Visit*>(state))(object); }, &visit);
}

} // namespace kx::strata::uwf
