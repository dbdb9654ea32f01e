/*
 * Serves IWbemClassObject over a list of slots, each holding a name, a CIM type and a Variant.
 * ClassOf and InstanceOf build one slot per property of a ClassDef, while Signature builds
 * __PARAMETERS objects from a method's parameters. System properties such as __GENUS and __PATH
 * are never stored: they are computed on each request from the genus, the class name, the key
 * values and the computer name. Property enumeration and method enumeration each keep a cursor in
 * the object between their Begin, Next and End calls.
 */
#include "WbemObject.h"

#include <algorithm>

#include "ComGuard.h"
#include "ObjectPath.h"

namespace uwfsim {

namespace {

constexpr LONG kClassGenus = WBEM_GENUS_CLASS;
constexpr LONG kInstanceGenus = WBEM_GENUS_INSTANCE;
constexpr const wchar_t* kParametersClass = L"__PARAMETERS";

// The length comes back without the NUL; "." stands for the computer when the name cannot be read.
std::wstring ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &length) ? std::wstring(name, length) : std::wstring(L".");
}

// The VARIANT types WMI takes for a CIM type in Put.
bool Fits(VARTYPE vt, CIMTYPE type)
{
    // A null or empty VARIANT fits every type, which is how Put clears a property.
    if (vt == VT_NULL || vt == VT_EMPTY)
        return true;
    if (type & CIM_FLAG_ARRAY) {
        const CIMTYPE element = type & ~CIM_FLAG_ARRAY;
        return element == CIM_OBJECT ? vt == (VT_ARRAY | VT_UNKNOWN) : vt == (VT_ARRAY | VT_BSTR);
    }
    // For example, CIM_UINT32 with VT_I4 fits but with VT_UI4 does not, and a type not listed,
    // such as CIM_DATETIME, never fits.
    switch (type) {
    case CIM_STRING:
    case CIM_UINT64:
    case CIM_SINT64: return vt == VT_BSTR;
    case CIM_BOOLEAN: return vt == VT_BOOL;
    case CIM_UINT32:
    case CIM_SINT32: return vt == VT_I4;
    case CIM_OBJECT: return vt == VT_UNKNOWN;
    default: return false;
    }
}

// The caller owns the returned BSTR and must free it or pass it on.
BSTR NewBstr(const std::wstring& text)
{
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace

ComRef<WbemObject> WbemObject::ClassOf(const ClassDef& def)
{
    // Slots follow the order of def.properties, all null; the object keeps the pointer, so def
    // must outlive it.
    ComRef<WbemObject> object(new WbemObject(def.name, kClassGenus, &def));
    for (const PropertyDef& property : def.properties)
        object->slots.push_back({property.name, property.type, Variant::Null()});
    return object;
}

ComRef<WbemObject> WbemObject::InstanceOf(const ClassDef& def)
{
    ComRef<WbemObject> object = ClassOf(def);
    // An instance has the same slots as its class and differs only in genus; values stay null
    // until Set or Put.
    object->genus = kInstanceGenus;
    return object;
}

ComRef<WbemObject> WbemObject::Signature(const std::vector<ParameterDef>& parameters, bool withReturnValue)
{
    // Null is returned, not an empty object, so GetMethod hands out a null in signature for a
    // method without in parameters.
    if (parameters.empty() && !withReturnValue)
        return {};
    ComRef<WbemObject> object(new WbemObject(kParametersClass, kClassGenus, nullptr));
    if (withReturnValue)
        object->slots.push_back({L"ReturnValue", CIM_UINT32, Variant::Null()});
    for (const ParameterDef& parameter : parameters)
        object->slots.push_back({parameter.name, parameter.type, Variant::Null()});
    return object;
}

void WbemObject::Set(const wchar_t* name, Variant value)
{
    // Unlike Put, this does no type check and no read-only check; an unknown name throws
    // WmiFailure with WBEM_E_NOT_FOUND.
    Slot* slot = FindSlot(name);
    if (!slot)
        throw WmiFailure(WBEM_E_NOT_FOUND);
    slot->value = std::move(value);
}

const Variant* WbemObject::Value(const std::wstring& name) const
{
    const auto found =
        std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) { return SameName(slot.name, name); });
    return found == slots.end() ? nullptr : &found->value;
}

WbemObject::Slot* WbemObject::FindSlot(const std::wstring& name)
{
    const auto found =
        std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) { return SameName(slot.name, name); });
    return found == slots.end() ? nullptr : &*found;
}

std::wstring WbemObject::RelativePath() const
{
    // __PARAMETERS objects have no def and therefore no path; a class's path is just its name.
    if (!def)
        return {};
    if (genus == kClassGenus)
        return className;
    if (std::none_of(def->properties.begin(), def->properties.end(), [](const PropertyDef& p) { return p.key; }))
        return {}; // an embedded object: no path of its own
    // Key properties follow def order: class X with keys A then B gives X.A=a,B=b, each value
    // formatted by FormatKeyValue. Dereferencing Value relies on every def property having a slot,
    // which ClassOf guarantees.
    std::wstring path = className;
    wchar_t separator = L'.';
    for (const PropertyDef& property : def->properties) {
        if (!property.key)
            continue;
        path += separator;
        path += property.name;
        path += L'=';
        path += FormatKeyValue(*Value(property.name), property.type);
        separator = L',';
    }
    return path;
}

std::vector<WbemObject::Reading> WbemObject::SystemProperties() const
{
    // Computed on every call, so the computer name is queried again each time.
    const std::wstring relative = RelativePath();
    const std::wstring server = ComputerName();
    const auto textOrNull = [](const std::wstring& text) {
        return text.empty() ? Variant::Null() : Variant::Text(text);
    };
    const bool placed = !relative.empty(); // parameters and embedded objects live in no namespace
    std::vector<Reading> system;
    system.push_back({L"__GENUS", CIM_SINT32, Variant::Int(genus), WBEM_FLAVOR_ORIGIN_SYSTEM});
    system.push_back({L"__CLASS", CIM_STRING, Variant::Text(className), WBEM_FLAVOR_ORIGIN_SYSTEM});
    // No inheritance is modelled: the superclass is null and the dynasty is the class itself,
    // matching InheritsFrom's answer.
    system.push_back({L"__SUPERCLASS", CIM_STRING, Variant::Null(), WBEM_FLAVOR_ORIGIN_SYSTEM});
    system.push_back({L"__DYNASTY", CIM_STRING, Variant::Text(className), WBEM_FLAVOR_ORIGIN_SYSTEM});
    system.push_back({L"__RELPATH", CIM_STRING, textOrNull(relative), WBEM_FLAVOR_ORIGIN_SYSTEM});
    // Only the object's own slots are counted, not the system properties.
    system.push_back({L"__PROPERTY_COUNT", CIM_SINT32, Variant::Int(static_cast<std::int32_t>(slots.size())),
                      WBEM_FLAVOR_ORIGIN_SYSTEM});
    system.push_back(
        {L"__SERVER", CIM_STRING, placed ? Variant::Text(server) : Variant::Null(), WBEM_FLAVOR_ORIGIN_SYSTEM});
    system.push_back(
        {L"__NAMESPACE", CIM_STRING, placed ? Variant::Text(kNamespace) : Variant::Null(), WBEM_FLAVOR_ORIGIN_SYSTEM});
    // Server HOST and relative path X.K=1 give \\HOST\ROOT\StandardCimv2\embedded:X.K=1.
    system.push_back({L"__PATH", CIM_STRING,
                      placed ? Variant::Text(L"\\\\" + server + L"\\" + kNamespace + L":" + relative) : Variant::Null(),
                      WBEM_FLAVOR_ORIGIN_SYSTEM});
    return system;
}

HRESULT WbemObject::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Only IUnknown and IWbemClassObject are served, both through the same pointer, with AddRef
    // for the reference handed out.
    if (riid == IID_IUnknown || riid == IID_IWbemClassObject) {
        *object = static_cast<IWbemClassObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT WbemObject::GetQualifierSet(IWbemQualifierSet** set)
{
    // ClearOut is called before any result, so it runs on every call.
    ClearOut(set);
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor)
{
    return ComGuard([&]() -> HRESULT {
        if (!name)
            return WBEM_E_INVALID_PARAMETER;
        // Own slots are searched before system properties, so a slot with a system property's name
        // would hide it; each null out pointer is skipped.
        if (const Slot* slot = FindSlot(name)) {
            if (value) {
                const HRESULT copied = slot->value.CopyTo(value);
                if (FAILED(copied))
                    return copied;
            }
            if (type)
                *type = slot->type;
            if (flavor)
                *flavor = WBEM_FLAVOR_ORIGIN_LOCAL;
            return WBEM_S_NO_ERROR;
        }
        for (const Reading& reading : SystemProperties()) {
            if (!SameName(reading.name, name))
                continue;
            if (value) {
                const HRESULT copied = reading.value.CopyTo(value);
                if (FAILED(copied))
                    return copied;
            }
            if (type)
                *type = reading.type;
            if (flavor)
                *flavor = reading.flavor;
            return WBEM_S_NO_ERROR;
        }
        return WBEM_E_NOT_FOUND;
    });
}

HRESULT WbemObject::Put(LPCWSTR name, LONG, VARIANT* value, CIMTYPE)
{
    return ComGuard([&]() -> HRESULT {
        if (!name)
            return WBEM_E_INVALID_PARAMETER;
        // Names beginning with two underscores are system properties; for a one-character name
        // "_", name[1] is its terminating NUL.
        if (name[0] == L'_' && name[1] == L'_')
            return WBEM_E_READ_ONLY;
        Slot* slot = FindSlot(name);
        if (!slot)
            return WBEM_E_NOT_FOUND;
        // A null VARIANT pointer sets the property to null.
        if (!value) {
            slot->value = Variant::Null();
            return WBEM_S_NO_ERROR;
        }
        // The CIMTYPE argument is ignored: the slot's own type decides what fits.
        if (!Fits(value->vt, slot->type))
            return WBEM_E_TYPE_MISMATCH;
        // A deep copy, so the caller still owns and clears its VARIANT.
        slot->value = Variant::Copy(*value);
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::Delete(LPCWSTR)
{
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::GetNames(LPCWSTR qualifier, LONG flags, VARIANT*, SAFEARRAY** names)
{
    ClearOut(names);
    return ComGuard([&]() -> HRESULT {
        if (!names)
            return WBEM_E_INVALID_PARAMETER;
        if (qualifier)
            return WBEM_E_NOT_SUPPORTED;
        std::vector<std::wstring> listed;
        if (!(flags & WBEM_FLAG_NONSYSTEM_ONLY))
            for (const Reading& reading : SystemProperties())
                listed.push_back(reading.name);
        // The whole mask is compared because WBEM_FLAG_SYSTEM_ONLY (0x30) shares its bits with
        // WBEM_FLAG_LOCAL_ONLY (0x10) and WBEM_FLAG_PROPAGATED_ONLY (0x20), so either of those
        // alone does not drop own names. System names come first.
        if ((flags & WBEM_FLAG_SYSTEM_ONLY) != WBEM_FLAG_SYSTEM_ONLY)
            for (const Slot& slot : slots)
                listed.push_back(slot.name);
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(listed.size()));
        if (!array)
            return WBEM_E_OUT_OF_MEMORY;
        for (LONG index = 0; index < static_cast<LONG>(listed.size()); ++index) {
            BSTR copy = NewBstr(listed[index]);
            // SafeArrayPutElement stores its own copy of a BSTR, so the temporary is freed right
            // away.
            SafeArrayPutElement(array, &index, copy);
            SysFreeString(copy);
        }
        *names = array;
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::BeginEnumeration(LONG flags)
{
    return ComGuard([&]() -> HRESULT {
        // A snapshot: values are copied now, so a Put made after this point shows only after the
        // enumeration begins again.
        enumeration.clear();
        enumerated = 0;
        const bool systemOnly = (flags & WBEM_FLAG_SYSTEM_ONLY) == WBEM_FLAG_SYSTEM_ONLY;
        if (!systemOnly)
            for (const Slot& slot : slots)
                enumeration.push_back({slot.name, slot.type, slot.value, WBEM_FLAVOR_ORIGIN_LOCAL});
        // With flags 0, system properties are placed before own ones; with
        // WBEM_FLAG_NONSYSTEM_ONLY (0x40), only own properties are listed.
        if (!(flags & WBEM_FLAG_NONSYSTEM_ONLY) || systemOnly) {
            std::vector<Reading> system = SystemProperties();
            enumeration.insert(systemOnly ? enumeration.end() : enumeration.begin(), system.begin(), system.end());
        }
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::Next(LONG, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor)
{
    return ComGuard([&]() -> HRESULT {
        // Out values are reset first, so after the last item the caller gets a null name and an
        // empty value together with WBEM_S_NO_MORE_DATA.
        if (name)
            *name = nullptr;
        if (value)
            VariantInit(value);
        if (enumerated >= enumeration.size())
            return WBEM_S_NO_MORE_DATA;
        const Reading& reading = enumeration[enumerated];
        if (value) {
            const HRESULT copied = reading.value.CopyTo(value);
            if (FAILED(copied))
                return copied;
        }
        if (name)
            *name = NewBstr(reading.name);
        if (type)
            *type = reading.type;
        if (flavor)
            *flavor = reading.flavor;
        // The cursor advances only after every output has been filled.
        ++enumerated;
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::EndEnumeration()
{
    // After this, Next answers WBEM_S_NO_MORE_DATA until BeginEnumeration runs again.
    enumeration.clear();
    enumerated = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT WbemObject::GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet** set)
{
    ClearOut(set);
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::Clone(IWbemClassObject** copy)
{
    ClearOut(copy);
    return ComGuard([&]() -> HRESULT {
        if (!copy)
            return WBEM_E_INVALID_PARAMETER;
        ComRef<WbemObject> clone(new WbemObject(className, genus, def));
        // Slots are deep-copied through Variant's copy constructor and def is shared; enumeration
        // cursors are not copied.
        clone->slots = slots;
        *copy = clone.Detach();
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::GetObjectText(LONG, BSTR* text)
{
    ClearOut(text);
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::SpawnDerivedClass(LONG, IWbemClassObject** derived)
{
    ClearOut(derived);
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::SpawnInstance(LONG, IWbemClassObject** instance)
{
    ClearOut(instance);
    return ComGuard([&]() -> HRESULT {
        if (!instance)
            return WBEM_E_INVALID_PARAMETER;
        // This works from a class, an instance or a signature, and always gives an instance with
        // null values; spawned from __PARAMETERS it keeps a null def and so has no path.
        ComRef<WbemObject> spawned(new WbemObject(className, kInstanceGenus, def));
        for (const Slot& slot : slots)
            spawned->slots.push_back({slot.name, slot.type, Variant::Null()});
        *instance = spawned.Detach();
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::CompareTo(LONG, IWbemClassObject*)
{
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::GetPropertyOrigin(LPCWSTR name, BSTR* origin)
{
    ClearOut(origin);
    return ComGuard([&]() -> HRESULT {
        if (!name || !origin)
            return WBEM_E_INVALID_PARAMETER;
        // System properties are not slots, so they give WBEM_E_NOT_FOUND; the origin is always the
        // object's own class.
        if (!FindSlot(name))
            return WBEM_E_NOT_FOUND;
        *origin = NewBstr(className);
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::InheritsFrom(LPCWSTR)
{
    return WBEM_S_FALSE;
}

HRESULT WbemObject::GetMethod(LPCWSTR name, LONG, IWbemClassObject** in, IWbemClassObject** out)
{
    ClearOut(in);
    ClearOut(out);
    return ComGuard([&]() -> HRESULT {
        if (!name)
            return WBEM_E_INVALID_PARAMETER;
        // Only class objects built from a ClassDef carry methods; instances and __PARAMETERS get
        // WBEM_E_ILLEGAL_OPERATION.
        if (genus != kClassGenus || !def)
            return WBEM_E_ILLEGAL_OPERATION;
        const MethodDef* method = FindMethod(*def, name);
        if (!method)
            return WBEM_E_NOT_FOUND;
        // Both signatures are built even when the caller passes null for them; the out one always
        // holds at least ReturnValue.
        ComRef<WbemObject> inSignature = Signature(method->in, false);
        ComRef<WbemObject> outSignature = Signature(method->out, true);
        if (in)
            *in = inSignature.Detach();
        if (out)
            *out = outSignature.Detach();
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*)
{
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::DeleteMethod(LPCWSTR)
{
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::BeginMethodEnumeration(LONG)
{
    if (genus != kClassGenus || !def)
        return WBEM_E_ILLEGAL_OPERATION;
    // This is the only place the flag is set, after def has been checked, so NextMethod can rely
    // on def being non-null.
    enumeratingMethods = true;
    methodsEnumerated = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT WbemObject::NextMethod(LONG, BSTR* name, IWbemClassObject** in, IWbemClassObject** out)
{
    if (name)
        *name = nullptr;
    ClearOut(in);
    ClearOut(out);
    return ComGuard([&]() -> HRESULT {
        if (!enumeratingMethods)
            return WBEM_E_UNEXPECTED;
        if (methodsEnumerated >= def->methods.size())
            return WBEM_S_NO_MORE_DATA;
        // Methods come in the order of def->methods.
        const MethodDef& method = def->methods[methodsEnumerated];
        ComRef<WbemObject> inSignature = Signature(method.in, false);
        ComRef<WbemObject> outSignature = Signature(method.out, true);
        if (name)
            *name = NewBstr(method.name);
        if (in)
            *in = inSignature.Detach();
        if (out)
            *out = outSignature.Detach();
        ++methodsEnumerated;
        return WBEM_S_NO_ERROR;
    });
}

HRESULT WbemObject::EndMethodEnumeration()
{
    // Only the flag is cleared, so a later NextMethod answers WBEM_E_UNEXPECTED.
    enumeratingMethods = false;
    return WBEM_S_NO_ERROR;
}

HRESULT WbemObject::GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet** set)
{
    ClearOut(set);
    return WBEM_E_NOT_SUPPORTED;
}

HRESULT WbemObject::GetMethodOrigin(LPCWSTR method, BSTR* origin)
{
    ClearOut(origin);
    return ComGuard([&]() -> HRESULT {
        // __PARAMETERS objects have no def and so no methods; they get WBEM_E_INVALID_PARAMETER.
        if (!method || !origin || !def)
            return WBEM_E_INVALID_PARAMETER;
        if (!FindMethod(*def, method))
            return WBEM_E_NOT_FOUND;
        *origin = NewBstr(className);
        return WBEM_S_NO_ERROR;
    });
}

} // namespace uwfsim
