/*
 * Serves IWbemServices calls from the machine's state file, loading a fresh Machine on each call,
 * so the object itself keeps no state between calls. GetObject, CreateInstanceEnum and ExecQuery
 * resolve the class in the schema and then build instances from the loaded machine. ExecMethod
 * hands the whole call to CallMethod. Each implemented method clears its out pointers before
 * anything else and then runs its body inside ComGuard. Everything else answers
 * WBEM_E_NOT_SUPPORTED.
 */
#include "Services.h"

#include <optional>

#include "ComGuard.h"
#include "Instances.h"
#include "MethodCall.h"
#include "ObjectEnumerator.h"
#include "ObjectPath.h"
#include "Query.h"
#include "StateFile.h"

namespace uwfsim {

namespace {

// A BSTR carries its own length and may contain nulls, so SysStringLen takes the whole string. A
// null BSTR becomes an empty string.
std::wstring TextOf(const BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// The machine is loaded once per query, so all matches come from the same state. An unknown class
// gives WBEM_E_INVALID_CLASS here, whereas GetObject answers WBEM_E_NOT_FOUND. Callers must have
// checked that objects is non-null.
HRESULT Enumerate(const Query& query, IEnumWbemClassObject** objects)
{
    const ClassDef* def = FindClass(query.className);
    if (!def)
        return WBEM_E_INVALID_CLASS;
    std::vector<ComRef<WbemObject>> found;
    for (ComRef<WbemObject>& instance : InstancesOf(*def, LoadMachine()))
        if (Matches(query, *instance.Get()))
            found.push_back(instance);
    *objects = ObjectEnumerator::Over(std::move(found)).Detach();
    return WBEM_S_NO_ERROR;
}

} // namespace

// The constructor is private, so this is the only way to create a Services object.
ComRef<Services> Services::Open()
{
    return ComRef<Services>(new Services());
}

// IClientSecurity is served by the ClientSecurity base. AddRef runs only when an interface is
// handed out.
HRESULT Services::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IWbemServices)
        *object = static_cast<IWbemServices*>(this);
    else if (riid == IID_IClientSecurity)
        *object = static_cast<IClientSecurity*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// The steps run in order: parse the path, find its class, and then either return the class itself
// or look up an instance. The call result object is never created.
HRESULT Services::GetObject(const BSTR path, LONG, IWbemContext*, IWbemClassObject** object, IWbemCallResult** result)
{
    ClearOut(object);
    ClearOut(result);
    return ComGuard([&]() -> HRESULT {
        if (!object)
            return WBEM_E_INVALID_PARAMETER;
        const std::optional<ObjectPath> parsed = ParseObjectPath(TextOf(path));
        if (!parsed)
            return WBEM_E_INVALID_OBJECT_PATH;
        const ClassDef* def = FindClass(parsed->className);
        if (!def)
            return WBEM_E_NOT_FOUND;
        // A path with no keys that is not a singleton names the class itself, so a bare
        // "UWF_Volume" returns its class definition rather than an instance.
        if (parsed->keys.empty() && !parsed->singleton) {
            *object = WbemObject::ClassOf(*def).Detach();
            return WBEM_S_NO_ERROR;
        }
        ComRef<WbemObject> instance;
        const HRESULT found = FindInstance(*def, *parsed, LoadMachine(), instance);
        // The instance is detached only on success, so a failed lookup leaves *object as cleared.
        if (SUCCEEDED(found))
            *object = instance.Detach();
        return found;
    });
}

HRESULT Services::CreateInstanceEnum(const BSTR className, LONG, IWbemContext*, IEnumWbemClassObject** objects)
{
    ClearOut(objects);
    return ComGuard([&]() -> HRESULT {
        if (!objects || !className)
            return WBEM_E_INVALID_PARAMETER;
        // A query with the class name and no conditions goes the same way as ExecQuery.
        return Enumerate(Query{TextOf(className), {}}, objects);
    });
}

HRESULT Services::ExecQuery(const BSTR language, const BSTR query, LONG, IWbemContext*, IEnumWbemClassObject** objects)
{
    ClearOut(objects);
    return ComGuard([&]() -> HRESULT {
        if (!objects || !language || !query)
            return WBEM_E_INVALID_PARAMETER;
        // The language is compared without regard to case, so "wql" is accepted. Checks run in a
        // fixed order: null arguments, then language, then parsing, then the class.
        if (!SameName(TextOf(language), L"WQL"))
            return WBEM_E_INVALID_QUERY_TYPE;
        const std::optional<Query> parsed = ParseQuery(TextOf(query));
        if (!parsed)
            return WBEM_E_INVALID_QUERY;
        return Enumerate(*parsed, objects);
    });
}

HRESULT Services::ExecMethod(const BSTR path, const BSTR method, LONG, IWbemContext*, IWbemClassObject* in,
                             IWbemClassObject** out, IWbemCallResult** result)
{
    ClearOut(out);
    ClearOut(result);
    return ComGuard([&]() -> HRESULT {
        if (!path || !method)
            return WBEM_E_INVALID_PARAMETER;
        ComRef<WbemObject> outParameters;
        const HRESULT called = CallMethod(TextOf(path), TextOf(method), in, outParameters);
        // A null out still runs the method and changes the state; only the out parameters are
        // dropped. The HRESULT is returned even when the call failed.
        if (SUCCEEDED(called) && out)
            *out = outParameters.Detach();
        return called;
    });
}

// What a client of the write filter does not use.
HRESULT Services::OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices** opened, IWbemCallResult** result)
{
    ClearOut(opened);
    ClearOut(result);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::CancelAsyncCall(IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::QueryObjectSink(LONG, IWbemObjectSink** sink)
{
    ClearOut(sink);
    return WBEM_E_NOT_SUPPORTED;
}
// None of the asynchronous variants is served, so clients must use the synchronous calls.
HRESULT Services::GetObjectAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult** result)
{
    ClearOut(result);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult** result)
{
    ClearOut(result);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject** objects)
{
    ClearOut(objects);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult** result)
{
    ClearOut(result);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult** result)
{
    ClearOut(result);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::DeleteInstanceAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject** objects)
{
    ClearOut(objects);
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT Services::ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}
// Methods therefore run only through ExecMethod.
HRESULT Services::ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemObjectSink*)
{
    return WBEM_E_NOT_SUPPORTED;
}

} // namespace uwfsim
