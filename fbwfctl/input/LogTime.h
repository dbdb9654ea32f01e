#pragma once
// The event log's times: written in the local time and the user's date and
// time formats, read back here as ISO 8601 in UTC, which scripts compare.
#include <optional>
#include <string>

namespace fbwfctl {

// E.g. "2/29/2024 1:05:09.045 PM" in English (United States) becomes
// "2024-02-29T13:05:09.045Z" in UTC; nothing when the text does not follow
// the user's formats (another user wrote it, or the formats have changed).
std::optional<std::wstring> LoggedTimeToUtc(const std::wstring& logged);

// A time as --since takes it, in UTC: 2026-12-13, 2026-12-13T12:20,
// 2026-12-13T12:20:04 or 2026-12-13T12:20:04.5, each with or without the Z;
// given as "2026-12-13T12:20:04.500Z" for comparing with the rows' times as
// text, nothing for anything else.
std::optional<std::wstring> SinceTime(const std::wstring& text);

} // namespace fbwfctl
