/*
 * Holds one WMI connection to the UWF namespace: a context that asks for the 64-bit provider, and
 * an IWbemServices connected with that context, which is also passed on every query, object fetch
 * and method call. Call looks up the method's signature on the class, fills its first input
 * parameter from a MethodArgument, runs the method on the instance's path, and turns a nonzero
 * ReturnValue into a UwfFailure. The free readers turn property variants into a bool, a number or
 * text. CollectOutputObjects walks a method's output parameters for arrays of embedded objects.
 * Failed HRESULTs are thrown as UwfFailure through ThrowIfFailed.
 */
#include "kx/strata/uwf/WmiSession.h"

#include <cstdint>

#include "kx/orka/TaskMemory.h"
#include "kx/strata/uwf/UwfFailure.h"

namespace kx::strata::uwf {

namespace {

// CLSID_WbemLocator and CLSID_WbemContext, spelled here so that the library
// links no import library for them.
constexpr CLSID kWbemLocator = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
constexpr CLSID kWbemContext = {0x674b6698, 0xee92, 0x11d0, {0xad, 0x71, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};

// A 32-bit process reaches the 64-bit provider, the only one a 64-bit
// system may have, when every call carries this context.
ComPtr<IWbemContext> ProviderArchitectureContext()
{
    ComPtr<IWbemContext> context;
    ThrowIfFailed(Com().CoCreateInstance(kWbemContext, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemContext),
                                         reinterpret_cast<void**>(context.Receive())));
    // A VT_I4 holds nothing that needs freeing; the variant is still cleared when it goes.
    UniqueVariant architecture;
    architecture.Get()->vt = VT_I4;
    architecture.Get()->lVal = 64;
    ThrowIfFailed(context.Get()->SetValue(L"__ProviderArchitecture", 0, architecture.Get()));
    return context;
}

ComPtr<IWbemServices> Connect(IWbemContext* context)
{
    ComPtr<IWbemLocator> locator;
    ThrowIfFailed(Com().CoCreateInstance(kWbemLocator, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                                         reinterpret_cast<void**>(locator.Receive())));
    // The null credentials in ConnectServer mean the caller's own security context.
    const UniqueBstr name = MakeBstr(kUwfNamespace);
    ComPtr<IWbemServices> services;
    ThrowIfFailed(
        locator.Get()->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, context, services.Receive()));
    // The provider acts as the caller. A library must not set the process's
    // security defaults (CoInitializeSecurity), so the proxy gets its own; a
    // provider in this process has no proxy, and then there is none to set.
    const HRESULT blanket =
        Com().CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    // Only E_NOINTERFACE, the in-process case, is let pass; any other failure is thrown.
    if (blanket != E_NOINTERFACE)
        ThrowIfFailed(blanket);
    return services;
}

// The name of a method's first input parameter, from its in-signature.
UniqueBstr FirstParameterName(IWbemClassObject* signature)
{
    // Non-system only, so the first name Next gives is a parameter and never a "__" property.
    ThrowIfFailed(signature->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY));
    UniqueBstr name;
    const HRESULT found = signature->Next(0, name.Receive(), nullptr, nullptr, nullptr);
    // The enumeration is ended before the result is checked, so it is closed on failure too.
    signature->EndEnumeration();
    ThrowIfFailed(found);
    // WBEM_S_NO_MORE_DATA is a success code that ThrowIfFailed lets through: a signature with no
    // parameters is caught here.
    if (found == WBEM_S_NO_MORE_DATA || !name)
        throw UwfFailure(WBEM_E_INVALID_METHOD_PARAMETERS);
    return name;
}

void PutArgument(IWbemClassObject* arguments, const wchar_t* parameter, const MethodArgument& argument)
{
    UniqueVariant value;
    if (argument.kind == MethodArgument::Kind::Text) {
        UniqueBstr text = MakeBstr(argument.text);
        value.Get()->vt = VT_BSTR;
        value.Get()->bstrVal = text.Release(); // the variant owns it now
    } else {
        // Example: a threshold of 512 travels as lVal 512.
        value.Get()->vt = VT_I4; // WMI carries uint32 and sint32 alike as VT_I4
        value.Get()->lVal = argument.number;
    }
    ThrowIfFailed(arguments->Put(parameter, 0, value.Get(), 0));
}

// A method's ReturnValue is an HRESULT of its own; 0 is success.
void CheckReturnValue(IWbemClassObject* outputs)
{
    if (!outputs)
        return;
    UniqueVariant value;
    if (FAILED(outputs->Get(L"ReturnValue", 0, value.Get(), nullptr, nullptr)))
        return; // a method without a ReturnValue reports through its HRESULT alone
    // Example: a ReturnValue of 0x80070005 arrives as a negative lVal and is thrown as that
    // HRESULT, which ThrowUwfError maps to AccessDenied; any other type, such as VT_NULL, is
    // ignored.
    if (value.Type() == VT_I4 || value.Type() == VT_UI4) {
        if (value.Value().lVal != 0)
            throw UwfFailure(static_cast<HRESULT>(value.Value().lVal));
    }
}

UniqueBstr InstancePath(IWbemClassObject* instance)
{
    // The full path names the class and every key, which ExecMethod needs.
    for (const wchar_t* property : {L"__PATH", L"__RELPATH"}) {
        UniqueVariant value;
        // A copy is made because the variant is cleared at the end of each pass; an empty or
        // non-string path falls through to __RELPATH.
        if (SUCCEEDED(instance->Get(property, 0, value.Get(), nullptr, nullptr)) && value.Type() == VT_BSTR &&
            value.Value().bstrVal && value.Value().bstrVal[0])
            return MakeBstr(value.Value().bstrVal);
    }
    throw UwfFailure(WBEM_E_INVALID_OBJECT_PATH);
}

// The digits of a number as text; one that is none, or too large, reads as 0.
std::uint64_t DecimalText(const wchar_t* text)
{
    std::uint64_t number = 0;
    if (!text || !*text)
        return 0;
    for (; *text; ++text) {
        // The bound ensures number * 10 + 9 cannot overflow. Example: "1234" gives 1234, while
        // "12a" and "-5" give 0.
        if (*text < L'0' || *text > L'9' || number > (UINT64_MAX - 9) / 10)
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(*text - L'0');
    }
    return number;
}

bool IsReturnValue(const wchar_t* name)
{
    constexpr wchar_t kReturnValue[] = L"ReturnValue";
    if (!name)
        return false;
    std::size_t i = 0;
    // Compares with case, character by character: "ReturnValueX" stops with kReturnValue ended but
    // name[11] == 'X', so it is not a match.
    for (; kReturnValue[i] && name[i] == kReturnValue[i]; ++i) {
    }
    return kReturnValue[i] == 0 && name[i] == 0;
}

} // namespace

UniqueBstr MakeBstr(const wchar_t* text)
{
    UniqueBstr made(Com().SysAllocString(text));
    if (!made)
        throw orka::BadAllocation();
    return made;
}

// The context is handed to Connect, so the connection itself already asks for the 64-bit provider.
WmiSession::WmiSession() : context(ProviderArchitectureContext()), services(Connect(context.Get())) {}

ComPtr<IEnumWbemClassObject> WmiSession::Query(const wchar_t* className) const
{
    // Example: L"UWF_Volume" gives the WQL text "SELECT * FROM UWF_Volume".
    const orka::TaskWString text = orka::TaskWString(L"SELECT * FROM ") + className;
    const UniqueBstr language = MakeBstr(L"WQL");
    const UniqueBstr query = MakeBstr(text.CStr());
    ComPtr<IEnumWbemClassObject> instances;
    // A forward-only enumerator that returns at once gives objects as Next asks for them and
    // cannot be rewound.
    ThrowIfFailed(services.Get()->ExecQuery(language.Get(), query.Get(),
                                            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, context.Get(),
                                            instances.Receive()));
    return instances;
}

WmiObject WmiSession::Next(IEnumWbemClassObject* instances)
{
    WmiObject instance;
    ULONG returned = 0;
    const HRESULT result = instances->Next(WBEM_INFINITE, 1, instance.Receive(), &returned);
    ThrowIfFailed(result);
    // WBEM_S_FALSE is a success with fewer objects than asked for; the empty object returned then
    // marks the end.
    if (result == WBEM_S_FALSE || returned == 0)
        instance.Reset();
    return instance;
}

WmiObject WmiSession::Call(const wchar_t* className, IWbemClassObject* instance, const wchar_t* method,
                           const MethodArgument& argument) const
{
    const UniqueBstr classPath = MakeBstr(className);
    WmiObject classObject;
    // The class definition is fetched because method signatures are taken from the class.
    ThrowIfFailed(services.Get()->GetObject(classPath.Get(), 0, context.Get(), classObject.Receive(), nullptr));
    WmiObject inSignature;
    WmiObject outSignature;
    ThrowIfFailed(classObject.Get()->GetMethod(method, 0, inSignature.Receive(), outSignature.Receive()));

    WmiObject arguments;
    // Only the first input parameter is filled; without an argument, `arguments` stays null and
    // ExecMethod gets no in-parameters.
    if (argument.kind != MethodArgument::Kind::None) {
        // A method with no in-signature cannot take the argument given.
        if (!inSignature)
            throw UwfFailure(WBEM_E_INVALID_METHOD_PARAMETERS);
        const UniqueBstr parameter = FirstParameterName(inSignature.Get());
        ThrowIfFailed(inSignature.Get()->SpawnInstance(0, arguments.Receive()));
        PutArgument(arguments.Get(), parameter.Get(), argument);
    }

    const UniqueBstr path = InstancePath(instance);
    const UniqueBstr methodName = MakeBstr(method);
    WmiObject outputs;
    // ExecMethod's HRESULT covers the call itself; the method's own result is checked next through
    // its ReturnValue.
    ThrowIfFailed(services.Get()->ExecMethod(path.Get(), methodName.Get(), 0, context.Get(), arguments.Get(),
                                             outputs.Receive(), nullptr));
    CheckReturnValue(outputs.Get());
    return outputs;
}

void GetProperty(IWbemClassObject* object, const wchar_t* name, UniqueVariant& value)
{
    // Receive clears whatever the variant held before it is filled.
    ThrowIfFailed(object->Get(name, 0, value.Receive(), nullptr, nullptr));
}

bool ReadBool(IWbemClassObject* object, const wchar_t* name)
{
    UniqueVariant value;
    GetProperty(object, name, value);
    switch (value.Type()) {
    case VT_BOOL: return value.Value().boolVal != VARIANT_FALSE;
    case VT_I4:
    case VT_UI4: return value.Value().lVal != 0;
    // Any other type, such as VT_NULL for an unset property, reads as false.
    default: return false;
    }
}

std::uint64_t ReadNumber(IWbemClassObject* object, const wchar_t* name)
{
    UniqueVariant value;
    GetProperty(object, name, value);
    switch (value.Type()) {
    // The bits are kept, not the sign: an lVal of -1 gives 4294967295, as VT_I2 -1 gives 65535.
    case VT_I4: return static_cast<std::uint32_t>(value.Value().lVal); // uint32 travels as VT_I4
    case VT_UI4: return value.Value().ulVal;
    case VT_I2: return static_cast<std::uint16_t>(value.Value().iVal);
    case VT_UI1: return value.Value().bVal;
    case VT_I8: return static_cast<std::uint64_t>(value.Value().llVal);
    case VT_UI8: return value.Value().ullVal;
    case VT_BSTR: return DecimalText(value.Value().bstrVal); // uint64 travels as decimal text
    default: return 0;
    }
}

orka::TaskWString ReadText(IWbemClassObject* object, const wchar_t* name)
{
    UniqueVariant value;
    GetProperty(object, name, value);
    // A null or non-string property reads as empty text.
    if (value.Type() != VT_BSTR || !value.Value().bstrVal)
        return orka::TaskWString();
    const BSTR text = value.Value().bstrVal;
    // The length comes from SysStringLen, so the whole BSTR is copied, even past an embedded null.
    return orka::TaskWString(text, text + Com().SysStringLen(text));
}

namespace {

void CollectEmbedded(const VARIANT& array, void (*visit)(void* state, IWbemClassObject* object), void* state)
{
    // Non-array values, such as scalar output parameters, are skipped.
    if (!(array.vt & VT_ARRAY) || !array.parray)
        return; // VT_NULL: nothing listed
    const VARTYPE element = array.vt & VT_TYPEMASK;
    // Only arrays of objects are walked; an array of any other element type throws.
    if (element != VT_UNKNOWN && element != VT_DISPATCH)
        throw UwfFailure(WBEM_E_TYPE_MISMATCH);
    LONG first = 0;
    LONG last = -1;
    ThrowIfFailed(Com().SafeArrayGetLBound(array.parray, 1, &first));
    ThrowIfFailed(Com().SafeArrayGetUBound(array.parray, 1, &last));
    // Both bounds are inclusive: LBound 0 and UBound 2 give three elements, and an empty array has
    // UBound one below LBound.
    for (LONG i = first; i <= last; ++i) {
        ComPtr<IUnknown> item;
        ThrowIfFailed(Com().SafeArrayGetElement(array.parray, &i, item.Receive()));
        // A null slot is skipped rather than queried.
        if (!item)
            continue;
        WmiObject object;
        ThrowIfFailed(
            item.Get()->QueryInterface(__uuidof(IWbemClassObject), reinterpret_cast<void**>(object.Receive())));
        // The pointer is valid only during `visit`: `object` releases it at the end of each pass.
        visit(state, object.Get());
    }
}

} // namespace

void CollectOutputObjects(IWbemClassObject* outputs, void (*visit)(void* state, IWbemClassObject* object), void* state)
{
    if (!outputs)
        return;
    ThrowIfFailed(outputs->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY));
    // Ends the enumeration on every way out, including a throw from Next or from `visit`.
    struct EndEnumeration {
        IWbemClassObject* object;
        ~EndEnumeration() { object->EndEnumeration(); }
    } end{outputs};
    for (;;) {
        UniqueBstr name;
        UniqueVariant value;
        const HRESULT result = outputs->Next(0, name.Receive(), value.Receive(), nullptr, nullptr);
        ThrowIfFailed(result);
        if (result == WBEM_S_NO_MORE_DATA)
            return;
        // ReturnValue is left to CheckReturnValue and is never walked as an output object.
        if (IsReturnValue(name.Get()))
            continue;
        CollectEmbedded(value.Value(), visit, state);
    }
}

} // namespace kx::strata::uwf
