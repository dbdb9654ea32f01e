#pragma once
// The event log's times: written in the local time and the user's date and
// time formats, read back here as ISO 8601 in UTC, which scripts compare.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fbwfctl {

// Reads the log's times back. The user's formats and the time zone are read
// once, when it is made: a log of many rows needs them once, not per row.
class LoggedTimeReader {
public:
    LoggedTimeReader();

    // E.g. "2/29/2024 1:05:09.045 PM" in English (United States) becomes
    // "2024-02-29T13:05:09.045Z" in UTC; nothing when the text does not
    // follow the user's formats (another user wrote it, or the formats have
    // changed).
    std::optional<std::wstring> ToUtc(const std::wstring& logged) const;

private:
    enum class Part { Day, Month, Year, Hour, Minute, Second };
    bool PartsOf(const std::wstring& picture);

    std::vector<Part> parts;
    bool readable = false;
    bool twelveHours = false;
    bool twoDigitYear = false;
    std::wstring am, pm;
    TIME_ZONE_INFORMATION zone{};
    bool zoneKnown = false;
};

// A time as --since takes it, in UTC: 2026-12-13, 2026-12-13T12:20,
// 2026-12-13T12:20:04 or 2026-12-13T12:20:04.5, each with or without the Z;
// given as "2026-12-13T12:20:04.500Z" for comparing with the rows' times as
// text, nothing for anything else.
std::optional<std::wstring> SinceTime(const std::wstring& text);

} // namespace fbwfctl
