#include "kx/orka/osdep/EventLogFile.h"

#include <cstdio>
#include <cstring>

#include "kx/orka/TaskMemory.h"
#include "kx/orka/osdep/AbsTimeToString.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "kx/orka/osdep/WideToAnsi.h"

namespace kx::orka::osdep {

using namespace eventlog;

namespace {

constexpr std::uint32_t kBlockRows = 64;

// The log is rewritten in place and at times laid out anew: never through a
// link or a second name that someone planted at its path.
constexpr std::uint32_t kExisting = BinaryFile::PlainFileOnly | BinaryFile::ReadWrite;
constexpr std::uint32_t kCreated = kExisting | BinaryFile::Create;
constexpr std::uint32_t kEmptied = kCreated | BinaryFile::Truncate;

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
    Stored stored;
    if (!ReadStored(stored)) {
        Initialise();
        return;
    }
    if (stored.sound && stored.capacity == this->capacity && RingIsIntact(stored)) {
        count = stored.count;
        newest = stored.newest;
        return;
    }
    Rebuild(stored);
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
void EventLogFile::Rebuild(const Stored& stored)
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
    if (kept == 0 && !stored.sound) {
        Initialise();
        return;
    }
    if (!Recreate())
        return;
    count = newest = kept;
    if (!WriteLayout(keptRows.Get() + static_cast<std::size_t>(room - kept) * kRowBytes, kept))
        file.Close();
}

void EventLogFile::Initialise()
{
    if (!Recreate())
        return;
    count = 0;
    newest = capacity; // so that the first entry goes to row 1
    if (!WriteLayout(nullptr, 0))
        file.Close();
}

bool EventLogFile::Recreate()
{
    file.Close();
    return file.TryOpen(path, kEmptied) == 0;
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
    if (priority < minimumPriority || capacity == 0)
        return true;

    char row[kRowBytes];
    MakeBlankRow(row, RowOpening::Newest);
    char text[kTimeBytes];
    SetField(row, Field::Time, TimeText(time, text));
    char number[kDecimalRoom];
    SetField(row, Field::Priority, FormatDecimal(priority, number));
    SetField(row, Field::Module, sourceFile);
    SetField(row, Field::Line, FormatDecimal(line, number));
    SetField(row, Field::Description, message);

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
