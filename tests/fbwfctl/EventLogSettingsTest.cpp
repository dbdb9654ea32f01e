// The package's .reg file that turns the library's event log on: imported as
// an administrator imports it, it leaves the values the library reads.
#include <doctest/doctest.h>

#include "support/Process.h"
#include "support/TestSupport.h"

namespace {

// The value as the library accepts it: a REG_DWORD of 4 bytes; else -1.
long long DwordSetting(const wchar_t* name)
{
    const std::wstring key = std::wstring(testsupport::kSettingsKey) + L"\\Common\\ORKA Shared";
    DWORD type = 0, value = 0, bytes = sizeof value;
    const LONG result = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_ANY, &type, &value, &bytes);
    return result == ERROR_SUCCESS && type == REG_DWORD && bytes == 4 ? value : -1;
}

} // namespace

TEST_CASE("the package's enable-event-log.reg asks for the event log with its default size")
{
    testsupport::WipeSettings();
    const std::wstring file = testsupport::ProgramDirectory() + L"\\enable-event-log.reg";
    REQUIRE(testsupport::RunProcess(L"reg.exe import \"" + file + L"\"") == 0);
    CHECK(DwordSetting(L"ShowReleaseAsserts") == 2);
    CHECK(DwordSetting(L"ReleaseAssertLogFileSize") == 1000);
    testsupport::WipeSettings();
}
