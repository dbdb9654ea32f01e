#pragma once
// The library's event log as data: the fixed-layout HTML file in which
// kxfbwfapi.dll keeps its latest reports of unexpected conditions, one file
// per host program. Read only; the tool never writes to it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <string>
#include <vector>

namespace fbwfctl {

struct EventLogRow {
    std::wstring loggedTime;         // as the log holds it: local time in the user's formats
    std::optional<std::wstring> utc; // the same in ISO 8601 UTC, when the text can be read back
    std::wstring priority;
    std::wstring module;
    std::wstring line;
    std::wstring description;
};

// Where the library logs the reports of a host program (e.g. "fbwfctl.exe"):
// <shared application data>\ORKA\Error Logs\<name up to its first dot>.html.
std::wstring EventLogPathOf(const std::wstring& program);

// The rows that hold an entry, newest first. A missing, unreadable or
// damaged log is a usage error that says which.
std::vector<EventLogRow> ReadEventLog(const std::wstring& usage, const std::wstring& path);

} // namespace fbwfctl
