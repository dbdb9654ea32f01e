// The locator the prefix registers: the simulated namespace in every
// spelling a client may use, Wine's own WMI for the rest, and KX_FILTER's
// choice between the two write filters.
#include "UwfTesting.h"

using namespace uwftest;

namespace {

// What KX_FILTER makes the prefix's programs find: fbwf (the default), uwf,
// or both, as on a device that has both filters.
std::wstring ChosenFilter()
{
    // An unset or empty KX_FILTER means fbwf; any other value is returned as is, and the test
    // checks it.
    const std::wstring chosen = testsupport::EnvironmentVariable(L"KX_FILTER");
    return chosen.empty() ? L"fbwf" : chosen;
}

} // namespace

TEST_CASE("KX_FILTER chooses the write filter every program of the prefix finds")
{
    // No FreshMachine here: the case sees the prefix just as KX_FILTER left it.
    ComApartment com;
    HRESULT status = E_FAIL;
    // status keeps the reason a connection failed. When fbwf is the only filter chosen, the UWF
    // namespace must not be found.
    const ComRef<IWbemServices> uwf = Connect(kUwfNamespace, status);
    // The library looks for fbwflib.dll by name; a copy lies beside this program.
    const HMODULE fbwf = LoadLibraryW(L"fbwflib.dll");
    const std::wstring chosen = ChosenFilter();
    // The doubled parentheses are needed because doctest cannot decompose an || expression, so it
    // is checked as one bool.
    REQUIRE((chosen == L"fbwf" || chosen == L"uwf" || chosen == L"both"));
    // The expected results are: fbwf gives no UWF namespace but a loadable fbwflib.dll, uwf gives
    // the namespace but no library, and both gives both.
    CHECK(SUCCEEDED(status) == (chosen != L"fbwf"));
    CHECK((fbwf != nullptr) == (chosen != L"uwf"));
    // Only a library that actually loaded is freed, which returns its load count to where it was.
    if (fbwf)
        FreeLibrary(fbwf);
    // Wine's own namespaces answer either way.
    Wmi cimv2(L"root\\cimv2");
    // One returns a single object for the query. Wine's operating system class must fill in
    // Caption whichever filter is chosen.
    const ComRef<IWbemClassObject> system = cimv2.One(L"SELECT * FROM Win32_OperatingSystem");
    CHECK_FALSE(Text(system.Get(), L"Caption").empty());
}

TEST_CASE("the simulated namespace answers in every spelling of its name")
{
    FreshMachine machine;
    // Four spellings of one namespace: mixed case, upper case, with the local server prefix, and
    // with forward slashes. Each must connect with exactly S_OK, not just any success code.
    for (const wchar_t* name : {L"root\\StandardCimv2\\embedded", L"ROOT\\STANDARDCIMV2\\EMBEDDED",
                                L"\\\\.\\root\\standardcimv2\\embedded", L"root/StandardCimv2/embedded"}) {
        // CAPTURE needs a narrow string, so the wide name is narrowed one unit at a time. That
        // keeps ASCII names readable.
        CAPTURE(std::string(name, name + wcslen(name)));
        HRESULT status = E_FAIL;
        const ComRef<IWbemServices> services = Connect(name, status);
        REQUIRE(status == S_OK);
        // Set on an enumerator too, as clients do.
        ComRef<IEnumWbemClassObject> objects;
        // ExecQuery takes BSTRs, so they are allocated here and freed right after the call,
        // whatever it returned.
        BSTR language = SysAllocString(L"WQL");
        BSTR query = SysAllocString(L"SELECT * FROM UWF_Filter");
        CHECK(services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY, nullptr, objects.Receive()) == S_OK);
        SysFreeString(language);
        SysFreeString(query);
        REQUIRE(objects);
        // The proxy blanket must be settable on the enumerator for every spelling, not only on the
        // services pointer.
        CHECK(CoSetProxyBlanket(objects.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE) == S_OK);
    }
    // A namespace neither the stand-in nor Wine has.
    HRESULT status = S_OK;
    // A namespace below the simulated one is served by neither side, so Connect gives a null
    // pointer and a failing status.
    CHECK_FALSE(Connect(L"root\\StandardCimv2\\embedded\\nothing", status));
    CHECK(FAILED(status));
}

TEST_CASE("root\\cimv2 answers through Wine's own WMI while the stand-in is registered")
{
    ComApartment com;
    // A full path with the local server prefix reaches Wine's own WMI, not the simulated
    // namespace.
    Wmi cimv2(L"\\\\.\\root\\cimv2");
    const ComRef<IWbemClassObject> system = cimv2.One(L"SELECT * FROM Win32_OperatingSystem");
    CHECK(Text(system.Get(), L"__CLASS") == L"Win32_OperatingSystem");
    CHECK_FALSE(Text(system.Get(), L"Version").empty());
    // The class is not one of the simulated namespace.
    HRESULT status = S_OK;
    // A Wmi built with no namespace connects to the UWF namespace, which has no
    // Win32_OperatingSystem class.
    Wmi uwf;
    // The overload with a status argument reports the refusal in status. Its result is not needed.
    uwf.Query(L"SELECT * FROM Win32_OperatingSystem", status);
    CHECK(status == hr::kInvalidClass);
}

TEST_CASE("queries: WQL in any case and spacing, with conditions joined by AND")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    struct Case {
        const wchar_t* query;
        std::size_t found;
    };
    // Each volume has one UWF_Volume instance per session, so half the rows gives the number of
    // volumes. The expected counts below are written in terms of it.
    const std::size_t volumes = wmi.Query(L"SELECT * FROM UWF_Volume").size() / 2;
    REQUIRE(volumes >= 1);
    // UWF_OverlayConfig has one instance per session, 2 in all. Keywords, class names and TRUE or
    // FALSE match in any case, and extra spaces are ignored. String values compare without case
    // and in either kind of quote: 'c:' with CurrentSession = FALSE finds one instance, while "C:"
    // alone finds both sessions' C: instances.
    const Case cases[] = {
        {L"SELECT * FROM UWF_OverlayConfig", 2},
        {L"select * from uwf_overlayconfig where currentsession=true", 1},
        {L"SELECT   *   FROM   UWF_OverlayConfig   WHERE   CurrentSession   =   FALSE  ", 1},
        {L"SELECT Type, MaximumSize FROM UWF_OverlayConfig WHERE CurrentSession = False", 1},
        {L"SELECT * FROM UWF_Volume WHERE CurrentSession = TRUE", volumes},
        {L"SELECT * FROM UWF_Volume WHERE DriveLetter = 'c:' AND CurrentSession = FALSE", 1},
        {L"SELECT * FROM UWF_Volume WHERE DriveLetter = \"C:\"", 2},
        {L"SELECT * FROM UWF_Volume WHERE DriveLetter = 'Q:'", 0},
        {L"SELECT * FROM UWF_Filter", 1},
        {L"SELECT * FROM UWF_Overlay", 1},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.query, c.query + wcslen(c.query)));
        CHECK(wmi.Query(c.query).size() == c.found);
    }
    struct Refusal {
        const wchar_t* query;
        HRESULT status;
    };
    // An unknown class gives the invalid-class code. A misspelt keyword, a WHERE with nothing
    // after it, a trailing OR and an unclosed quote each give the invalid-query code.
    const Refusal refusals[] = {
        {L"SELECT * FROM UWF_Nothing", hr::kInvalidClass},
        {L"SELEC * FROM UWF_Filter", hr::kInvalidQuery},
        {L"SELECT * FROM UWF_Volume WHERE", hr::kInvalidQuery},
        {L"SELECT * FROM UWF_Volume WHERE CurrentSession = TRUE OR", hr::kInvalidQuery},
        {L"SELECT * FROM UWF_Volume WHERE DriveLetter = 'C:", hr::kInvalidQuery},
    };
    for (const Refusal& r : refusals) {
        CAPTURE(std::string(r.query, r.query + wcslen(r.query)));
        HRESULT status = S_OK;
        // Only status is checked; the returned list is thrown away.
        wmi.Query(r.query, status);
        CHECK(status == r.status);
    }
    // CreateInstanceEnum lists what SELECT * lists.
    ComRef<IEnumWbemClassObject> objects;
    BSTR name = SysAllocString(L"UWF_Volume");
    CHECK(wmi.Services()->CreateInstanceEnum(name, 0, nullptr, objects.Receive()) == S_OK);
    SysFreeString(name);
    REQUIRE(objects);
    // Next is called in batches of 8 until it stops returning S_OK. Each returned object is
    // released at once, since only the count matters.
    std::size_t listed = 0;
    ULONG returned = 0;
    IWbemClassObject* batch[8] = {};
    HRESULT next = S_OK;
    do {
        next = objects->Next(WBEM_INFINITE, 8, batch, &returned);
        for (ULONG i = 0; i < returned; ++i)
            batch[i]->Release();
        listed += returned;
    } while (next == S_OK);
    // WBEM_S_FALSE marks the end of the enumeration. By then every instance, both sessions of each
    // volume, has been counted.
    CHECK(next == WBEM_S_FALSE);
    CHECK(listed == 2 * volumes);
    // After Reset, the enumerator must give at least one object again from the start.
    CHECK(objects->Reset() == S_OK);
    CHECK(objects->Next(WBEM_INFINITE, 1, batch, &returned) == S_OK);
    // Only batch[0] was filled by the one-object Next.
    batch[0]->Release();
}

TEST_CASE("GetObject gives a class by its name and an instance by its path")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // The next-session C: instance. Both its full path and its relative path are tried below.
    const ComRef<IWbemClassObject> volume = wmi.Volume(L"C:", false);
    const std::wstring path = Text(volume.Get(), L"__PATH");
    const std::wstring relative = Text(volume.Get(), L"__RELPATH");
    // __PATH is __RELPATH with the server and namespace in front, so the relative path must be a
    // proper suffix of the full one.
    CHECK(path.size() > relative.size());
    CHECK(path.compare(path.size() - relative.size(), relative.size(), relative) == 0);
    CHECK(Text(volume.Get(), L"__CLASS") == L"UWF_Volume");
    // Either path must give back an instance of the same volume: the same VolumeName, with
    // CurrentSession false.
    for (const std::wstring& name : {path, relative}) {
        ComRef<IWbemClassObject> found;
        BSTR text = SysAllocString(name.c_str());
        CHECK(wmi.Services()->GetObject(text, 0, nullptr, found.Receive(), nullptr) == S_OK);
        SysFreeString(text);
        REQUIRE(found);
        CHECK(Number(found.Get(), L"__GENUS") == WBEM_GENUS_INSTANCE);
        CHECK_FALSE(Flag(found.Get(), L"CurrentSession"));
        CHECK(Text(found.Get(), L"VolumeName") == Text(volume.Get(), L"VolumeName"));
    }
    struct Case {
        const wchar_t* path;
        HRESULT status;
        LONG genus;
    };
    // A bare class name, in any case, gives the class, and a key path gives an instance. Full
    // paths may name any server and use either kind of slash. A complete volume key that matches
    // no volume gives not-found, a volume path with keys missing gives the invalid-path code, and
    // an unknown class gives not-found.
    const Case cases[] = {
        {L"UWF_Volume", S_OK, WBEM_GENUS_CLASS},
        {L"uwf_filter", S_OK, WBEM_GENUS_CLASS},
        {L"UWF_Filter.Id=\"UWF_Filter\"", S_OK, WBEM_GENUS_INSTANCE},
        {L"UWF_OverlayConfig.CurrentSession=TRUE", S_OK, WBEM_GENUS_INSTANCE},
        // A full path of another server name, and one with a dotted name.
        {L"\\\\.\\root\\StandardCimv2\\embedded:UWF_Filter.Id=\"UWF_Filter\"", S_OK, WBEM_GENUS_INSTANCE},
        {L"\\\\kx.example\\ROOT\\StandardCimv2\\embedded:UWF_Overlay.Id=\"UWF_Overlay\"", S_OK, WBEM_GENUS_INSTANCE},
        {L"//kx.example/root/StandardCimv2/embedded:UWF_Volume", S_OK, WBEM_GENUS_CLASS},
        {L"UWF_Volume.CurrentSession=FALSE,DriveLetter=\"Q:\",VolumeName=\"\\\\\\\\?\\\\Volume{0}\\\\\"", hr::kNotFound,
         0},
        {L"UWF_Volume.CurrentSession=FALSE", hr::kInvalidObjectPath, 0},
        {L"UWF_Nothing", hr::kNotFound, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.path, c.path + wcslen(c.path)));
        ComRef<IWbemClassObject> found;
        BSTR text = SysAllocString(c.path);
        CHECK(wmi.Services()->GetObject(text, 0, nullptr, found.Receive(), nullptr) == c.status);
        SysFreeString(text);
        // When GetObject fails, it must leave the out pointer null.
        if (c.status == S_OK) {
            REQUIRE(found);
            CHECK(Number(found.Get(), L"__GENUS") == c.genus);
        } else {
            CHECK_FALSE(found);
        }
    }
}

TEST_CASE("method signatures name their parameters, read by enumeration")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    struct Case {
        const wchar_t* className;
        const wchar_t* method;
        std::vector<std::wstring> in;
        std::vector<std::wstring> out;
    };
    // In- and out-parameters are compared in enumeration order, with system properties excluded. A
    // method without inputs has no in-signature object at all, and every out-signature holds at
    // least ReturnValue.
    const Case cases[] = {
        {L"UWF_Filter", L"Enable", {}, {L"ReturnValue"}},
        {L"UWF_Volume", L"AddExclusion", {L"FileName"}, {L"ReturnValue"}},
        {L"UWF_Volume", L"CommitFile", {L"FileName"}, {L"ReturnValue"}},
        {L"UWF_Volume", L"FindExclusion", {L"FileName"}, {L"ReturnValue", L"bFound"}},
        {L"UWF_Volume", L"GetExclusions", {}, {L"ReturnValue", L"ExcludedFiles"}},
        {L"UWF_Volume", L"SetBindByDriveLetter", {L"bBindByDriveLetter"}, {L"ReturnValue"}},
        {L"UWF_Overlay", L"GetOverlayFiles", {L"Volume"}, {L"ReturnValue", L"OverlayFiles"}},
        {L"UWF_Overlay", L"SetWarningThreshold", {L"size"}, {L"ReturnValue"}},
        {L"UWF_OverlayConfig", L"SetMaximumSize", {L"size"}, {L"ReturnValue"}},
        {L"UWF_OverlayConfig", L"SetType", {L"type"}, {L"ReturnValue"}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.method, c.method + wcslen(c.method)));
        ComRef<IWbemClassObject> classObject;
        BSTR name = SysAllocString(c.className);
        REQUIRE(wmi.Services()->GetObject(name, 0, nullptr, classObject.Receive(), nullptr) == S_OK);
        SysFreeString(name);
        ComRef<IWbemClassObject> in;
        ComRef<IWbemClassObject> out;
        REQUIRE(classObject->GetMethod(c.method, 0, in.Receive(), out.Receive()) == S_OK);
        CHECK(static_cast<bool>(in) == !c.in.empty());
        if (in)
            CHECK(PropertyNames(in.Get(), WBEM_FLAG_NONSYSTEM_ONLY) == c.in);
        REQUIRE(out);
        CHECK(PropertyNames(out.Get(), WBEM_FLAG_NONSYSTEM_ONLY) == c.out);
    }
    // Methods belong to classes, not to their instances.
    ComRef<IWbemClassObject> in;
    // GetMethod on an instance fails, even for Protect, which its class has.
    CHECK(FAILED(wmi.Volume(L"C:", false)->GetMethod(L"Protect", 0, in.Receive(), nullptr)));
    ComRef<IWbemClassObject> filterClass;
    BSTR name = SysAllocString(L"UWF_Filter");
    REQUIRE(wmi.Services()->GetObject(name, 0, nullptr, filterClass.Receive(), nullptr) == S_OK);
    SysFreeString(name);
    // An unknown method on the class gives the not-found code.
    CHECK(filterClass->GetMethod(L"Nothing", 0, in.Receive(), nullptr) == hr::kNotFound);
}
