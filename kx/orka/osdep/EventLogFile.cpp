#include "kx/orka/osdep/EventLogFile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "kx/orka/TaskMemory.h"
#include "kx/orka/osdep/AbsTimeToString.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "kx/orka/osdep/FileRangeLock.h"
#include "kx/orka/osdep/GetFreeDiskSpace.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/orka/osdep/WideToAnsi.h"

namespace kx::orka::osdep {

using namespace eventlog;

namespace {

constexpr std::uint32_t kBlockRows = 64;

// The log is rewritten in place and at times laid out anew: never through a
// link or a second name that someone planted at its path.
constexpr std::uint32_t kExisting = BinaryFile::PlainFileOnly | BinaryFile::ReadWrite;
constexpr std::uint32_t kCreated = kExisting | BinaryFile::Create;

// What a new layout leaves free on its volume at the least: as much again as
// the log takes, so that the log never takes more than half of the room it
// found, and never less than this, the room other programs need for the
// small writes that keep them going (settings, state files, their own logs).
constexpr std::uint64_t kLeastFreeAfterLayout = 1024 * 1024;

// Reads rows in aligned blocks, so a walk through the ring in either
// direction costs one read per block.
class RowReader {
public:
    RowReader(BinaryFile& file, std::uint32_t slots) : file(file), slots(slots), block(kBlockRows * kRowBytes) {}

    // Row i (1 to slots), or null when the file cannot give it whole.
    const char* Row(std::uint32_t i)
    {
        if (i < 1 || i > slots)
            return nullptr;
        if (loaded == 0 || i < first || i >= first + loaded) {
            first = (i - 1) / kBlockRows * kBlockRows + 1;
            const std::uint32_t rows = slots - first + 1 < kBlockRows ? slots - first + 1 : kBlockRows;
            const int got = file.Seek(static_cast<long>(RowOffset(first)), SEEK_SET) < 0
                                ? -1
                                : file.Read(block.Get(), rows * kRowBytes);
            loaded = got > 0 ? static_cast<std::uint32_t>(got) / kRowBytes : 0;
            if (i >= first + loaded)
                return nullptr;
        }
        return block.Get() + (i - first) * kRowBytes;
    }

private:
    BinaryFile& file;
    std::uint32_t slots;
    TaskBlock<char> block;
    std::uint32_t first = 0;
    std::uint32_t loaded = 0;
};

// Writes a new layout in large pieces; any short write fails it for good.
class LayoutWriter {
public:
    explicit LayoutWriter(BinaryFile& file) : file(file), buffer(kBlockRows * kRowBytes) {}

    void Put(const char* bytes, std::uint32_t n)
    {
        while (ok && n > 0) {
            if (used == kCapacity)
                Flush();
            const std::uint32_t piece = n < kCapacity - used ? n : kCapacity - used;
            std::memcpy(buffer.Get() + used, bytes, piece);
            used += piece;
            bytes += piece;
            n -= piece;
        }
    }
    bool Finish()
    {
        Flush();
        return ok;
    }

private:
    static constexpr std::uint32_t kCapacity = kBlockRows * kRowBytes;

    void Flush()
    {
        if (ok && used > 0)
            ok = file.Write(buffer.Get(), used) == static_cast<int>(used);
        used = 0;
    }

    BinaryFile& file;
    TaskBlock<char> buffer;
    std::uint32_t used = 0;
    bool ok = true;
};

// The folder of a file's path, with its closing separator; the current
// folder for a bare name.
TaskWString FolderOf(const TaskWString& path)
{
    std::uint32_t end = path.Length();
    while (end > 0 && path.CStr()[end - 1] != L'\\' && path.CStr()[end - 1] != L'/')
        --end;
    return end > 0 ? path.Substr(0, end) : TaskWString(L".");
}

// Removes the file at `path` when it is empty and no one else has it open:
// what a layout that failed left behind. Opened denying others reading and
// writing, so nobody can come between the check and the removal.
void RemoveIfEmptyAndUnused(const TaskWString& path) noexcept
{
    const UniqueKernelHandle file(CreateFileW(path.CStr(), GENERIC_READ | DELETE, FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD high = 0;
    if (file && GetFileSize(file.Get(), &high) == 0 && high == 0)
        DeleteFileW(path.CStr()); // gone once the handle above closes
}

bool ReadAt(BinaryFile& file, long offset, char* buffer, std::uint32_t n)
{
    return file.Seek(offset, SEEK_SET) == offset && file.Read(buffer, n) == static_cast<int>(n);
}

void PutCounters(LayoutWriter& out, std::uint32_t count, std::uint32_t newest, std::uint32_t capacity)
{
    char counters[kCountersBytes];
    FormatCounter(count, counters);
    FormatCounter(newest, counters + kCounterBytes);
    FormatCounter(capacity, counters + 2 * kCounterBytes);
    out.Put(counters, kCountersBytes);
}

// Counters as this log writes them: the ring fills rows 1, 2, ... and then
// wraps, so below the capacity the newest row is the last filled one.
bool CountersAgree(std::uint32_t count, std::uint32_t newest, std::uint32_t capacity)
{
    if (capacity > kMaxCapacity || count > capacity || newest > capacity)
        return false;
    if (count == 0)
        return newest == 0 || newest == capacity;
    return count < capacity ? newest == count : newest >= 1;
}

// A row holding no entry: every field blank.
bool IsBlankRow(const char* row)
{
    char blank[kRowBytes];
    MakeBlankRow(blank, RowOpening::Plain);
    return std::memcmp(row + kOpeningBytes, blank + kOpeningBytes, kRowBytes - kOpeningBytes) == 0;
}

} // namespace

// What the file on disk says about itself.
struct EventLogFile::Stored {
    long length = 0;
    bool sound = false; // counters agree with each other and with the length; header and footer intact
    std::uint32_t count = 0;
    std::uint32_t newest = 0;
    std::uint32_t capacity = 0;
};

EventLogFile::EventLogFile(const TaskWString& path, std::uint32_t capacity, std::uint32_t minimumPriority)
    : path(path), capacity(capacity < kMaxCapacity ? capacity : kMaxCapacity), minimumPriority(minimumPriority)
{
    if (file.TryOpen(path, kExisting) != 0 && file.TryOpen(path, kCreated) != 0)
        return;
    bool ready = false;
    {
        const FileRangeLock lock(file, kLockOffset, 1);
        ready = lock.IsHeld() && TakeOver(Setting::Apply);
    }
    if (!ready)
        Discard();
}

// Under the lock: the file adopted as it is, repaired or laid out anew;
// false when it is of no use. A sound file of another capacity than the one
// asked for is rebuilt only when the setting applies and the volume has room.
bool EventLogFile::TakeOver(Setting setting)
{
    Stored stored;
    if (!ReadStored(stored))
        return Initialise();
    if (stored.sound && RingIsIntact(stored) &&
        (setting == Setting::Follow || stored.capacity == capacity ||
         !HasRoomFor(static_cast<long>(FileBytes(capacity))))) {
        capacity = stored.capacity;
        count = stored.count;
        newest = stored.newest;
        return true;
    }
    return Rebuild(stored);
}

// Under the lock, what each entry needs from the file: counters that agree
// with each other and with the file's length, and the newest row
// highlighted. False sends the entry through the full check.
bool EventLogFile::ReadCurrent()
{
    const long length = file.Seek(0, SEEK_END);
    char counters[kCountersBytes];
    std::uint32_t storedCount = 0, storedNewest = 0, storedCapacity = 0;
    if (!ReadAt(file, 0, counters, kCountersBytes) || !ParseCounter(counters, storedCount) ||
        !ParseCounter(counters + kCounterBytes, storedNewest) ||
        !ParseCounter(counters + 2 * kCounterBytes, storedCapacity) ||
        !CountersAgree(storedCount, storedNewest, storedCapacity) || length != long(FileBytes(storedCapacity)))
        return false;
    if (storedCount > 0) {
        char opening[kOpeningBytes];
        if (!ReadAt(file, static_cast<long>(RowOffset(storedNewest)), opening, kOpeningBytes) ||
            std::memcmp(opening, kNewestOpening, kOpeningBytes) != 0)
            return false;
    }
    capacity = storedCapacity;
    count = storedCount;
    newest = storedNewest;
    return true;
}

// False when the file is too short for its counters or cannot be read.
bool EventLogFile::ReadStored(Stored& stored)
{
    stored.length = file.Seek(0, SEEK_END);
    char counters[kCountersBytes];
    if (stored.length < static_cast<long>(kCountersBytes) || !ReadAt(file, 0, counters, kCountersBytes))
        return false;
    stored.sound = ParseCounter(counters, stored.count) && ParseCounter(counters + kCounterBytes, stored.newest) &&
                   ParseCounter(counters + 2 * kCounterBytes, stored.capacity) &&
                   CountersAgree(stored.count, stored.newest, stored.capacity) &&
                   stored.length == static_cast<long>(FileBytes(stored.capacity));
    if (stored.sound) {
        char header[kHeaderBytes];
        char footer[kFooterBytes];
        stored.sound = ReadAt(file, kCountersBytes, header, kHeaderBytes) &&
                       std::memcmp(header, kHeader, kHeaderBytes) == 0 &&
                       ReadAt(file, stored.length - kFooterBytes, footer, kFooterBytes) &&
                       std::memcmp(footer, kFooter, kFooterBytes) == 0;
    }
    return true;
}

// Every row sound, and only the newest one highlighted.
bool EventLogFile::RingIsIntact(const Stored& stored)
{
    RowReader reader(file, stored.capacity);
    for (std::uint32_t i = 1; i <= stored.capacity; ++i) {
        const char* row = reader.Row(i);
        RowOpening opening;
        if (!row || !IsSoundRow(row, opening))
            return false;
        if ((opening == RowOpening::Newest) != (stored.count > 0 && i == stored.newest))
            return false;
    }
    return true;
}

// Where the entries of the stored file lie: `entries` rows of `slots`, the
// oldest in row oldest + 1, going round. Sound counters give the ring; without
// them every row that fits in the file is a candidate, the highlighted one, if
// any, marking the newest, and blank rows are passed over.
EventLogFile::StoredRing EventLogFile::FindRing(const Stored& stored)
{
    StoredRing ring;
    if (stored.sound) {
        ring.slots = stored.capacity;
        ring.entries = stored.count;
        ring.oldest = ring.entries == 0 ? 0 : (stored.newest - 1 + ring.slots - (ring.entries - 1)) % ring.slots;
        return ring;
    }
    const long room = stored.length - static_cast<long>(kFirstRowOffset);
    ring.slots = room < static_cast<long>(kRowBytes) ? 0 : static_cast<std::uint32_t>(room / kRowBytes);
    if (ring.slots > kMaxCapacity)
        ring.slots = kMaxCapacity;
    ring.entries = ring.slots;
    ring.skipBlank = true;
    RowReader reader(file, ring.slots);
    for (std::uint32_t i = 1; i <= ring.slots; ++i) {
        const char* row = reader.Row(i);
        RowOpening opening;
        if (row && IsSoundRow(row, opening) && opening == RowOpening::Newest)
            ring.oldest = i % ring.slots;
    }
    return ring;
}

// Keeps the most recent sound entries that the new capacity holds, oldest
// first, and lays the file out anew around them.
bool EventLogFile::Rebuild(const Stored& stored)
{
    const StoredRing ring = FindRing(stored);

    // Walk from the newest entry back, keeping sound rows until full.
    const std::uint32_t room = capacity < ring.entries ? capacity : ring.entries;
    TaskBlock<char> keptRows(static_cast<std::size_t>(room) * kRowBytes + 1);
    std::uint32_t kept = 0;
    RowReader reader(file, ring.slots);
    for (std::uint32_t k = ring.entries; k-- > 0 && kept < room;) {
        const char* row = reader.Row((ring.oldest + k) % ring.slots + 1);
        RowOpening opening;
        if (!row || !IsSoundRow(row, opening) || (ring.skipBlank && IsBlankRow(row)))
            continue;
        ++kept;
        std::memcpy(keptRows.Get() + static_cast<std::size_t>(room - kept) * kRowBytes, row, kRowBytes);
    }
    // A damaged file with nothing worth keeping starts afresh; a sound but
    // empty one is rebuilt like any other, its newest index 0.
    if (kept == 0 && !stored.sound)
        return Initialise();
    count = newest = kept;
    return LayOut(keptRows.Get() + static_cast<std::size_t>(room - kept) * kRowBytes, kept);
}

bool EventLogFile::Initialise()
{
    count = 0;
    newest = capacity; // so that the first entry goes to row 1
    return LayOut(nullptr, 0);
}

// The whole layout, in place from the file's start, then cut to its length.
// A layout the volume has no room for is not begun; one that fails midway
// gives back what it took, so that no partial log stays.
bool EventLogFile::LayOut(const char* keptRows, std::uint32_t kept)
{
    const long length = static_cast<long>(FileBytes(capacity));
    if (!HasRoomFor(length))
        return false;
    if (file.Seek(0, SEEK_SET) == 0 && WriteLayout(keptRows, kept)) {
        const long end = file.Seek(0, SEEK_END);
        if (end == length || (end > length && file.Shorten(length)))
            return true;
    }
    file.Shorten(0);
    return false;
}

// Room for the file to grow to `length` bytes with kLeastFreeAfterLayout, or
// the new length itself if larger, still free after it. A volume that cannot
// tell its room gets the layout, whose failure midway is undone.
bool EventLogFile::HasRoomFor(long length)
{
    const long current = file.Seek(0, SEEK_END);
    if (current < 0)
        return false;
    if (length <= current)
        return true;
    std::uint64_t free = 0;
    if (!GetFreeDiskSpace(FolderOf(path), free))
        return true;
    const std::uint64_t growth = static_cast<std::uint64_t>(length - current);
    const std::uint64_t keep =
        std::uint64_t(length) > kLeastFreeAfterLayout ? std::uint64_t(length) : kLeastFreeAfterLayout;
    return free >= growth + keep;
}

// The file is of no use to this object: closed, and removed when it is an
// empty one that a failed layout left and no other process holds.
void EventLogFile::Discard() noexcept
{
    file.Close();
    count = newest = 0;
    RemoveIfEmptyAndUnused(path);
}

// Counters, header, the kept rows with only the last one highlighted, blank
// rows for the rest of the capacity, footer.
bool EventLogFile::WriteLayout(const char* keptRows, std::uint32_t kept)
{
    LayoutWriter out(file);
    PutCounters(out, count, newest, capacity);
    out.Put(kHeader, kHeaderBytes);
    char row[kRowBytes];
    for (std::uint32_t i = 0; i < kept; ++i) {
        std::memcpy(row, keptRows + static_cast<std::size_t>(i) * kRowBytes, kRowBytes);
        SetOpening(row, i + 1 == kept ? RowOpening::Newest : RowOpening::Plain);
        out.Put(row, kRowBytes);
    }
    MakeBlankRow(row, RowOpening::Plain);
    for (std::uint32_t i = kept; i < capacity; ++i)
        out.Put(row, kRowBytes);
    out.Put(kFooter, kFooterBytes);
    return out.Finish();
}

// The time of an entry in the user's formats; a time that cannot be
// rendered leaves the field blank rather than losing the entry.
const char* EventLogFile::TimeText(AbsTime time, char (&text)[kTimeBytes])
{
    text[0] = '\0';
    if (time.IsMissing())
        return text;
    try {
        const wchar_t* const date = dateFormat.Get().CStr();
        const wchar_t* const clock = timeFormat.Get().CStr();
        wchar_t wide[kTimeTextRoom];
        const std::uint32_t length = AbsTimeToText(time, date, clock, 3, TimeZoneRule::LocalByRuntime, false, nullptr,
                                                   kUserDecimalSeparator, wide);
        text[TryWideToAnsi(wide, length, text, kTimeBytes - 1, "")] = '\0';
    } catch (const std::exception&) {
        text[0] = '\0';
    }
    return text;
}

bool EventLogFile::Write(AbsTime time, std::uint32_t priority, const char* sourceFile, std::int32_t line,
                         const char* message)
{
    if (!IsOpen())
        return false;
    if (priority < minimumPriority)
        return true;

    // The row is made before the lock, which other processes wait for.
    char row[kRowBytes];
    MakeBlankRow(row, RowOpening::Newest);
    char text[kTimeBytes];
    SetField(row, Field::Time, TimeText(time, text));
    char number[kDecimalRoom];
    SetField(row, Field::Priority, FormatDecimal(priority, number));
    SetField(row, Field::Module, sourceFile);
    SetField(row, Field::Line, FormatDecimal(line, number));
    SetField(row, Field::Description, message);

    bool usable = false;
    bool written = false;
    {
        const FileRangeLock lock(file, kLockOffset, 1);
        usable = lock.IsHeld() && (ReadCurrent() || TakeOver(Setting::Follow));
        written = usable && WriteEntry(row);
    }
    if (!usable)
        Discard();
    return written;
}

// Under the lock, into a file whose counters this object has just read: the
// old newest row plain, the new one after it, the counters. Three seeks and
// three writes, all inside the file.
bool EventLogFile::WriteEntry(const char* row)
{
    if (capacity == 0)
        return true;
    if (newest != 0) {
        const long offset = static_cast<long>(RowOffset(newest));
        if (file.Seek(offset, SEEK_SET) != offset || file.Write(kPlainOpening, kOpeningBytes) != int(kOpeningBytes))
            return false;
    }
    newest = newest >= capacity ? 1 : newest + 1;
    if (count < capacity)
        ++count;

    const long offset = static_cast<long>(RowOffset(newest));
    if (file.Seek(offset, SEEK_SET) != offset || file.Write(row, kRowBytes) != int(kRowBytes))
        return false;
    char counters[kCountersBytes];
    FormatCounter(count, counters);
    FormatCounter(newest, counters + kCounterBytes);
    FormatCounter(capacity, counters + 2 * kCounterBytes);
    return file.Seek(0, SEEK_SET) == 0 && file.Write(counters, kCountersBytes) == int(kCountersBytes);
}

} // namespace kx::orka::osdep
