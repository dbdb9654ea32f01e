#pragma once
// The process's internal event log: one file per executable, named after it,
// in "ORKA\Error Logs\" below the shared application-data folder.
#include <cstdint>

namespace kx::orka::osdep {

// Appends one entry. The log is opened by the first entry of the process,
// with `capacity` rows, and named after the executable; every process of that
// executable writes into the same ring (see EventLogFile). Never throws;
// entries that cannot be written are dropped, and a log that could not be
// opened is tried again by the next entry. Entries raised while the log is being
// opened are dropped too, so a report from that work cannot re-enter it.
void WriteEventLogEntry(const char* message, const char* sourceFile, std::int32_t line,
                        std::uint32_t capacity) noexcept;

// Closes the process's log; the next entry opens it again.
void CloseEventLog() noexcept;

} // namespace kx::orka::osdep
