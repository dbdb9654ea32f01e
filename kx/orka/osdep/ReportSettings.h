#pragma once
// The machine's settings for reports of unexpected conditions, as the
// library reads them: HKEY_LOCAL_MACHINE\Software\Velmora\<kReportSettingsKey>,
// each value a REG_DWORD of four bytes. A missing or malformed mode reports
// nothing; a missing or malformed capacity keeps the default.
#include <cstdint>

namespace kx::orka::osdep {

// Under the registry prefix "Software\Velmora\"; the whole path for
// programs that open it without RegKey.
inline constexpr const wchar_t* kReportSettingsKey = L"Common\\ORKA Shared";
inline constexpr const wchar_t* kReportSettingsPath = L"Software\\Velmora\\Common\\ORKA Shared";
inline constexpr const wchar_t* kReportModeValue = L"ShowReleaseAsserts";
inline constexpr const wchar_t* kLogCapacityValue = L"ReleaseAssertLogFileSize";

enum ReportMode : std::uint32_t { ReportNothing = 0, ShowBox = 1, WriteLog = 2 };

inline constexpr std::uint32_t kDefaultLogCapacity = 1000;

} // namespace kx::orka::osdep
