// fbwfctl logsettings: the settings shown as the library acts on them, and
// changed so that the library's next report follows them; a change the
// system refuses says so, with the administrator's hint, and changes nothing.
#include <doctest/doctest.h>

#include <aclapi.h>

#include <cstring>
#include <optional>

#include "fbwfctl/InProcessRun.h"
#include "fbwfctl/ToolRunner.h"
#include "fbwfctl/commands/Dispatcher.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "support/TestSupport.h"

namespace {

using Result = fbwfctltest::InProcessRun;

// Runs the tool inside this test process and returns its exit code together with its standard
// output and error as wide strings.
Result Run(const std::vector<std::wstring>& words)
{
    return fbwfctltest::RunInProcess(words);
}

// Requires exit code 0 and parses standard output as JSON; when the run fails, INFO attaches the
// tool's standard error to the report.
JsonValue Shown(const std::vector<std::wstring>& words)
{
    const Result result = Run(words);
    INFO(fbwfctltest::Utf8(result.err));
    REQUIRE(result.exitCode == 0);
    return fbwfctltest::ParseJson(fbwfctltest::Utf8(result.out));
}

// Relative to testsupport::kSettingsKey: kShared is used with ScopedRegistryValue, and
// kSharedPath, the full path, is used to open the key under HKEY_LOCAL_MACHINE.
constexpr const wchar_t* kShared = L"Common\\ORKA Shared";
const std::wstring kSharedPath = std::wstring(testsupport::kSettingsKey) + L"\\" + kShared;

} // namespace

TEST_CASE("logsettings shows the settings as the library takes them")
{
    // Wiping first means that values left by an earlier test cannot change what the table expects.
    testsupport::WipeSettings();
    // shownMode and shownRows are what the tool reports, while modeStored says whether the raw
    // ShowReleaseAsserts value appears in the JSON instead of null.
    struct Case {
        const char* what;
        std::optional<DWORD> mode; // a REG_DWORD, when set
        std::optional<DWORD> rows; // likewise
        bool modeAsText;           // ShowReleaseAsserts as REG_SZ "2" instead
        const char* shownMode;
        long long shownRows;
        bool modeStored;
    };
    // The rows trace the library's reading: the raw 7 is stored but shown as "none", 200000 is
    // shown as 99999, and a REG_SZ "2" counts as unset, so both the raw value and modeStored stay
    // empty.
    const Case cases[] = {
        {"nothing set", {}, {}, false, "none", 1000, false},
        {"the log, its size", 2, 50, false, "log", 50, true},
        {"a box", 1, {}, false, "box", 1000, true},
        {"a mode the library does not know", 7, {}, false, "none", 1000, true},
        {"a size past the largest log", 2, 200000, false, "log", 99999, true},
        {"the mode as text, which the library does not read", {}, {}, true, "none", 1000, false},
    };
    for (const Case& c : cases) {
        INFO(c.what);
        // Both optionals are declared inside the loop, so any values set for one case are
        // destroyed at the end of that iteration before the next case runs.
        std::optional<testsupport::ScopedRegistryValue> mode, rows;
        if (c.mode)
            mode.emplace(kShared, L"ShowReleaseAsserts", *c.mode);
        // No case sets both mode and modeAsText, so this emplace never replaces the DWORD set just
        // above.
        if (c.modeAsText)
            mode.emplace(kShared, L"ShowReleaseAsserts", L"2");
        if (c.rows)
            rows.emplace(kShared, L"ReleaseAssertLogFileSize", *c.rows);
        const auto shown = Shown({L"logsettings", L"--json"});
        CHECK(shown["ok"] == true);
        CHECK(shown["mode"] == c.shownMode);
        CHECK(shown["rowCount"] == c.shownRows);
        // The raw value is null in the JSON exactly when nothing readable was stored.
        CHECK(shown["ShowReleaseAsserts"].is_null() == !c.modeStored);
        CHECK(shown["ReleaseAssertLogFileSize"].is_null() == !c.rows);
        // The plain-text form must agree with the JSON: it has a line with "mode" between two
        // spaces and the same mode name.
        const Result text = Run({L"logsettings"});
        CHECK(text.exitCode == 0);
        // The expected name is ASCII, so widening it char by char gives the wide text to search
        // for.
        CHECK(text.out.find(L"  mode  " + std::wstring(c.shownMode, c.shownMode + std::strlen(c.shownMode))) !=
              std::wstring::npos);
    }
    testsupport::WipeSettings();
}

TEST_CASE("logsettings changes what the library's next report does")
{
    FBWF_ONLY("the report comes from a failure planned for FbwfEnableFilter, a function of FBWF's stand-in");
    fbwfctltest::SimulatedMachine machine;
    testsupport::WipeSettings();
    const testsupport::ScratchDirectory scratch;
    // Pointing KXPUBAPPDATADIR at the scratch folder makes the library write its log at the path
    // built on the next line.
    const testsupport::ScopedRegistryValue appData(L"Common\\Installer", L"KXPUBAPPDATADIR", scratch.Path().c_str());
    const std::wstring log = scratch.Path() + L"\\ORKA\\Error Logs\\fbwfctl.html";

    // Mode "log" with three rows is stored as ShowReleaseAsserts 2 and ReleaseAssertLogFileSize 3,
    // matching the table case where a raw 2 shows as "log".
    const auto changed = Shown({L"logsettings", L"--mode", L"log", L"--rows", L"3", L"--json"});
    CHECK(changed["mode"] == "log");
    CHECK(changed["ShowReleaseAsserts"] == 2);
    CHECK(changed["ReleaseAssertLogFileSize"] == 3);
    // A failure that enable does not expect, in a fresh process of the tool,
    // lands in a log of three rows.
    const auto unexpectedFailure = [] {
        // RunFbwfctl starts a separate process, so the library reads the settings just changed;
        // with error 8 planned for FbwfEnableFilter, enable exits 1 and reports the failure.
        REQUIRE(fbwfctltest::RunFbwfctl({L"sim", L"fail", L"FbwfEnableFilter", L"8"}).exitCode == 0);
        REQUIRE(fbwfctltest::RunFbwfctl({L"enable"}).exitCode == 1);
    };
    unexpectedFailure();
    // The log file is sized for its row count from the start, so three rows give exactly
    // FileBytes(3) bytes, even though only one row is used.
    CHECK(testsupport::ReadFileBytes(log).size() == kx::orka::osdep::eventlog::FileBytes(3));
    CHECK(Shown({L"log", log, L"--json"})["rows"].size() == 1);

    // --mode alone keeps the size; none logs nothing more.
    CHECK(Shown({L"logsettings", L"--mode", L"none", L"--json"})["rowCount"] == 3);
    unexpectedFailure();
    // Still one row: with the mode set to none, the second failure added nothing to the log.
    CHECK(Shown({L"log", log, L"--json"})["rows"].size() == 1);

    for (const std::vector<std::wstring>& wrong :
         std::vector<std::vector<std::wstring>>{{L"logsettings", L"--mode", L"always"},
                                                {L"logsettings", L"--rows", L"0"},
                                                {L"logsettings", L"--rows", L"100000"},
                                                {L"logsettings", L"extra"}}) {
        // Each of these is a usage error with exit code 2: an unknown mode, row counts of 0 and
        // 100000 that the command refuses, and a stray word.
        CHECK(Run(wrong).exitCode == 2);
    }
    // The mode "none" was stored as 0, and none of the refused commands after it changed that.
    CHECK(Shown({L"logsettings", L"--json"})["ShowReleaseAsserts"] == 0);
    testsupport::WipeSettings();
}

TEST_CASE("logsettings refused by the system changes nothing and asks for an administrator")
{
    testsupport::WipeSettings();
    // Box mode (1) is stored first, so the end of the test can show that the refused changes left
    // it as it was.
    const testsupport::ScopedRegistryValue mode(kShared, L"ShowReleaseAsserts", 1);
    // Everyone may read the key, and nobody may set its values.
    HKEY key = nullptr;
    // WRITE_DAC is needed to replace the key's DACL; the same handle later restores it.
    REQUIRE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedPath.c_str(), 0, WRITE_DAC | READ_CONTROL, &key) == ERROR_SUCCESS);
    EXPLICIT_ACCESSW rules[2] = {};
    // For the same trustee the deny rule overrides this grant, so values can be read but not set,
    // while WRITE_DAC stays granted.
    BuildExplicitAccessWithNameW(&rules[0], const_cast<wchar_t*>(L"EVERYONE"), KEY_READ | WRITE_DAC, GRANT_ACCESS,
                                 NO_INHERITANCE);
    BuildExplicitAccessWithNameW(&rules[1], const_cast<wchar_t*>(L"EVERYONE"), KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                                 DENY_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    // With no old ACL, the new ACL holds only these two rules; it is allocated for the caller and
    // freed below once applied.
    REQUIRE(SetEntriesInAclW(2, rules, nullptr, &acl) == ERROR_SUCCESS);
    // PROTECTED_DACL_SECURITY_INFORMATION stops inheritance from the parent key, so only the two
    // rules above apply.
    REQUIRE(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS);
    LocalFree(acl);

    // Both refused runs happen while the restrictive DACL is in place, before it is lifted.
    const Result refused = Run({L"logsettings", L"--mode", L"log"});
    const Result refusedJson = Run({L"logsettings", L"--rows", L"5", L"--json"});

    // Open to everyone again, so that the wipe can remove it.
    REQUIRE(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS);
    // The key is closed only after the null DACL just set, which grants everyone access, so the
    // final wipe can delete the key.
    RegCloseKey(key);

    // A refusal exits 1, not 2, and its error text carries the administrator hint.
    CHECK(refused.exitCode == 1);
    CHECK(refused.err.find(L"Run fbwfctl as an administrator.") != std::wstring::npos);
    CHECK(refusedJson.exitCode == 1);
    // Even when refused, the --json run writes a JSON failure document to standard output.
    const auto failure = fbwfctltest::ParseJson(fbwfctltest::Utf8(refusedJson.out));
    CHECK(failure["ok"] == false);
    const auto shown = Shown({L"logsettings", L"--json"});
    // Mode 1 is still stored and no size was added, so neither refused change took effect.
    CHECK(shown["ShowReleaseAsserts"] == 1);
    CHECK(shown["ReleaseAssertLogFileSize"].is_null());
    testsupport::WipeSettings();
}
