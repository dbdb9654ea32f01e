// Sessions: a change shows on the next session's instances at once and on
// the current ones after a restart; one machine for every process; the
// caller's rights; failures planned for the next calls of a method.
#include "UwfTesting.h"

#include "support/ChildCase.h"
#include "support/Process.h"

using namespace uwftest;

namespace {

// One session's view of everything a session-bound change touches: the filter's state, C:'s
// protection and drive-letter binding, the overlay type and size, and whether the test folder is
// excluded.
struct Settings {
    bool filter;
    bool protectedC;
    bool bindByDriveLetter;
    std::int32_t overlayType;
    std::int32_t maximumSize;
    bool excluded;
};

// Reads the current session's values when current is true, else the next session's. It takes the
// filter's CurrentEnabled or NextEnabled, the matching C: volume and overlay-config instances, and
// the result of FindExclusion for machine.Relative() on that session's volume.
Settings SessionSettings(const FreshMachine& machine, bool current)
{
    const Wmi& wmi = machine.Client();
    // The leading space lets the clause be appended straight after the SELECT.
    const wchar_t* where = current ? L" WHERE CurrentSession = TRUE" : L" WHERE CurrentSession = FALSE";
    const ComRef<IWbemClassObject> filter = wmi.One(L"SELECT * FROM UWF_Filter");
    const ComRef<IWbemClassObject> volume = wmi.Volume(L"C:", current);
    const ComRef<IWbemClassObject> config = wmi.One(std::wstring(L"SELECT * FROM UWF_OverlayConfig") + where);
    const Outcome find =
        wmi.CallOnVolume(L"C:", current, L"FindExclusion", {{L"FileName", Text(machine.Relative().c_str())}});
    REQUIRE(find.status == S_OK);
    REQUIRE(find.returnValue == kDone);
    return {Flag(filter.Get(), current ? L"CurrentEnabled" : L"NextEnabled"),
            Flag(volume.Get(), L"Protected"),
            Flag(volume.Get(), L"BindByDriveLetter"),
            Number(config.Get(), L"Type"),
            Number(config.Get(), L"MaximumSize"),
            Flag(find.out.Get(), L"bFound")};
}

void CheckSettings(const Settings& actual, const Settings& expected)
{
    CHECK(actual.filter == expected.filter);
    CHECK(actual.protectedC == expected.protectedC);
    CHECK(actual.bindByDriveLetter == expected.bindByDriveLetter);
    CHECK(actual.overlayType == expected.overlayType);
    CHECK(actual.maximumSize == expected.maximumSize);
    CHECK(actual.excluded == expected.excluded);
}

// Defaults: filter off, C: unprotected but bound by drive letter, overlay type 0 of 1024 MB,
// nothing excluded. kChanged holds what the change test sets each of them to.
const Settings kFresh{false, false, true, 0, 1024, false};
const Settings kChanged{true, true, false, 1, 2048, true};

} // namespace

TEST_CASE("a fresh machine answers Microsoft's defaults")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    CheckSettings(SessionSettings(machine, true), kFresh);
    CheckSettings(SessionSettings(machine, false), kFresh);
    const ComRef<IWbemClassObject> filter = wmi.One(L"SELECT * FROM UWF_Filter");
    CHECK(Text(filter.Get(), L"Id") == L"UWF_Filter");
    CHECK(Text(filter.Get(), L"__RELPATH") == L"UWF_Filter.Id=\"UWF_Filter\"");
    const ComRef<IWbemClassObject> overlay = wmi.One(L"SELECT * FROM UWF_Overlay");
    CHECK(Number(overlay.Get(), L"OverlayConsumption") == 0);
    CHECK(Number(overlay.Get(), L"AvailableSpace") == 1024);
    CHECK(Number(overlay.Get(), L"WarningOverlayThreshold") == 512);
    CHECK(Number(overlay.Get(), L"CriticalOverlayThreshold") == 1024);
    const ComRef<IWbemClassObject> volume = wmi.Volume(L"c:", true);
    CHECK(Text(volume.Get(), L"DriveLetter") == L"C:");
    // VolumeName must begin with the 11-character prefix \\?\Volume{.
    CHECK(Text(volume.Get(), L"VolumeName").compare(0, 11, L"\\\\?\\Volume{") == 0);
    CHECK_FALSE(Flag(volume.Get(), L"CommitPending"));
}

TEST_CASE("a change shows in the next session at once and in the current one after a restart")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // The overlay's settings change only while UWF is off in the current session.
    CHECK(wmi.CallOn(L"UWF_OverlayConfig", L"SetMaximumSize", {{L"size", Variant::Int(2048)}}).returnValue == kDone);
    CHECK(wmi.CallOn(L"UWF_OverlayConfig", L"SetType", {{L"type", Variant::Int(1)}}).returnValue == kDone);
    // These changes and the ones after them go to the next session. The current session keeps the
    // fresh values until a restart.
    CHECK(wmi.CallOn(L"UWF_Filter", L"Enable").returnValue == kDone);
    CHECK(wmi.CallOnVolume(L"C:", false, L"Protect").returnValue == kDone);
    CHECK(wmi.CallOnVolume(L"C:", false, L"SetBindByDriveLetter", {{L"bBindByDriveLetter", Variant::Bool(false)}})
              .returnValue == kDone);
    CHECK(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(machine.Relative().c_str())}})
              .returnValue == kDone);
    // The thresholds have no session: they apply at once.
    CHECK(wmi.CallOn(L"UWF_Overlay", L"SetWarningThreshold", {{L"size", Variant::Int(100)}}).returnValue == kDone);
    CHECK(wmi.CallOn(L"UWF_Overlay", L"SetCriticalThreshold", {{L"size", Variant::Int(200)}}).returnValue == kDone);

    CheckSettings(SessionSettings(machine, true), kFresh);
    CheckSettings(SessionSettings(machine, false), kChanged);
    const ComRef<IWbemClassObject> overlay = wmi.One(L"SELECT * FROM UWF_Overlay");
    CHECK(Number(overlay.Get(), L"WarningOverlayThreshold") == 100);
    CHECK(Number(overlay.Get(), L"CriticalOverlayThreshold") == 200);

    // After the restart the next session's values become current, so both sessions read kChanged,
    // and AvailableSpace follows the new 2048 MB maximum.
    REQUIRE(UwfSim_Restart() == 0);
    CheckSettings(SessionSettings(machine, true), kChanged);
    CheckSettings(SessionSettings(machine, false), kChanged);
    CHECK(Number(wmi.One(L"SELECT * FROM UWF_Overlay").Get(), L"AvailableSpace") == 2048);

    // A change made on the current session's instance goes to the next session too.
    CHECK(wmi.CallOnVolume(L"C:", true, L"Unprotect").returnValue == kDone);
    CHECK(wmi.CallOn(L"UWF_Filter", L"Disable").returnValue == kDone);
    // Unprotect on the current instance changes only the next session, so C: stays protected until
    // the restart.
    CHECK(Flag(wmi.Volume(L"C:", true).Get(), L"Protected"));
    CHECK_FALSE(Flag(wmi.Volume(L"C:", false).Get(), L"Protected"));
    REQUIRE(UwfSim_Restart() == 0);
    CHECK_FALSE(Flag(wmi.Volume(L"C:", true).Get(), L"Protected"));
    // Disable likewise waits for the restart before CurrentEnabled turns false.
    CHECK_FALSE(Flag(wmi.One(L"SELECT * FROM UWF_Filter").Get(), L"CurrentEnabled"));
}

TEST_CASE("exclusions are listed as they were added, not what lies below them")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    REQUIRE(CreateDirectoryW(machine.Full(L"logs").c_str(), nullptr));
    const std::wstring folder = machine.Relative(L"logs");
    const std::wstring file = machine.Relative(L"state.ini"); // need not exist yet
    const std::wstring below = machine.Relative(L"logs\\today.log");
    // The folder, a file, and the folder again with a trailing backslash, which counts as the same
    // exclusion.
    for (const std::wstring& path : {folder, file, folder + L"\\"})
        CHECK(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(path.c_str())}}).returnValue ==
              kDone);
    // Helper that runs FindExclusion on the chosen session's C: and returns bFound. A name below
    // an excluded folder is not found itself.
    const auto find = [&](const std::wstring& path, bool current) {
        const Outcome found = wmi.CallOnVolume(L"C:", current, L"FindExclusion", {{L"FileName", Text(path.c_str())}});
        REQUIRE(found.returnValue == kDone);
        return Flag(found.out.Get(), L"bFound");
    };
    const auto list = [&](bool current) {
        const Outcome listed = wmi.CallOnVolume(L"C:", current, L"GetExclusions");
        REQUIRE(listed.returnValue == kDone);
        return EmbeddedFileNames(listed.out.Get(), L"ExcludedFiles");
    };
    CHECK(find(folder, false));
    CHECK(find(file, false));
    CHECK_FALSE(find(below, false));
    // Exclusions added now exist only in the next session.
    CHECK_FALSE(find(folder, true));
    // Added twice (once with a trailing backslash): listed once.
    CHECK(list(false) == std::vector<std::wstring>{folder, file});
    // None in the current session: a null array.
    CHECK(Property(wmi.CallOnVolume(L"C:", true, L"GetExclusions").out.Get(), L"ExcludedFiles").Get().vt == VT_NULL);

    CHECK(wmi.CallOnVolume(L"C:", false, L"RemoveExclusion", {{L"FileName", Text(folder.c_str())}}).returnValue ==
          kDone);
    CHECK(list(false) == std::vector<std::wstring>{file});
    // The restart copies the next session's exclusions into the current one. RemoveAllExclusions
    // then empties only the next session's list.
    REQUIRE(UwfSim_Restart() == 0);
    CHECK(list(true) == std::vector<std::wstring>{file});
    CHECK(wmi.CallOnVolume(L"C:", false, L"RemoveAllExclusions").returnValue == kDone);
    CHECK(list(false).empty());
    CHECK(list(true) == std::vector<std::wstring>{file});
}

TEST_CASE("exclusions are told apart as NTFS tells names apart: by case alone they are one, else two")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    const auto add = [&](const wchar_t* name) {
        const std::wstring path = machine.Relative(name);
        REQUIRE(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(path.c_str())}}).returnValue ==
                kDone);
    };
    // NTFS upper-cases one unit at a time: ß has no single-unit upper case,
    // so straße and strasse are two names; Ä and ä are one.
    add(L"stra\u00DFe");
    add(L"strasse");
    add(L"\u00E4rger");
    add(L"\u00C4RGER");
    const Outcome listed = wmi.CallOnVolume(L"C:", false, L"GetExclusions");
    REQUIRE(listed.returnValue == kDone);
    // The list keeps the order of adding. ÄRGER is dropped as the same name as ärger.
    CHECK(EmbeddedFileNames(listed.out.Get(), L"ExcludedFiles") ==
          std::vector<std::wstring>{machine.Relative(L"stra\u00DFe"), machine.Relative(L"strasse"),
                                    machine.Relative(L"\u00E4rger")});
}

TEST_CASE("a caller who is not an administrator reads, but changes nothing")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // The caller is no administrator from here on. The state is taken after the switch, so any
    // change made by the refused calls would show.
    REQUIRE(UwfSim_SetAdministrator(0) == 0);
    const std::string before = machine.StateBytes();
    struct Case {
        const wchar_t* className;
        const wchar_t* method;
        Arguments arguments;
    };
    const std::wstring folder = machine.Relative();
    // Every one of these is refused with access denied, GetOverlayFiles included, while
    // FindExclusion, GetExclusions and queries still work.
    const Case changes[] = {
        {L"UWF_Filter", L"Enable", {}},
        {L"UWF_Volume", L"Protect", {}},
        {L"UWF_Volume", L"AddExclusion", {{L"FileName", Text(folder.c_str())}}},
        {L"UWF_Volume", L"CommitFile", {{L"FileName", Text(L"\\x.txt")}}},
        {L"UWF_Overlay", L"SetWarningThreshold", {{L"size", Variant::Int(100)}}},
        {L"UWF_Overlay", L"GetOverlayFiles", {{L"Volume", Text(L"C:")}}},
        {L"UWF_OverlayConfig", L"SetMaximumSize", {{L"size", Variant::Int(2048)}}},
    };
    for (const Case& c : changes) {
        CAPTURE(std::string(c.method, c.method + wcslen(c.method)));
        // UWF_Volume methods run on the next-session C: instance; the others run on their class.
        const Outcome outcome = std::wstring(c.className) == L"UWF_Volume"
                                    ? wmi.CallOnVolume(L"C:", false, c.method, c.arguments)
                                    : wmi.CallOn(c.className, c.method, c.arguments);
        CHECK(outcome.status == hr::kAccessDenied);
        CHECK_FALSE(outcome.out);
    }
    CHECK(machine.StateBytes() == before);
    const Outcome found = wmi.CallOnVolume(L"C:", false, L"FindExclusion", {{L"FileName", Text(folder.c_str())}});
    CHECK(found.status == S_OK);
    CHECK(found.returnValue == kDone);
    CHECK(wmi.CallOnVolume(L"C:", true, L"GetExclusions").status == S_OK);
    CHECK(wmi.Query(L"SELECT * FROM UWF_Volume").size() >= 2);

    // Administrator again, so Enable goes through once more.
    REQUIRE(UwfSim_SetAdministrator(1) == 0);
    CHECK(wmi.CallOn(L"UWF_Filter", L"Enable").status == S_OK);
}

// Skipped in a normal run; the parent test starts it by name in a separate process, after planning
// the failure.
TEST_CASE("child: Enable meets the failure another process planned" * doctest::skip())
{
    ComApartment com;
    Wmi wmi;
    // The first of the two planned failures falls in this process.
    CHECK(wmi.CallOn(L"UWF_Filter", L"Enable").status == hr::kFailed);
    testsupport::MarkChildCaseDone();
}

TEST_CASE("child: sees UWF enabled for the next session" * doctest::skip())
{
    ComApartment com;
    Wmi wmi;
    CHECK(Flag(wmi.One(L"SELECT * FROM UWF_Filter").Get(), L"NextEnabled"));
    testsupport::MarkChildCaseDone();
}

TEST_CASE("failures planned for a method meet its next calls, in whichever process makes them")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // Two failing calls are planned for Enable. The child meets the first, this process meets the
    // second, and the third succeeds.
    REQUIRE(UwfSim_FailCalls("UWF_Filter.Enable", UWFSIM_FAIL_HRESULT, static_cast<uint32_t>(hr::kFailed), 2) == 0);
    CHECK(testsupport::RunChildCase(testsupport::ProgramDirectory(),
                                    "child: Enable meets the failure another process planned"));
    const Outcome second = wmi.CallOn(L"UWF_Filter", L"Enable");
    CHECK(second.status == hr::kFailed);
    CHECK_FALSE(second.out);
    // The failed call changed nothing, so NextEnabled stays false.
    CHECK_FALSE(Flag(wmi.One(L"SELECT * FROM UWF_Filter").Get(), L"NextEnabled"));
    CHECK(wmi.CallOn(L"UWF_Filter", L"Enable").returnValue == kDone);
    // A second child process must see the Enable that succeeded here.
    CHECK(testsupport::RunChildCase(testsupport::ProgramDirectory(), "child: sees UWF enabled for the next session"));

    // As the ReturnValue, named in any case; the call changes nothing.
    REQUIRE(UwfSim_FailCalls("uwf_volume.PROTECT", UWFSIM_FAIL_RETURN_VALUE, 0x80070005u, 1) == 0);
    const Outcome refused = wmi.CallOnVolume(L"C:", false, L"Protect");
    CHECK(refused.status == S_OK);
    // The planned code comes back as ReturnValue, with a successful WMI status.
    CHECK(refused.returnValue == 0x80070005u);
    CHECK_FALSE(Flag(wmi.Volume(L"C:", false).Get(), L"Protected"));
    CHECK(wmi.CallOnVolume(L"C:", false, L"Protect").returnValue == kDone);

    // A plan of 0 calls drops the method's plan.
    REQUIRE(UwfSim_FailCalls("UWF_Filter.Disable", UWFSIM_FAIL_HRESULT, static_cast<uint32_t>(hr::kFailed), 3) == 0);
    REQUIRE(UwfSim_FailCalls("UWF_Filter.Disable", UWFSIM_FAIL_HRESULT, static_cast<uint32_t>(hr::kFailed), 0) == 0);
    CHECK(wmi.CallOn(L"UWF_Filter", L"Disable").status == S_OK);

    struct Refusal {
        const char* method;
        uint32_t kind;
        uint32_t code;
    };
    // Refused plans: a method the class lacks, a name without a class, an unknown class, kind 2, a
    // code of 0, and a null name.
    const Refusal refusals[] = {
        {"UWF_Volume.Nothing", UWFSIM_FAIL_HRESULT, 1},  {"Protect", UWFSIM_FAIL_HRESULT, 1},
        {"UWF_Nothing.Protect", UWFSIM_FAIL_HRESULT, 1}, {"UWF_Volume.Protect", 2, 1},
        {"UWF_Volume.Protect", UWFSIM_FAIL_HRESULT, 0},  {nullptr, UWFSIM_FAIL_HRESULT, 1},
    };
    for (const Refusal& r : refusals) {
        const std::string method = r.method ? r.method : "(null)";
        CAPTURE(method);
        CHECK(UwfSim_FailCalls(r.method, r.kind, r.code, 1) == ERROR_INVALID_PARAMETER);
    }
}

namespace {

// Calls per process: two processes make 2 * 40 = 80 exclusions.
constexpr int kAddsEach = 40;

// Exclusions named by their writer, in the volume's root (which exists).
void AddExclusions(const Wmi& wmi, const wchar_t* writer)
{
    for (int i = 0; i < kAddsEach; ++i) {
        // Names such as \kx-parent-0 or \kx-child-39 never repeat across writers, so every add is
        // a new exclusion.
        const std::wstring path = std::wstring(L"\\kx-") + writer + L"-" + std::to_wstring(i);
        REQUIRE(wmi.CallOnVolume(L"C:", false, L"AddExclusion", {{L"FileName", Text(path.c_str())}}).returnValue ==
                kDone);
    }
}

} // namespace

// Skipped in a normal run; the parent test starts it with --no-skip.
TEST_CASE("child: adds exclusions" * doctest::skip())
{
    ComApartment com;
    Wmi wmi;
    AddExclusions(wmi, L"child");
}

TEST_CASE("two processes changing the machine at once lose no change of either")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // However their calls interleave, each read-modify-write of the state
    // happens whole: 80 exclusions, whatever the timing.
    testsupport::Process child(
        testsupport::CommandLine({testsupport::ProgramPath(), L"--no-skip", L"--test-case=child: adds exclusions"}));
    // The child is already running, so both processes add exclusions at the same time.
    AddExclusions(wmi, L"parent");
    // Waits up to 120000 ms for the child and requires its exit code to be 0.
    CHECK(child.Finish(120000) == 0);
    const Outcome listed = wmi.CallOnVolume(L"C:", false, L"GetExclusions");
    CHECK(EmbeddedFileNames(listed.out.Get(), L"ExcludedFiles").size() == 2 * kAddsEach);
}

TEST_CASE("a state file that is not one fails every call until the machine is reset")
{
    FreshMachine machine;
    const Wmi& wmi = machine.Client();
    // GetStatePath fills path with the state file's name; characters gives the buffer size in
    // characters.
    wchar_t path[MAX_PATH];
    uint32_t characters = MAX_PATH;
    REQUIRE(UwfSim_GetStatePath(path, &characters) == 0);
    // The state file is overwritten with bytes that are not a state.
    testsupport::WriteFileBytes(path, "not a state\n");
    const HRESULT corrupt = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    HRESULT status = S_OK;
    // Queries, method calls and Restart all report the file as corrupt. None of them rewrites it,
    // as reading it back shows.
    CHECK(wmi.Query(L"SELECT * FROM UWF_Filter", status).empty());
    CHECK(status == corrupt);
    CHECK(wmi.Call(L"UWF_Filter.Id=\"UWF_Filter\"", L"UWF_Filter", L"Enable").status == corrupt);
    CHECK(UwfSim_Restart() == ERROR_FILE_CORRUPT);
    CHECK(testsupport::ReadFileBytes(path) == "not a state\n");
    // ResetMachine replaces the bad file, and after that the filter instance is found again.
    REQUIRE(UwfSim_ResetMachine() == 0);
    CHECK(wmi.One(L"SELECT * FROM UWF_Filter"));
}
