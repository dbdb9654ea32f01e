#pragma once
// The internal event log of one process: a ring of fixed-size rows in an HTML
// file (see EventLogLayout.h). The newest row is highlighted and anchored.
// Opening adopts a file of the same capacity, rebuilds one of another
// capacity or a damaged one from the rows that are sound, and lays out a new
// one otherwise. Not thread-safe: callers serialise.
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/BinaryFile.h"
#include "kx/orka/osdep/GetSystemDateFormat.h"
#include "kx/orka/osdep/GetSystemTimeFormat.h"

namespace kx::orka::osdep {

class EventLogFile {
public:
    // The capacity is capped at 99999 rows. A file that cannot be opened, and
    // a path that names a link, a file with a second name or anything but a
    // file on disk, leave the object closed with nothing written; opening
    // never throws for the file's content.
    EventLogFile(const TaskWString& path, std::uint32_t capacity, std::uint32_t minimumPriority);

    bool IsOpen() const noexcept { return file.IsOpen(); }
    std::uint32_t Capacity() const noexcept { return capacity; }
    std::uint32_t EntryCount() const noexcept { return count; }
    std::uint32_t NewestRow() const noexcept { return newest; }

    // One entry into the row after the newest: true when written, or skipped
    // for its priority or a capacity of 0; false when closed or a write failed.
    // At most three seeks and five writes.
    bool Write(AbsTime time, std::uint32_t priority, const char* sourceFile, std::int32_t line, const char* message);

private:
    struct Stored;
    struct StoredRing {
        std::uint32_t slots = 0;
        std::uint32_t entries = 0;
        std::uint32_t oldest = 0;
        bool skipBlank = false;
    };

    bool ReadStored(Stored& stored);
    StoredRing FindRing(const Stored& stored);
    bool RingIsIntact(const Stored& stored);
    void Rebuild(const Stored& stored);
    void Initialise();
    bool Recreate();
    bool WriteLayout(const char* keptRows, std::uint32_t kept);

    // Room for the time's text in any ANSI code page: up to four bytes for
    // each of its 511 characters, and a terminator.
    static constexpr std::uint32_t kTimeBytes = 4 * 511 + 1;
    const char* TimeText(AbsTime time, char (&text)[kTimeBytes]);

    TaskWString path;
    BinaryFile file;
    std::uint32_t capacity;
    std::uint32_t count = 0;
    std::uint32_t newest = 0; // 0 until the first entry after a rebuild
    std::uint32_t minimumPriority;
    // The user's pictures, read at every entry, translated when they change.
    UserPictureFormat dateFormat = UserDateFormat();
    UserPictureFormat timeFormat = UserTimeFormat();
};

} // namespace kx::orka::osdep
