/*
 * Connects to a WMI namespace and wraps queries, method calls and property reads so that a failure
 * stops or marks the running doctest test. The Wmi constructor gets an IWbemServices through
 * Connect, which needs COM already set up on the thread by a ComApartment. Query pulls objects one
 * at a time from a forward-only enumerator, and One and Volume narrow the result to a single
 * object. CallOn and CallOnVolume find an object's __PATH and hand it to Call, which builds the
 * in-parameters from the class's method signature. Property copies a value out of an object, and
 * Flag, Number and Text also check its VARIANT type.
 */
#include "WmiClient.h"

#include <doctest/doctest.h>

#include <ios>

namespace uwftest {

namespace {

BSTR Bstr(const std::wstring& text)
{
    // The length is passed explicitly, so the whole wstring is copied, embedded nulls included,
    // with no scan for a terminator.
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A BSTR for one call.
class ScopedBstr {
public:
    // The BSTR is allocated on construction and freed at scope exit, so it lives exactly as long
    // as the COM call it is passed to. Copying is deleted so the string is freed only once.
    explicit ScopedBstr(const std::wstring& text) : text(Bstr(text)) {}
    ~ScopedBstr() { SysFreeString(text); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    BSTR Get() const { return text; }

private:
    BSTR text;
};

} // namespace

ComApartment::ComApartment()
{
    // A thread already in a different apartment gets RPC_E_CHANGED_MODE, which fails the test.
    // S_FALSE for a repeat call in the same mode counts as success and still needs its
    // CoUninitialize.
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    REQUIRE(SUCCEEDED(initialized));
}

ComApartment::~ComApartment()
{
    // This balances the CoInitializeEx. When the REQUIRE in the constructor throws, the object is
    // never built, so this destructor does not run.
    CoUninitialize();
}

ComRef<IWbemServices> Connect(const wchar_t* wmiNamespace, HRESULT& status)
{
    ComRef<IWbemLocator> locator;
    status = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(locator.Receive()));
    if (FAILED(status))
        return {};
    ComRef<IWbemServices> services;
    ScopedBstr resource(wmiNamespace);
    // The null user and password make the connection use the caller's own credentials.
    status = locator->ConnectServer(resource.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Receive());
    if (FAILED(status))
        return {};
    // Impersonation is set on the proxy before any call is made through it. On any failure the
    // result is an empty ComRef, so callers must check status rather than the pointer.
    status = CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    return FAILED(status) ? ComRef<IWbemServices>() : services;
}

Wmi::Wmi(const wchar_t* wmiNamespace)
{
    HRESULT status = E_FAIL;
    services = Connect(wmiNamespace, status);
    // Only exactly S_OK passes; any other success code fails the test.
    REQUIRE_MESSAGE(status == S_OK, "connecting to the namespace: 0x" << std::hex << status);
}

std::vector<ComRef<IWbemClassObject>> Wmi::Query(const std::wstring& wql, HRESULT& status) const
{
    std::vector<ComRef<IWbemClassObject>> found;
    ComRef<IEnumWbemClassObject> objects;
    ScopedBstr language(L"WQL");
    ScopedBstr query(wql);
    // WBEM_FLAG_RETURN_IMMEDIATELY returns before results are ready. The WBEM_INFINITE wait in
    // Next below is what blocks until each object arrives.
    status = services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, objects.Receive());
    if (FAILED(status))
        return found;
    while (true) {
        ComRef<IWbemClassObject> object;
        ULONG returned = 0;
        const HRESULT next = objects->Next(WBEM_INFINITE, 1, object.Receive(), &returned);
        // A failure partway through keeps the objects already gathered and reports the failure
        // through status.
        if (FAILED(next)) {
            status = next;
            return found;
        }
        // The end is signalled by zero objects returned. CHECK only records an unexpected status,
        // and the objects found are still returned.
        if (returned == 0) {
            CHECK(next == WBEM_S_FALSE);
            return found;
        }
        found.push_back(object);
    }
}

std::vector<ComRef<IWbemClassObject>> Wmi::Query(const std::wstring& wql) const
{
    HRESULT status = E_FAIL;
    std::vector<ComRef<IWbemClassObject>> found = Query(wql, status);
    REQUIRE_MESSAGE(status == S_OK, "query: 0x" << std::hex << status);
    return found;
}

ComRef<IWbemClassObject> Wmi::One(const std::wstring& wql) const
{
    std::vector<ComRef<IWbemClassObject>> found = Query(wql);
    REQUIRE(found.size() == 1);
    return found.front();
}

Outcome Wmi::Call(const std::wstring& path, const wchar_t* className, const wchar_t* method,
                  const Arguments& arguments) const
{
    ComRef<IWbemClassObject> classObject;
    ScopedBstr classPath(className);
    REQUIRE(services->GetObject(classPath.Get(), 0, nullptr, classObject.Receive(), nullptr) == S_OK);
    ComRef<IWbemClassObject> inSignature;
    // A method with no in parameters gives a null signature. Then in stays null, and passing any
    // argument fails the REQUIRE(in) below.
    REQUIRE(classObject->GetMethod(method, 0, inSignature.Receive(), nullptr) == S_OK);
    ComRef<IWbemClassObject> in;
    if (inSignature)
        REQUIRE(inSignature->SpawnInstance(0, in.Receive()) == S_OK);
    for (const auto& [name, value] : arguments) {
        REQUIRE(in);
        VARIANT copy;
        // Put takes a non-const VARIANT*, so a copy of the const argument is passed. It is cleared
        // before the REQUIRE, so nothing leaks if Put failed.
        REQUIRE(value.CopyTo(&copy) == S_OK);
        const HRESULT put = in->Put(name, 0, &copy, 0);
        VariantClear(&copy);
        REQUIRE(put == S_OK);
    }
    Outcome outcome;
    ScopedBstr objectPath(path);
    ScopedBstr methodName(method);
    // A failing HRESULT is kept in the outcome instead of failing the test, so tests can assert on
    // the error itself.
    outcome.status =
        services->ExecMethod(objectPath.Get(), methodName.Get(), 0, nullptr, in.Get(), outcome.out.Receive(), nullptr);
    if (SUCCEEDED(outcome.status)) {
        REQUIRE(outcome.out);
        const Variant returned = Property(outcome.out.Get(), L"ReturnValue");
        REQUIRE(returned.Get().vt == VT_I4);
        // The signed VT_I4 is reinterpreted as unsigned. For example, WBEM_E_NOT_FOUND comes back
        // as a negative lVal and becomes 0x80041002.
        outcome.returnValue = static_cast<std::uint32_t>(returned.Get().lVal);
    }
    return outcome;
}

ComRef<IWbemClassObject> Wmi::Volume(const wchar_t* letter, bool current) const
{
    // For example, Volume(L"C:", true) runs "SELECT * FROM UWF_Volume WHERE DriveLetter = 'C:' AND
    // CurrentSession = TRUE". One then demands exactly one match.
    return One(std::wstring(L"SELECT * FROM UWF_Volume WHERE DriveLetter = '") + letter + L"' AND CurrentSession = " +
               (current ? L"TRUE" : L"FALSE"));
}

Outcome Wmi::CallOnVolume(const wchar_t* letter, bool current, const wchar_t* method, const Arguments& arguments) const
{
    // ExecMethod needs an object path, and __PATH is read from the instance the query found.
    return Call(Text(Volume(letter, current).Get(), L"__PATH"), L"UWF_Volume", method, arguments);
}

Outcome Wmi::CallOn(const wchar_t* className, const wchar_t* method, const Arguments& arguments) const
{
    std::wstring query = std::wstring(L"SELECT * FROM ") + className;
    // UWF_OverlayConfig has an instance for each session, so the next-session one is chosen. Every
    // other class must return exactly one instance, or One fails.
    if (std::wstring(className) == L"UWF_OverlayConfig")
        query += L" WHERE CurrentSession = FALSE";
    return Call(Text(One(query).Get(), L"__PATH"), className, method, arguments);
}

Variant Property(IWbemClassObject* object, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    const HRESULT got = object->Get(name, 0, &value, nullptr, nullptr);
    REQUIRE_MESSAGE(got == S_OK, "reading a property: 0x" << std::hex << got);
    // The value is copied into an owning Variant, then the local VARIANT is cleared so its BSTR or
    // array is released.
    Variant owned = Variant::Copy(value);
    VariantClear(&value);
    return owned;
}

bool Flag(IWbemClassObject* object, const wchar_t* name)
{
    const Variant value = Property(object, name);
    REQUIRE(value.Get().vt == VT_BOOL);
    return value.Get().boolVal != VARIANT_FALSE;
}

std::int32_t Number(IWbemClassObject* object, const wchar_t* name)
{
    const Variant value = Property(object, name);
    REQUIRE(value.Get().vt == VT_I4);
    return value.Get().lVal;
}

std::wstring Text(IWbemClassObject* object, const wchar_t* name)
{
    const Variant value = Property(object, name);
    REQUIRE(value.Get().vt == VT_BSTR);
    return value.Get().bstrVal;
}

std::vector<std::wstring> EmbeddedFileNames(IWbemClassObject* out, const wchar_t* name)
{
    std::vector<std::wstring> names;
    const Variant value = Property(out, name);
    // A null out parameter gives an empty list rather than failing the type check.
    if (value.Get().vt == VT_NULL)
        return names;
    REQUIRE(value.Get().vt == (VT_ARRAY | VT_UNKNOWN));
    SAFEARRAY* array = value.Get().parray;
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // The bounds are inclusive. For example, lower 0 and upper 2 visit three elements.
    for (LONG index = lower; index <= upper; ++index) {
        ComRef<IUnknown> element;
        // For a VT_UNKNOWN array, SafeArrayGetElement hands back an AddRef'd interface, which the
        // ComRef then owns.
        REQUIRE(SafeArrayGetElement(array, &index, element.Receive()) == S_OK);
        ComRef<IWbemClassObject> embedded;
        REQUIRE(element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(embedded.Receive())) == S_OK);
        names.push_back(Text(embedded.Get(), L"FileName"));
    }
    return names;
}

std::vector<std::wstring> PropertyNames(IWbemClassObject* object, LONG flags)
{
    std::vector<std::wstring> names;
    REQUIRE(object->BeginEnumeration(flags) == S_OK);
    while (true) {
        BSTR name = nullptr;
        const HRESULT next = object->Next(0, &name, nullptr, nullptr, nullptr);
        if (next == WBEM_S_NO_MORE_DATA)
            break;
        REQUIRE(next == S_OK);
        // The name is copied into the vector before its BSTR is freed.
        names.push_back(name);
        SysFreeString(name);
    }
    // CHECK rather than REQUIRE, so a failed EndEnumeration is recorded but the collected names
    // are still returned.
    CHECK(object->EndEnumeration() == S_OK);
    return names;
}

} // namespace uwftest
