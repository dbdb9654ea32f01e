/*
 * Reads the library's fixed-layout HTML event log, newest row first. The constructor opens the
 * file, sharing it with the library that writes it. It checks the three counters at the start
 * (count, newest, capacity) against each other and against the file's size, and leaves a missing
 * file with no rows. Next walks the ring backwards from the newest row, loading blocks through
 * ReadBlockEndingAt whenever the index leaves the block it holds. It turns each row's padded
 * fields into an EventLogRow. EventLogPathOf builds the path the library logs to for a given
 * program.
 */
#include "fbwfctl/input/EventLog.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/model/ArgumentText.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "kx/orka/osdep/GetCommonAppDataDirectory.h"
#include "kx/orka/osdep/path.h"

namespace fbwfctl {

namespace layout = kx::orka::osdep::eventlog;

namespace {

// Rows read at a time: a few reads for a full log, one for the newest few.
constexpr std::uint32_t kBlockRows = 96;

// The field's text, its padding cut and the HTML escapes the library wrote
// read back.
std::wstring FieldText(const char* row, layout::Field field)
{
    // Fields are fixed width and padded with spaces on the right. Trimming stops at the field's
    // start, so an all-space field gives empty text.
    const layout::FieldPlace place = layout::PlaceOf(field);
    const char* const first = row + place.offset;
    const char* last = first + place.width;
    while (last != first && last[-1] == ' ')
        --last;
    std::string text;
    text.reserve(static_cast<std::size_t>(last - first));
    static const struct {
        const char* escape;
        char c;
    } kEscapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    // Only the four listed escapes are read back, and only when the whole escape fits before the
    // field's end. Any other ampersand is kept as written.
    for (const char* c = first; c != last;) {
        bool unescaped = false;
        if (*c == '&')
            for (const auto& e : kEscapes) {
                const std::size_t n = std::strlen(e.escape);
                if (static_cast<std::size_t>(last - c) >= n && std::memcmp(c, e.escape, n) == 0) {
                    text += e.c;
                    c += n;
                    unescaped = true;
                    break;
                }
            }
        if (!unescaped)
            text += *c++;
    }
    // The row's bytes are taken as ANSI text.
    return FromAnsi(text.data(), text.size());
}

std::optional<std::int64_t> Number(const std::wstring& text)
{
    // Accepts an optional leading minus and one to eleven digits, which cannot overflow int64.
    // Empty text, a lone "-" and any other character give nothing. For example, "-42" gives -42
    // and "4x" gives nothing.
    std::size_t i = text.size() > 1 && text[0] == L'-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 11)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t d = i; d < text.size(); ++d) {
        if (text[d] < L'0' || text[d] > L'9')
            return std::nullopt;
        value = value * 10 + (text[d] - L'0');
    }
    return i == 1 ? -value : value;
}

std::uint64_t FileSize(HANDLE file)
{
    LARGE_INTEGER size;
    // A failed size query gives 0 instead of an error.
    return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

// `bytes` bytes at `offset`, all of them, or false.
bool ReadAt(HANDLE file, std::uint64_t offset, char* into, std::uint32_t bytes)
{
    LONG high = static_cast<LONG>(offset >> 32);
    // With a high half passed, INVALID_SET_FILE_POINTER can also be a valid low half, so only a
    // nonzero last error counts as failure.
    if (SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    while (bytes > 0) {
        DWORD read = 0;
        // A zero-byte read means the file ended before all bytes came. Treating it as failure
        // keeps the loop from spinning for ever.
        if (!ReadFile(file, into, bytes, &read, nullptr) || read == 0)
            return false;
        into += read;
        bytes -= read;
    }
    return true;
}

} // namespace

std::wstring EventLogPathOf(const std::wstring& program)
{
    const std::size_t slash = program.find_last_of(L"\\/");
    const std::wstring name = program.substr(slash == std::wstring::npos ? 0 : slash + 1);
    // For example, "C:\Tools\fbwfctl.exe" gives "fbwfctl.html". With several dots, only the text
    // before the first dot is kept.
    const std::wstring file = L"ORKA\\Error Logs\\" + name.substr(0, name.find(L'.')) + L".html";
    using kx::orka::TaskWString;
    return kx::orka::osdep::CombinePath(kx::orka::osdep::GetCommonAppDataDirectory(), TaskWString(file.c_str())).CStr();
}

EventLogReader::EventLogReader(const std::wstring& usage, const std::wstring& path) : usage(usage), path(path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowUsage(usage, L"\"" + path + L"\" is a folder, not an event log.");
    // The library writes while we read: its writes are whole rows, in place.
    file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
    // A missing file or folder is not an error. The reader stays empty: Exists is false, Count is
    // 0 and Next gives nothing.
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return;
        ThrowUsage(usage, L"cannot read \"" + path + L"\": " + SystemErrorText(error) + L".");
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        ThrowUsage(usage, L"\"" + path + L"\" is not a file on a disk.");
    const std::uint64_t size = FileSize(file.Get());
    char counters[layout::kCountersBytes];
    // The file must at least reach the first row's offset and begin with the comment that holds
    // the counters.
    if (size < layout::kFirstRowOffset || !ReadAt(file.Get(), 0, counters, sizeof counters) ||
        std::memcmp(counters, "<!--", 4) != 0)
        ThrowDamaged(L"it does not start with the log's counters.");
    if (!layout::ParseCounter(counters, count) || !layout::ParseCounter(counters + layout::kCounterBytes, newest) ||
        !layout::ParseCounter(counters + 2 * layout::kCounterBytes, capacity))
        ThrowDamaged(L"its counters are not numbers.");
    if (capacity > layout::kMaxCapacity)
        ThrowDamaged(L"its counters give " + std::to_wstring(capacity) + L" rows, more than the largest log's " +
                     std::to_wstring(layout::kMaxCapacity) + L".");
    // The size must match the capacity exactly, so every row offset the ring can name lies inside
    // the file.
    if (size != layout::FileBytes(capacity))
        ThrowDamaged(L"it is " + std::to_wstring(size) + L" bytes long, where a log of " + std::to_wstring(capacity) +
                     L" rows has " + std::to_wstring(layout::FileBytes(capacity)) + L".");
    // newest is 1-based, so a nonzero count needs a newest of at least 1 for Next's index to start
    // at a real row.
    if (count > capacity || newest > capacity || (count > 0 && newest == 0))
        ThrowDamaged(L"its counters do not fit together.");
}

std::optional<EventLogRow> EventLogReader::Next()
{
    // Stops after count rows, even though the ring may hold more slots.
    if (delivered >= count)
        return std::nullopt;
    // Back from the newest row, round the ring.
    const std::uint32_t index = (newest + capacity - 1 - delivered) % capacity;
    // A block is read when none is held or when the index lies outside the rows held.
    if (block.empty() || index < blockFirst || index >= blockFirst + block.size() / layout::kRowBytes)
        ReadBlockEndingAt(index);
    const char* row = block.data() + std::size_t(index - blockFirst) * layout::kRowBytes;
    layout::RowOpening opening;
    // A row whose opening does not match the layout stops the reading with a damage error that
    // gives its 1-based number.
    if (!layout::IsSoundRow(row, opening))
        ThrowDamaged(L"row " + std::to_wstring(index + 1) + L" is not laid out as a row.");
    // The count advances only once the row has proved sound.
    ++delivered;
    EventLogRow entry;
    entry.loggedTime = FieldText(row, layout::Field::Time);
    entry.utc = times.ToUtc(entry.loggedTime);
    entry.priority = Number(FieldText(row, layout::Field::Priority));
    entry.module = FieldText(row, layout::Field::Module);
    entry.line = Number(FieldText(row, layout::Field::Line));
    entry.description = FieldText(row, layout::Field::Description);
    return entry;
}

// The rows before `index` are the older ones, up to the ring's start; the
// block never holds more than the rows still to come.
void EventLogReader::ReadBlockEndingAt(std::uint32_t index)
{
    // The block reaches back at most kBlockRows rows. It never goes past ring index 0, because the
    // wrap is read as a later block, and never holds more rows than remain to deliver. For
    // example, index 5 with 40 rows left gives rows 0 to 5, and index 200 with 40 left gives rows
    // 161 to 200.
    const std::uint32_t rows = std::min({kBlockRows, index + 1, count - delivered});
    blockFirst = index + 1 - rows;
    block.resize(std::size_t(rows) * layout::kRowBytes);
    // RowOffset is given the 1-based number of the block's first row.
    if (!ReadAt(file.Get(), layout::RowOffset(blockFirst + 1), block.data(), rows * layout::kRowBytes)) {
        // Clearing the block makes a later Next reload rather than use a partly filled block.
        block.clear();
        ThrowUsage(usage, L"cannot read \"" + path + L"\": " + SystemErrorText(GetLastError()) + L".");
    }
}

void EventLogReader::ThrowDamaged(const std::wstring& why) const
{
    ThrowUsage(usage, L"\"" + path + L"\" is not an event log of kxfbwfapi.dll, or a damaged one: " + why);
}

} // namespace fbwfctl
