// A WMI client as a program of the write filter's user writes one: COM,
// WMI's locator, the namespace, queries and methods called through their
// signatures, all as Microsoft documents them. The tests go through it so
// that what they check is what such a client meets.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ComRef.h"
#include "Variant.h"

namespace uwftest {

using uwfsim::ComRef;
using uwfsim::Variant;

inline constexpr const wchar_t* kUwfNamespace = L"root\\StandardCimv2\\embedded";

// COM for this thread, multithreaded, for the scope's life.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// CoCreateInstance(CLSID_WbemLocator), ConnectServer with the caller's own
// credentials, and CoSetProxyBlanket on the namespace. `status` gets the
// first failure, or S_OK.
ComRef<IWbemServices> Connect(const wchar_t* wmiNamespace, HRESULT& status);

// What a method call gave: ExecMethod's HRESULT and, when it succeeded, the
// ReturnValue and the out parameters.
struct Outcome {
    HRESULT status = E_FAIL;
    std::uint32_t returnValue = 0xFFFFFFFF;
    ComRef<IWbemClassObject> out;
};

using Arguments = std::vector<std::pair<const wchar_t*, Variant>>;

class Wmi {
public:
    explicit Wmi(const wchar_t* wmiNamespace = kUwfNamespace);

    IWbemServices* Services() const { return services.Get(); }

    // The objects a WQL query finds; `status` the first failure.
    std::vector<ComRef<IWbemClassObject>> Query(const std::wstring& wql, HRESULT& status) const;
    // The objects, for a query that must succeed.
    std::vector<ComRef<IWbemClassObject>> Query(const std::wstring& wql) const;
    // The one object a query finds; fails the test for none or several.
    ComRef<IWbemClassObject> One(const std::wstring& wql) const;

    // A method of `className` on the object at `path`: its in signature from
    // the class, an instance of it with the arguments put in, ExecMethod.
    Outcome Call(const std::wstring& path, const wchar_t* className, const wchar_t* method,
                 const Arguments& arguments = {}) const;
    // The same on the volume's instance for a session (current or next).
    Outcome CallOnVolume(const wchar_t* letter, bool current, const wchar_t* method,
                         const Arguments& arguments = {}) const;
    // On the single instance of UWF_Filter or UWF_Overlay, or on the
    // next-session UWF_OverlayConfig.
    Outcome CallOn(const wchar_t* className, const wchar_t* method, const Arguments& arguments = {}) const;

    ComRef<IWbemClassObject> Volume(const wchar_t* letter, bool current) const;

private:
    ComRef<IWbemServices> services;
};

Variant Property(IWbemClassObject* object, const wchar_t* name);
bool Flag(IWbemClassObject* object, const wchar_t* name);
std::int32_t Number(IWbemClassObject* object, const wchar_t* name);
std::wstring Text(IWbemClassObject* object, const wchar_t* name);

// The FileName of each embedded object of an array out parameter; empty for
// a null one.
std::vector<std::wstring> EmbeddedFileNames(IWbemClassObject* out, const wchar_t* name);

// A property's names in enumeration order, with BeginEnumeration(flags).
std::vector<std::wstring> PropertyNames(IWbemClassObject* object, LONG flags);

} // namespace uwftest
