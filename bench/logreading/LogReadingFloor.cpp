// The floor of "fbwfctl log FILE [--count N]": the same table from the same
// file with nothing else. It reads the counters, then the rows it shows in
// one read (two where the ring wraps), reads the user's formats and the time
// zone once, and writes the table in one piece. It knows only the formats
// of English (United States), in which the benchmark runs.
//
//   logreading_floor.exe FILE [N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kx/orka/osdep/EventLogLayout.h"

namespace layout = kx::orka::osdep::eventlog;

namespace {

// Reports what failed on standard error and ends the process with exit code 1. Every error path
// below relies on it never returning.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "floor: %s\n", what);
    std::exit(1);
}

// Reads exactly `bytes` bytes at an absolute offset from the file's start. A failed seek, a failed
// read or a short read each end the program, so callers never see a partial buffer.
void ReadAt(HANDLE file, std::uint32_t offset, char* into, std::uint32_t bytes)
{
    DWORD read = 0;
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset ||
        !ReadFile(file, into, bytes, &read, nullptr) || read != bytes)
        Fail("cannot read the log");
}

// Converts through the ANSI code page, where each input byte yields at most one UTF-16 unit. So
// `length` units always suffice, and the string is then cut to the count actually written, which
// is zero if the conversion fails.
std::wstring Wide(const char* text, std::size_t length)
{
    std::wstring wide(length, L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], static_cast<int>(length))));
    return wide;
}

// Trimmed, unescaped; for the description also on one line.
std::wstring Field(const char* row, layout::Field field, bool oneLine)
{
    // The field is a fixed-width slot inside the row, at the offset and width the layout gives for
    // it.
    const layout::FieldPlace place = layout::PlaceOf(field);
    const char* c = row + place.offset;
    const char* last = c + place.width;
    // Trailing spaces are padding and are cut before decoding, so a slot holding "abc   " gives
    // "abc".
    while (last != c && last[-1] == ' ')
        --last;
    std::string text;
    while (c != last) {
        // Only these four escapes are decoded, each one once. "&amp;lt;" becomes "&lt;", not "<",
        // because c moves past the whole escape. An '&' that starts none of them is copied as it
        // is.
        if (*c == '&') {
            static const char* const kEscapes[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
            bool done = false;
            for (const auto& e : kEscapes) {
                const std::size_t n = std::strlen(e[0]);
                if (static_cast<std::size_t>(last - c) >= n && std::memcmp(c, e[0], n) == 0) {
                    text += e[1];
                    c += n;
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        const bool blank = *c == ' ' || *c == '\n' || *c == '\r' || *c == '\t';
        // On one line, any run of spaces, tabs and line breaks becomes a single space, and blanks
        // before the first visible character are dropped: "  a\r\n  b" gives "a b".
        if (oneLine && blank) {
            if (!text.empty() && text.back() != ' ')
                text += ' ';
        } else {
            text += *c;
        }
        ++c;
    }
    // Runs are already collapsed at this point, so at most one trailing space can remain.
    if (oneLine && !text.empty() && text.back() == ' ')
        text.pop_back();
    return Wide(text.data(), text.size());
}

// "12/14/2026 12:53:33.685 AM" to "2026-12-14T00:53:33.685Z".
std::wstring Utc(const std::wstring& logged, TIME_ZONE_INFORMATION& zone)
{
    unsigned month, day, year, hour, minute, second, millisecond;
    wchar_t half[3] = {};
    // All eight fields must parse. Otherwise the logged text is returned unchanged, so a time in
    // another shape still appears in the table.
    if (swscanf(logged.c_str(), L"%u/%u/%u %u:%u:%u.%u %2ls", &month, &day, &year, &hour, &minute, &second,
                &millisecond, half) != 8)
        return logged;
    // The 12-hour clock maps through hour % 12, plus 12 after noon: 12:05 AM gives hour 0, 12:05
    // PM gives 12, and 1:05 PM gives 13.
    SYSTEMTIME local{static_cast<WORD>(year),
                     static_cast<WORD>(month),
                     0,
                     static_cast<WORD>(day),
                     static_cast<WORD>(hour % 12 + (half[0] == L'P' ? 12 : 0)),
                     static_cast<WORD>(minute),
                     static_cast<WORD>(second),
                     static_cast<WORD>(millisecond)};
    SYSTEMTIME utc;
    // The zone's standard and daylight rules fix the offset for the logged date itself. If the
    // conversion fails, the local text is kept.
    if (!TzSpecificLocalTimeToSystemTime(&zone, &local, &utc))
        return logged;
    wchar_t text[40];
    swprintf(text, 40, L"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
             utc.wSecond, utc.wMilliseconds);
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        Fail("usage: logreading_floor FILE [N]");
    // Without N every row is shown, because ~0u exceeds any count and min then picks count.
    const std::uint32_t wanted = argc > 2 ? static_cast<std::uint32_t>(std::wcstoul(argv[2], nullptr, 10)) : ~0u;
    wchar_t picture[80];
    // Utc parses month/day/year with a 12-hour clock. Any other short-date picture of the user
    // therefore stops the program before the log is opened.
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80);
    if (std::wcscmp(picture, L"M/d/yyyy") != 0)
        Fail("the floor reads English (United States) dates only");
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);

    // Sharing write access lets the log be read while another process still holds it open for
    // writing.
    const HANDLE file =
        CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail("cannot open the log");
    char counters[layout::kCountersBytes];
    ReadAt(file, 0, counters, sizeof counters);
    std::uint32_t count = 0, newest = 0, capacity = 0;
    // The three counters lie one after another at the start of the file: the row count, the newest
    // row's index and the ring's capacity. An unparsable counter or a count of zero ends the
    // program.
    if (!layout::ParseCounter(counters, count) || !layout::ParseCounter(counters + layout::kCounterBytes, newest) ||
        !layout::ParseCounter(counters + 2 * layout::kCounterBytes, capacity) || count == 0)
        Fail("not a log with rows");
    const std::uint32_t shown = std::min(count, wanted);

    // The newest `shown` rows: those before the newest, and from the ring's
    // end those that wrap.
    std::vector<char> rows(std::size_t(shown) * layout::kRowBytes);
    // Example: with capacity 100, newest 3 and shown 5, front is 3. Rows 1 to 3 fill slots 2 to 4,
    // and the two wrapped rows 99 and 100 fill slots 0 and 1, so the buffer holds the rows oldest
    // first.
    const std::uint32_t front = std::min(shown, newest);
    ReadAt(file, layout::RowOffset(newest - front + 1), rows.data() + std::size_t(shown - front) * layout::kRowBytes,
           front * layout::kRowBytes);
    if (shown > front)
        ReadAt(file, layout::RowOffset(capacity - (shown - front) + 1), rows.data(),
               (shown - front) * layout::kRowBytes);
    CloseHandle(file);

    struct Cells {
        std::wstring time, module, line, description;
    };
    std::vector<Cells> table;
    table.reserve(shown);
    // Each width starts at its header's length ("Time (UTC)" is 10, "Description" is 11), so no
    // padding computed in `line` can go negative.
    std::size_t widths[4] = {10, 6, 4, 11};
    // Walks the buffer from its last slot down, so the table lists the newest row first.
    for (std::uint32_t i = shown; i-- > 0;) {
        const char* row = rows.data() + std::size_t(i) * layout::kRowBytes;
        Cells cells{Utc(Field(row, layout::Field::Time, false), zone), Field(row, layout::Field::Module, false),
                    Field(row, layout::Field::Line, false), Field(row, layout::Field::Description, true)};
        widths[0] = std::max(widths[0], cells.time.size());
        widths[1] = std::max(widths[1], cells.module.size());
        widths[2] = std::max(widths[2], cells.line.size());
        widths[3] = std::max(widths[3], cells.description.size());
        table.push_back(std::move(cells));
    }
    std::wstring text;
    const auto line = [&](const std::wstring& time, const std::wstring& module, const std::wstring& number,
                          const std::wstring& description) {
        // Time and module are padded on the right, and the line number on the left so numbers
        // align by their last digit. Two spaces separate the columns.
        text += time + std::wstring(widths[0] - time.size(), L' ') + L"  " + module +
                std::wstring(widths[1] - module.size(), L' ') + L"  " + std::wstring(widths[2] - number.size(), L' ') +
                number + L"  " + description;
        // Trailing spaces, such as the padding before an empty description, are cut from each
        // line.
        while (!text.empty() && text.back() == L' ')
            text.pop_back();
        text += L'\n';
    };
    line(L"Time (UTC)", L"Module", L"Line", L"Description");
    line(std::wstring(widths[0], L'-'), std::wstring(widths[1], L'-'), std::wstring(widths[2], L'-'),
         std::wstring(widths[3], L'-'));
    for (const Cells& cells : table)
        line(cells.time, cells.module, cells.line, cells.description);
    // One UTF-16 unit never needs more than 3 bytes of UTF-8, so this buffer always suffices
    // before it is cut to the written size.
    std::string utf8(text.size() * 3, '\0');
    utf8.resize(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0],
                                                     static_cast<int>(utf8.size()), nullptr, nullptr)));
    DWORD written = 0;
    // The whole table goes to standard output in a single write.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    return 0;
}
