#pragma once
// The internal event log: a ring of fixed-size rows in an HTML file (see
// EventLogLayout.h) that any number of processes write. The newest row is
// highlighted and anchored.
//
// Every writer locks a byte of the file past its end (kLockOffset) while it
// works on it, and takes the counters from the file under that lock, so the
// entries of all processes share one ring. Opening adopts a file of the same
// capacity, rebuilds one of another capacity or a damaged one from the rows
// that are sound, and lays out a new one otherwise, all in place on the
// locked handle. The capacity asked for takes effect when a process opens the
// log; after that, the process follows whatever capacity the file has, so
// that two settings never rebuild the file back and forth.
//
// The log never takes the volume's last free space: a layout that needs room
// is made only when the volume keeps at least as much again free after it
// (and never less than 1 MB), and a layout that fails midway is emptied and
// its file removed. An entry is written in place and takes no new space.
//
// Not thread-safe: the threads of one process serialise before they call.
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
    // file on disk, leave the object closed with nothing written; so does a
    // new layout without room for it. Opening never throws for the file's
    // content.
    EventLogFile(const TaskWString& path, std::uint32_t capacity, std::uint32_t minimumPriority);

    bool IsOpen() const noexcept { return file.IsOpen(); }
    std::uint32_t Capacity() const noexcept { return capacity; }
    std::uint32_t EntryCount() const noexcept { return count; }
    std::uint32_t NewestRow() const noexcept { return newest; }

    // One entry into the row after the newest, as the file says under the
    // lock: true when written, or skipped for its priority or a capacity of 0;
    // false when closed or a write failed. A file that another process left
    // damaged is repaired first; one that cannot be closes the object.
    bool Write(AbsTime time, std::uint32_t priority, const char* sourceFile, std::int32_t line, const char* message);

private:
    struct Stored;
    struct StoredRing {
        std::uint32_t slots = 0;
        std::uint32_t entries = 0;
        std::uint32_t oldest = 0;
        bool skipBlank = false;
    };

    // Whose capacity counts when the file holds another: the one asked for
    // at opening, or the file's own afterwards.
    enum class Setting { Apply, Follow };

    bool TakeOver(Setting setting);
    bool ReadCurrent();
    bool ReadStored(Stored& stored);
    StoredRing FindRing(const Stored& stored);
    bool RingIsIntact(const Stored& stored);
    bool Rebuild(const Stored& stored);
    bool Initialise();
    bool LayOut(const char* keptRows, std::uint32_t kept);
    bool HasRoomFor(long length);
    bool WriteLayout(const char* keptRows, std::uint32_t kept);
    bool WriteEntry(const char* row);
    void Discard() noexcept;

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
