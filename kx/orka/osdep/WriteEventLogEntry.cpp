#include "kx/orka/osdep/WriteEventLogEntry.h"

#include <windows.h>

#include <optional>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "kx/orka/osdep/GetCommonAppDataDirectory.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/path.h"

namespace kx::orka::osdep {

namespace {

constexpr const char* kSource = "kx\\orka\\osdep\\WriteEventLogEntry";

// The lock serialises the threads of this process; the log file's own
// byte-range lock (see EventLogFile) serialises the processes. It exists from
// load to unload; the file is closed before the lock goes, as members are
// destroyed in reverse.
struct ProcessEventLog {
    CriticalSection lock;
    std::optional<EventLogFile> log;
    bool opening = false; // set by the thread that holds the lock
};

ProcessEventLog processLog;

// The executable's path in UTF-16, so that a name the ANSI code page cannot
// spell still names a file; a path longer than the buffer is cut.
TaskWString ExecutablePath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0)
        throw exception::WithLocation(WinError(), kSource, __LINE__);
    return TaskWString(path, path + (length < MAX_PATH ? length : MAX_PATH - 1));
}

// <application data>\ORKA\Error Logs\<executable name up to its first dot>.html
TaskWString LogFilePath()
{
    const TaskWString directory = CombinePath(GetCommonAppDataDirectory(), TaskWString(L"ORKA\\Error Logs\\"));
    try {
        CreateDirectoryPath(directory);
    } catch (const exception::ObjectAlreadyExists&) {
        // Made by someone else meanwhile; opening the file will tell.
    }
    TaskWString name = GetFileName(ExecutablePath());
    const std::int32_t dot = name.Find(L'.');
    if (dot >= 0)
        name = name.Substr(0, static_cast<std::uint32_t>(dot));
    return CombinePath(directory, name + TaskWString(L".html"));
}

class OpeningFlag {
public:
    explicit OpeningFlag(bool& flag) : flag(flag) { flag = true; }
    ~OpeningFlag() { flag = false; }
    OpeningFlag(const OpeningFlag&) = delete;
    OpeningFlag& operator=(const OpeningFlag&) = delete;

private:
    bool& flag;
};

} // namespace

void WriteEventLogEntry(const char* message, const char* sourceFile, std::int32_t line, std::uint32_t capacity) noexcept
{
    ScopedLock lock(processLog.lock);
    // The critical section lets its owner in again: only a report raised on
    // this thread while opening sees the flag.
    if (processLog.opening)
        return;
    try {
        // A log that could not be opened, or was given up (a volume without
        // room, say), is tried again: the next entry may find it usable.
        if (!processLog.log || !processLog.log->IsOpen()) {
            const OpeningFlag opening(processLog.opening);
            const TaskWString path = LogFilePath();
            if (!path.Empty())
                processLog.log.emplace(path, capacity, 0);
        }
        if (processLog.log && processLog.log->IsOpen())
            processLog.log->Write(AbsTime::Now(), 1000, sourceFile, line, message);
    } catch (...) {
        // The log must never become the caller's failure.
    }
}

void CloseEventLog() noexcept
{
    ScopedLock lock(processLog.lock);
    processLog.log.reset();
}

} // namespace kx::orka::osdep
