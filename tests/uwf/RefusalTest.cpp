// What the filter refuses, as Microsoft documents it, and what WMI refuses
// before a method runs. A refused call leaves the machine as it was.
#include <functional>

#include "UwfTesting.h"

using namespace uwftest;

namespace {

using Setup = std::function<void(const FreshMachine&)>;
using Call = std::function<Outcome(const FreshMachine&)>;

// Builds a call of a UWF_Volume method on the next-session C: instance, with one FileName
// argument. The lambda keeps copies of the method pointer and of fileName, so the case can run
// after the caller's strings are gone.
Call OnVolume(const wchar_t* method, const std::wstring& fileName)
{
    return [=](const FreshMachine& m) {
        return m.Client().CallOnVolume(L"C:", false, method, {{L"FileName", Text(fileName.c_str())}});
    };
}

// Builds a class-level call. With no parameter name the method gets no arguments; otherwise it
// gets one integer argument under that name.
Call On(const wchar_t* className, const wchar_t* method, const wchar_t* parameter = nullptr, std::int32_t value = 0)
{
    return [=](const FreshMachine& m) {
        Arguments arguments;
        if (parameter)
            arguments.push_back({parameter, Variant::Int(value)});
        return m.Client().CallOn(className, method, arguments);
    };
}

// Setup for cases that start from the fresh machine as it is.
void Nothing(const FreshMachine&) {}

// Enables the filter, then restarts, so UWF is on in the current session.
void UwfOnNow(const FreshMachine& m)
{
    REQUIRE(m.Client().CallOn(L"UWF_Filter", L"Enable").returnValue == kDone);
    REQUIRE(UwfSim_Restart() == 0);
}

void ProtectedNow(const FreshMachine& m)
{
    m.ProtectC();
}

// Sets the next session's overlay type to 1 before the call.
void DiskOverlay(const FreshMachine& m)
{
    REQUIRE(m.Client().CallOn(L"UWF_OverlayConfig", L"SetType", {{L"type", Variant::Int(1)}}).returnValue == kDone);
}

// ExecMethod as a client that gets something wrong calls it.
Outcome Raw(const FreshMachine& m, const wchar_t* path, const wchar_t* method, IWbemClassObject* in)
{
    Outcome outcome;
    BSTR objectPath = SysAllocString(path);
    BSTR methodName = SysAllocString(method);
    // Only status and out are filled in. The cases that use Raw expect a failing status, so their
    // returnValue is never checked.
    outcome.status =
        m.Client().Services()->ExecMethod(objectPath, methodName, 0, nullptr, in, outcome.out.Receive(), nullptr);
    SysFreeString(objectPath);
    SysFreeString(methodName);
    return outcome;
}

std::wstring VolumePath(const FreshMachine& m)
{
    // __PATH of the next-session C: instance, a valid instance path for Raw.
    return Text(m.Client().Volume(L"C:", false).Get(), L"__PATH");
}

// An in-parameters instance of a method with nothing put in it.
ComRef<IWbemClassObject> EmptyArguments(const FreshMachine& m, const wchar_t* className, const wchar_t* method)
{
    ComRef<IWbemClassObject> classObject;
    BSTR name = SysAllocString(className);
    REQUIRE(m.Client().Services()->GetObject(name, 0, nullptr, classObject.Receive(), nullptr) == S_OK);
    SysFreeString(name);
    ComRef<IWbemClassObject> signature;
    REQUIRE(classObject->GetMethod(method, 0, signature.Receive(), nullptr) == S_OK);
    ComRef<IWbemClassObject> in;
    // Spawning from the in-signature gives an in-parameters object with every parameter unset.
    REQUIRE(signature->SpawnInstance(0, in.Receive()) == S_OK);
    return in;
}

// One refusal: setup runs on a fresh machine, then call runs. status is always compared, and
// returnValue only when status succeeds.
struct Case {
    const char* name;
    Setup setup;
    Call call;
    HRESULT status;
    std::uint32_t returnValue;
};

} // namespace

TEST_CASE("documented refusals: each answers its code and changes nothing")
{
    // The cases cover exclusion paths (the root, system folders in any case or with a trailing
    // backslash, the paging file, a missing leading backslash, a drive letter), threshold and size
    // limits, commits, methods not served over WMI, and WMI errors raised before any method runs.
    // With the default thresholds 512 and 1024, a warning of 1024 or a critical of 512 makes the
    // two equal and is refused. A size of -1 is 4294967295 as a uint32.
    const Case cases[] = {
        // Exclusions
        {"exclusion of the volume's root", Nothing, OnVolume(L"AddExclusion", L"\\"), S_OK, kInvalidParameter},
        {"exclusion of System32", Nothing, OnVolume(L"AddExclusion", L"\\Windows\\System32"), S_OK, kInvalidParameter},
        {"exclusion of \\windows\\", Nothing, OnVolume(L"AddExclusion", L"\\windows\\"), S_OK, kInvalidParameter},
        {"exclusion of the drivers folder", Nothing, OnVolume(L"AddExclusion", L"\\WINDOWS\\system32\\Drivers"), S_OK,
         kInvalidParameter},
        {"exclusion of the paging file", Nothing, OnVolume(L"AddExclusion", L"\\pagefile.sys"), S_OK,
         kInvalidParameter},
        {"exclusion without its backslash", Nothing, OnVolume(L"AddExclusion", L"Data"), S_OK, kInvalidParameter},
        {"exclusion with its drive", Nothing, OnVolume(L"AddExclusion", L"C:\\Data"), S_OK, kInvalidParameter},
        {"exclusion in a folder that does not exist", Nothing,
         OnVolume(L"AddExclusion", L"\\kx-no-such-folder\\settings.ini"), S_OK, kNotFound},
        {"removal of an exclusion never added", Nothing, OnVolume(L"RemoveExclusion", L"\\kx-never-added"), S_OK,
         kNotFound},
        // Overlay
        {"warning threshold at the critical one", Nothing, On(L"UWF_Overlay", L"SetWarningThreshold", L"size", 1024),
         S_OK, kInvalidParameter},
        {"critical threshold at the warning one", Nothing, On(L"UWF_Overlay", L"SetCriticalThreshold", L"size", 512),
         S_OK, kInvalidParameter},
        {"maximum size while UWF is on", UwfOnNow, On(L"UWF_OverlayConfig", L"SetMaximumSize", L"size", 2048), S_OK,
         kInvalidOperation},
        {"overlay type while UWF is on", UwfOnNow, On(L"UWF_OverlayConfig", L"SetType", L"type", 1), S_OK,
         kInvalidOperation},
        {"an overlay type that is none", Nothing, On(L"UWF_OverlayConfig", L"SetType", L"type", 2), S_OK,
         kInvalidParameter},
        {"a disk overlay under 1024 MB", DiskOverlay, On(L"UWF_OverlayConfig", L"SetMaximumSize", L"size", 1023), S_OK,
         kInvalidParameter},
        {"an overlay of 0 MB", Nothing, On(L"UWF_OverlayConfig", L"SetMaximumSize", L"size", 0), S_OK,
         kInvalidParameter},
        {"an overlay larger than MaximumSize holds", Nothing, On(L"UWF_OverlayConfig", L"SetMaximumSize", L"size", -1),
         S_OK, kInvalidParameter},
        // Commits
        {"commit on a volume not protected now", Nothing, OnVolume(L"CommitFile", L"\\kx-file.txt"), S_OK,
         kInvalidOperation},
        {"commit of a file that is nowhere", ProtectedNow, OnVolume(L"CommitFile", L"\\kx-no-such-file.txt"), S_OK,
         kNotFound},
        {"commit of a deletion of a file that is nowhere", ProtectedNow,
         OnVolume(L"CommitFileDeletion", L"\\kx-no-such-file.txt"), S_OK, kNotFound},
        // Not over WMI
        {"RestartSystem", Nothing, On(L"UWF_Filter", L"RestartSystem"), S_OK, kNotSupported},
        {"ShutdownSystem", Nothing, On(L"UWF_Filter", L"ShutdownSystem"), S_OK, kNotSupported},
        {"ResetSettings", Nothing, On(L"UWF_Filter", L"ResetSettings"), S_OK, kNotSupported},
        // WMI's own refusals
        {"a method the class lacks", Nothing,
         [](const FreshMachine& m) { return Raw(m, VolumePath(m).c_str(), L"Format", nullptr); }, hr::kInvalidMethod,
         0},
        {"a class the namespace lacks", Nothing,
         [](const FreshMachine& m) { return Raw(m, L"UWF_Nothing.Id=\"x\"", L"Enable", nullptr); }, hr::kInvalidClass,
         0},
        {"a path that is none", Nothing,
         [](const FreshMachine& m) { return Raw(m, L"UWF_Volume.DriveLetter=\"C:", L"Protect", nullptr); },
         hr::kInvalidObjectPath, 0},
        {"a class's path for an instance's method", Nothing,
         [](const FreshMachine& m) { return Raw(m, L"UWF_Volume", L"Protect", nullptr); }, hr::kInvalidObjectPath, 0},
        {"a volume the computer lacks", Nothing,
         [](const FreshMachine& m) {
             // A full set of volume keys naming a volume that is not there gives the not-found
             // code.
             return Raw(m,
                        L"UWF_Volume.CurrentSession=FALSE,DriveLetter=\"Q:\",VolumeName=\"\\\\\\\\?\\\\Volume{0}\\\\\"",
                        L"Protect", nullptr);
         },
         hr::kNotFound, 0},
        {"no in-parameters", Nothing,
         [](const FreshMachine& m) { return Raw(m, VolumePath(m).c_str(), L"AddExclusion", nullptr); },
         hr::kInvalidMethodParameters, 0},
        {"an argument left out", Nothing,
         [](const FreshMachine& m) {
             // An arguments object with FileName never put is refused just like no object at all.
             const ComRef<IWbemClassObject> in = EmptyArguments(m, L"UWF_Volume", L"AddExclusion");
             return Raw(m, VolumePath(m).c_str(), L"AddExclusion", in.Get());
         },
         hr::kInvalidMethodParameters, 0},
    };
    // Each case gets its own FreshMachine, so no setup leaks into another case.
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        FreshMachine machine;
        c.setup(machine);
        // The state is taken after setup, so only the refused call itself must leave it unchanged.
        const std::string before = machine.StateBytes();
        const Outcome outcome = c.call(machine);
        CHECK(outcome.status == c.status);
        // When WMI fails the call, no out-parameters object may come back.
        if (SUCCEEDED(c.status))
            CHECK(outcome.returnValue == c.returnValue);
        else
            CHECK_FALSE(outcome.out);
        CHECK(machine.StateBytes() == before);
    }
}

TEST_CASE("arguments are put in the VARIANT type WMI documents for their CIM type")
{
    FreshMachine machine;
    const ComRef<IWbemClassObject> in = EmptyArguments(machine, L"UWF_OverlayConfig", L"SetMaximumSize");
    struct Case {
        VARTYPE vt;
        HRESULT put;
    };
    // uint32 travels as VT_I4; a string for it is refused, as WMI refuses it.
    const Case cases[] = {{VT_I4, S_OK}, {VT_UI4, hr::kTypeMismatch}, {VT_BSTR, hr::kTypeMismatch}, {VT_NULL, S_OK}};
    for (const Case& c : cases) {
        CAPTURE(c.vt);
        VARIANT value;
        VariantInit(&value);
        // Every case writes 2048, either in lVal or as a BSTR. VT_NULL is accepted even though
        // lVal holds a number, because the type marks the value null.
        value.vt = c.vt;
        if (c.vt == VT_BSTR)
            value.bstrVal = SysAllocString(L"2048");
        else
            value.lVal = 2048;
        CHECK(in->Put(L"size", 0, &value, 0) == c.put);
        // VariantClear frees the BSTR in that case.
        VariantClear(&value);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 1;
    // A name that is no parameter gives not-found, and a system property such as __CLASS gives
    // read-only.
    CHECK(in->Put(L"nothing", 0, &value, 0) == hr::kNotFound);
    CHECK(in->Put(L"__CLASS", 0, &value, 0) == hr::kReadOnly);
}
