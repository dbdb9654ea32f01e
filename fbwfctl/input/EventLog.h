#pragma once
// The library's event log as data: the fixed-layout HTML file in which
// kxfbwfapi.dll keeps its latest reports of unexpected conditions, one file
// per host program. Read only; the tool never writes to it. The rows are read
// as they are asked for, so that a few of the newest cost a few reads
// whatever the log's size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/input/LogTime.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

struct EventLogRow {
    std::wstring loggedTime;              // as the log holds it: local time in the user's formats
    std::optional<std::wstring> utc;      // the same in ISO 8601 UTC, when the text can be read back
    std::optional<std::int64_t> priority; // nothing when the field holds no number
    std::wstring module;
    std::optional<std::int64_t> line;
    std::wstring description; // as written: HTML escapes read back, line breaks kept
};

// Where the library logs the reports of a host program (e.g. "fbwfctl.exe"):
// <shared application data>\ORKA\Error Logs\<name up to its first dot>.html,
// the folder found as the library finds it.
std::wstring EventLogPathOf(const std::wstring& program);

// A log opened for reading its rows newest first. An unreadable or damaged
// log is a usage error that says which; a missing one has no rows.
class EventLogReader {
public:
    EventLogReader(const std::wstring& usage, const std::wstring& path);

    bool Exists() const { return static_cast<bool>(file); }
    // The rows that hold an entry.
    std::uint32_t Count() const { return count; }
    // The next row, newest first; nothing after the oldest.
    std::optional<EventLogRow> Next();

private:
    void ReadBlockEndingAt(std::uint32_t index);
    [[noreturn]] void ThrowDamaged(const std::wstring& why) const;

    std::wstring usage;
    std::wstring path;
    kx::orka::osdep::UniqueKernelHandle file;
    std::uint32_t count = 0, newest = 0, capacity = 0;
    std::uint32_t delivered = 0;
    // Rows [blockFirst, blockFirst + rows in block) of the ring, 0-based.
    std::vector<char> block;
    std::uint32_t blockFirst = 0;
    LoggedTimeReader times;
};

} // namespace fbwfctl
