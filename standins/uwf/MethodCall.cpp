/*
 * Carries out one WMI method call on the simulated machine. CallMethod parses the object path,
 * finds the class and the method in the schema, picks a handler from kRoutes and reads the in
 * parameters. Then, inside ChangeMachine, it takes any planned failure, finds the target instance
 * by its keys, checks administrator rights and runs the handler on the Machine. A handler returns
 * a ReturnValue code, and anything but returns::kDone restores the machine from a copy taken
 * before the call. The out parameters are an instance spawned from the method's out signature,
 * holding ReturnValue and whatever the handler added.
 */
#include "MethodCall.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ComGuard.h"
#include "Instances.h"
#include "Rules.h"
#include "StateFile.h"
#include "Volumes.h"

namespace uwfsim {

namespace {

// The in parameters as the client put them.
struct Arguments {
    std::vector<Variant> values; // in the method's order

    // These read the union member for the type ReadArguments checked, so the index must name a
    // parameter of that type. Number reads lVal, so a uint32 argument keeps its bits.
    const std::wstring Text(std::size_t index) const { return values[index].Get().bstrVal; }
    bool Flag(std::size_t index) const { return values[index].Get().boolVal != VARIANT_FALSE; }
    std::uint32_t Number(std::size_t index) const { return static_cast<std::uint32_t>(values[index].Get().lVal); }
};

VARTYPE VariantTypeOf(CIMTYPE type)
{
    // Both CIM integer types map to VT_I4, and every other CIM type is expected as a BSTR.
    switch (type) {
    case CIM_BOOLEAN: return VT_BOOL;
    case CIM_UINT32:
    case CIM_SINT32: return VT_I4;
    default: return VT_BSTR;
    }
}

// Every in parameter is required and must hold its type.
HRESULT ReadArguments(const MethodDef& method, IWbemClassObject* in, Arguments& arguments)
{
    // A method with no in parameters accepts a null in object; otherwise a null in object fails at
    // the first parameter.
    for (const ParameterDef& parameter : method.in) {
        if (!in)
            return WBEM_E_INVALID_METHOD_PARAMETERS;
        VARIANT value;
        VariantInit(&value);
        const HRESULT got = in->Get(parameter.name, 0, &value, nullptr, nullptr);
        // The returned VARIANT is copied into an owned Variant and cleared at once, so the
        // original is released on every path.
        Variant owned = Variant::Copy(value);
        VariantClear(&value);
        // Any VARTYPE other than the mapped one, or a null BSTR, fails the whole call.
        if (FAILED(got) || owned.Get().vt != VariantTypeOf(parameter.type) ||
            (owned.Get().vt == VT_BSTR && !owned.Get().bstrVal))
            return WBEM_E_INVALID_METHOD_PARAMETERS;
        arguments.values.push_back(std::move(owned));
    }
    return WBEM_S_NO_ERROR;
}

std::optional<PlannedFailure> TakePlannedFailure(Machine& machine, const std::wstring& name)
{
    // The first plan whose method name matches is used; later plans for the same method wait until
    // it runs out.
    const auto planned = std::find_if(machine.failures.begin(), machine.failures.end(),
                                      [&](const PlannedFailure& failure) { return SameName(failure.method, name); });
    if (planned == machine.failures.end())
        return std::nullopt;
    const PlannedFailure failure = *planned;
    // times counts down by one per call: a plan with times 2 fails two calls and is then erased.
    if (--planned->times == 0)
        machine.failures.erase(planned);
    return failure;
}

SAFEARRAY* ObjectArray(const std::vector<ComRef<WbemObject>>& objects)
{
    // A zero-based vector of IUnknown; for VT_UNKNOWN elements, SafeArrayPutElement adds a
    // reference held by the array.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(objects.size()));
    if (!array)
        throw std::bad_alloc();
    for (LONG index = 0; index < static_cast<LONG>(objects.size()); ++index)
        SafeArrayPutElement(array, &index,
                            static_cast<IUnknown*>(static_cast<IWbemClassObject*>(objects[index].Get())));
    return array;
}

// An array of embedded objects, or null when there are none.
Variant Objects(const std::vector<ComRef<WbemObject>>& objects)
{
    // An empty list becomes a null value, not an empty array.
    return objects.empty() ? Variant::Null() : Variant::Array(VT_UNKNOWN, ObjectArray(objects));
}

// One call: the instance it is made on, its arguments and its out parameters.
struct Call {
    WbemObject& target;
    const Arguments& arguments;
    WbemObject& out;

    // True only for a BOOL property holding a nonzero value; a missing or differently typed
    // property means the next session.
    bool CurrentSession() const
    {
        const Variant* current = target.Value(L"CurrentSession");
        return current && current->Get().vt == VT_BOOL && current->Get().boolVal;
    }
    // Looks up the target's DriveLetter among the computer's volumes. A volume that is gone since
    // the instance was built throws WmiFailure(WBEM_E_NOT_FOUND).
    ComputerVolume Volume() const
    {
        const Variant* letter = target.Value(L"DriveLetter");
        std::optional<ComputerVolume> volume;
        if (letter && letter->Get().vt == VT_BSTR)
            volume = FindComputerVolume(letter->Get().bstrVal);
        if (!volume)
            throw WmiFailure(WBEM_E_NOT_FOUND); // gone since the instance was read
        return *volume;
    }
};

using Handler = std::uint32_t (*)(Machine&, const Call&);

// Ties a class and method name to a handler; FindHandler walks the table in order.
struct Route {
    const wchar_t* className;
    const wchar_t* method;
    Handler handler;
};

// clang-format off
const Route kRoutes[] = {
    {classes::kFilter, L"Enable", [](Machine& m, const Call&) { return SetFilter(m, true); }},
    {classes::kFilter, L"Disable", [](Machine& m, const Call&) { return SetFilter(m, false); }},
    {classes::kFilter, L"ResetSettings", [](Machine&, const Call&) { return returns::kNotSupported; }},
    {classes::kFilter, L"ShutdownSystem", [](Machine&, const Call&) { return returns::kNotSupported; }},
    {classes::kFilter, L"RestartSystem", [](Machine&, const Call&) { return returns::kNotSupported; }},
    {classes::kVolume, L"Protect", [](Machine& m, const Call& c) { return SetProtection(m, c.Volume(), true); }},
    {classes::kVolume, L"Unprotect", [](Machine& m, const Call& c) { return SetProtection(m, c.Volume(), false); }},
    {classes::kVolume, L"SetBindByDriveLetter",
     [](Machine& m, const Call& c) { return SetBindByDriveLetter(m, c.Volume(), c.arguments.Flag(0)); }},
    {classes::kVolume, L"AddExclusion",
     [](Machine& m, const Call& c) { return AddExclusion(m, c.Volume(), c.arguments.Text(0)); }},
    {classes::kVolume, L"RemoveExclusion",
     [](Machine& m, const Call& c) { return RemoveExclusion(m, c.Volume(), c.arguments.Text(0)); }},
    {classes::kVolume, L"RemoveAllExclusions", [](Machine& m, const Call& c) { return RemoveAllExclusions(m, c.Volume()); }},
    {classes::kVolume, L"FindExclusion",
     [](Machine& m, const Call& c) {
         // bFound is set only on success; after a refusal CallMethod rebuilds the out parameters
         // anyway.
         bool found = false;
         const std::uint32_t result = FindExclusion(m, c.Volume(), c.CurrentSession(), c.arguments.Text(0), found);
         if (result == returns::kDone)
             c.out.Set(L"bFound", Variant::Bool(found));
         return result;
     }},
    {classes::kVolume, L"GetExclusions",
     [](Machine& m, const Call& c) {
         // Lists the exclusions of the target instance's session. This route always returns kDone,
         // and an empty list gives a null ExcludedFiles.
         std::vector<ComRef<WbemObject>> files;
         for (const std::wstring& path : Exclusions(m, c.Volume(), c.CurrentSession()))
             files.push_back(ExcludedFile(path));
         c.out.Set(L"ExcludedFiles", Objects(files));
         return returns::kDone;
     }},
    {classes::kVolume, L"CommitFile",
     [](Machine& m, const Call& c) { return CommitFile(m, c.Volume(), c.arguments.Text(0)); }},
    {classes::kVolume, L"CommitFileDeletion",
     [](Machine& m, const Call& c) { return CommitFileDeletion(m, c.Volume(), c.arguments.Text(0)); }},
    {classes::kOverlay, L"GetOverlayFiles",
     [](Machine& m, const Call& c) {
         // The overlay instance has no drive letter, so the volume comes from the first argument;
         // an unknown letter returns kNotFound.
         const std::optional<ComputerVolume> volume = FindComputerVolume(c.arguments.Text(0));
         if (!volume)
             return returns::kNotFound;
         std::vector<OverlayFile> files;
         const std::uint32_t result = OverlayFilesOf(m, *volume, files);
         std::vector<ComRef<WbemObject>> objects;
         for (const OverlayFile& file : files)
             objects.push_back(OverlayFileObject(file));
         // The objects are built even when the call fails, but they are set only on success.
         if (result == returns::kDone)
             c.out.Set(L"OverlayFiles", Objects(objects));
         return result;
     }},
    {classes::kOverlay, L"SetWarningThreshold",
     [](Machine& m, const Call& c) { return SetWarningThreshold(m, c.arguments.Number(0)); }},
    {classes::kOverlay, L"SetCriticalThreshold",
     [](Machine& m, const Call& c) { return SetCriticalThreshold(m, c.arguments.Number(0)); }},
    {classes::kOverlayConfig, L"SetType", [](Machine& m, const Call& c) { return SetOverlayType(m, c.arguments.Number(0)); }},
    {classes::kOverlayConfig, L"SetMaximumSize",
     [](Machine& m, const Call& c) { return SetMaximumSize(m, c.arguments.Number(0)); }},
};
// clang-format on

Handler FindHandler(const ClassDef& def, const MethodDef& method)
{
    for (const Route& route : kRoutes)
        if (SameName(route.className, def.name) && SameName(route.method, method.name))
            return route.handler;
    // A method the schema has but no route handles ends up as WBEM_E_INVALID_METHOD in CallMethod.
    return nullptr;
}

ComRef<WbemObject> OutParameters(const MethodDef& method, std::uint32_t returnValue)
{
    // Builds a signature from the method's out parameter list and spawns an instance from it.
    // SpawnInstance hands over one reference, which the ComRef below takes.
    ComRef<WbemObject> signature = WbemObject::Signature(method.out, true);
    IWbemClassObject* spawned = nullptr;
    const HRESULT made = signature->SpawnInstance(0, &spawned);
    if (FAILED(made))
        throw WmiFailure(made);
    ComRef<WbemObject> out(static_cast<WbemObject*>(spawned));
    // ReturnValue is stored signed, so codes above INT32_MAX keep their bits.
    out->Set(L"ReturnValue", Variant::Int(static_cast<std::int32_t>(returnValue)));
    return out;
}

} // namespace

HRESULT FindInstance(const ClassDef& def, const ObjectPath& path, const Machine& machine, ComRef<WbemObject>& instance)
{
    // Counts the key properties. A singleton path, a class with no keys, or a path with a
    // different number of keys is rejected: a path with one key fails for a class with two.
    const std::size_t keyCount = static_cast<std::size_t>(
        std::count_if(def.properties.begin(), def.properties.end(), [](const PropertyDef& p) { return p.key; }));
    if (path.singleton || keyCount == 0 || path.keys.size() != keyCount)
        return WBEM_E_INVALID_OBJECT_PATH;
    for (const KeyValue& key : path.keys) {
        // An unnamed key, as in Class="x", is allowed only when the class has exactly one key, and
        // it then stands for that key.
        const PropertyDef* property = key.name.empty() && keyCount == 1
                                          ? &*std::find_if(def.properties.begin(), def.properties.end(),
                                                           [](const PropertyDef& p) { return p.key; })
                                          : FindProperty(def, key.name);
        if (!property || !property->key)
            return WBEM_E_INVALID_OBJECT_PATH;
    }
    for (ComRef<WbemObject>& candidate : InstancesOf(def, machine)) {
        const bool all = std::all_of(path.keys.begin(), path.keys.end(), [&](const KeyValue& key) {
            // The checks above ensure this find and FindProperty both succeed, so neither result
            // is tested here.
            const PropertyDef& property = key.name.empty() ? *std::find_if(def.properties.begin(), def.properties.end(),
                                                                           [](const PropertyDef& p) { return p.key; })
                                                           : *FindProperty(def, key.name);
            return KeyMatches(key, *candidate->Value(property.name), property.type);
        });
        if (all) {
            // The first candidate that matches every key wins, so among duplicates the order from
            // InstancesOf decides.
            instance = candidate;
            return WBEM_S_NO_ERROR;
        }
    }
    return WBEM_E_NOT_FOUND;
}

HRESULT CallMethod(const std::wstring& objectPath, const std::wstring& methodName, IWbemClassObject* in,
                   ComRef<WbemObject>& out)
{
    // Path, class and method errors are returned before the machine is touched.
    const std::optional<ObjectPath> path = ParseObjectPath(objectPath);
    if (!path)
        return WBEM_E_INVALID_OBJECT_PATH;
    const ClassDef* def = FindClass(path->className);
    if (!def)
        return WBEM_E_INVALID_CLASS;
    const MethodDef* method = FindMethod(*def, methodName);
    const Handler handler = method ? FindHandler(*def, *method) : nullptr;
    if (!handler)
        return WBEM_E_INVALID_METHOD;
    Arguments arguments;
    // The arguments are read here, but a read failure is held back and returned only after the
    // planned-failure, instance and administrator checks, so those errors take precedence.
    const HRESULT read = ReadArguments(*method, in, arguments);
    return ChangeMachine([&](Machine& machine) -> HRESULT {
        const std::optional<PlannedFailure> planned =
            TakePlannedFailure(machine, std::wstring(def->name) + L"." + method->name);
        // An HRESULT plan returns its code as the call's status, with no out parameters.
        if (planned && !planned->asReturnValue)
            return static_cast<HRESULT>(planned->code);
        if (planned) {
            // A ReturnValue plan succeeds with only ReturnValue set and leaves the machine
            // unchanged.
            out = OutParameters(*method, planned->code);
            return WBEM_S_NO_ERROR;
        }
        ComRef<WbemObject> target;
        const HRESULT found = FindInstance(*def, *path, machine, target);
        if (FAILED(found))
            return found;
        if (method->needsAdministrator && !machine.administrator)
            return WBEM_E_ACCESS_DENIED;
        if (FAILED(read))
            return read;
        ComRef<WbemObject> result = OutParameters(*method, 0);
        // A copy of the whole machine, restored if the handler refuses, so a handler may change
        // state before it decides to refuse.
        const Machine before = machine;
        const std::uint32_t returnValue = handler(machine, Call{*target.Get(), arguments, *result.Get()});
        if (returnValue != returns::kDone) {
            machine = before; // a refused call changes nothing
            // The out parameters are rebuilt, so a refused call carries only its ReturnValue and
            // drops anything the handler set.
            result = OutParameters(*method, returnValue);
        }
        // The HRESULT is success even when ReturnValue reports a refusal.
        out = result;
        return WBEM_S_NO_ERROR;
    });
}

} // namespace uwfsim
