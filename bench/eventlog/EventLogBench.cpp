// An event-log entry into logs of capacity 100 and 100,000 (which keeps
// 99,999 rows), beside its floor and beside a plain 685-byte write at one
// fixed offset of the same file, all from the same run: microseconds per
// entry and their ratios.
//
// The floor is the calls no entry can avoid: the user's date and time
// pictures and decimal separator read (regional settings may change between
// two entries), one local-time conversion, and three seeks and three writes
// (the old newest row's opening, the row, the counters). It writes rows made
// before the clock starts, by a plain formatter of its own (the pictures
// translated, wcsftime for the time text), and its file is checked equal to
// the library's at the end.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "bench/support/BenchSupport.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/AbsTimeToString.h"
#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/BinaryFile.h"
#include "kx/orka/osdep/EventLogFile.h"
#include "kx/orka/osdep/EventLogLayout.h"
#include "kx/orka/osdep/GetSystemDateFormat.h"
#include "kx/orka/osdep/GetSystemTimeFormat.h"
#include "kx/orka/osdep/LocalePictureToFormat.h"

using namespace kx::orka;
using namespace kx::orka::osdep;

namespace {

constexpr int kEntriesPerRun = 20000;
constexpr int kRuns = 5;
constexpr std::uint32_t kPriority = 1000;
const char kModule[] = "kx\\bench\\module";
const std::string kDescription(200, 'd');

// A text of the user's locale, read at every entry and translated again only
// when it changed.
class UserLocaleText {
public:
    using Translation = TaskWString (*)(const TaskWString& text);
    UserLocaleText(LCTYPE item, int room, Translation translate) : item(item), room(room), translate(translate) {}
    const wchar_t* Get()
    {
        char text[512];
        const int count = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, room);
        if (count < 1)
            bench::Fail("GetLocaleInfoA");
        if (raw != text) {
            raw = text;
            translated = translate(AnsiToWide(text, static_cast<std::uint32_t>(count - 1), ""));
        }
        return translated.CStr();
    }

private:
    LCTYPE item;
    int room;
    Translation translate;
    std::string raw;
    TaskWString translated;
};

// The decimal separator as format text: a percent sign prints as itself.
TaskWString EscapePercent(const TaskWString& separator)
{
    TaskWString escaped;
    for (const wchar_t* c = separator.Begin(); c != separator.End(); ++c)
        escaped.Append(*c == L'%' ? L"%%" : TaskWString(c, c + 1).CStr());
    return escaped;
}

// Appends to a fixed buffer; the texts here are far below its size.
struct WideBuffer {
    wchar_t text[512];
    std::size_t length = 0;
    void Put(const wchar_t* s, std::size_t n)
    {
        if (length + n >= 512)
            bench::Fail("a format longer than its buffer");
        std::wmemcpy(text + length, s, n);
        length += n;
        text[length] = L'\0';
    }
    void Put(const wchar_t* s) { Put(s, std::wcslen(s)); }
};

// The entry's time in the user's formats, three fraction digits after every
// seconds field, local time; empty when the time cannot be shown.
class FloorTimeText {
public:
    int Render(AbsTime time, char* out, int room)
    {
        if (time.IsMissing())
            return 0;
        const wchar_t* date = dateFormat.Get();
        const wchar_t* clock = timeFormat.Get();
        const wchar_t* separator = decimal.Get();
        WideBuffer format;
        format.Put(date);
        if (*date && *clock)
            format.Put(L" ");
        std::int64_t posix = 0;
        if (!*clock) { // no seconds field: the time rounds to the nearest second
            if (time.ToPosixTime(Rounding::NearestEven, posix) != 0)
                return 0;
            return Format(format, posix, out, room);
        }

        double fraction = static_cast<double>(time.Fraction()) * 0x1p-64;
        if (fraction >= 1.0 || 1.0 - fraction <= 2.220446049250313e-16)
            fraction = 0;
        std::uint32_t shown = static_cast<std::uint32_t>(fraction * 1000 + 0.5);
        std::int64_t second = time.Seconds();
        if (shown >= 1000) {
            shown = 0;
            second = static_cast<std::int64_t>(static_cast<std::uint64_t>(second) + 1);
        }
        WideBuffer digits;
        digits.Put(separator);
        const wchar_t three[] = {static_cast<wchar_t>(L'0' + shown / 100), static_cast<wchar_t>(L'0' + shown / 10 % 10),
                                 static_cast<wchar_t>(L'0' + shown % 10), L'\0'};
        digits.Put(three);

        PutClock(format, clock, digits);
        if (AbsTime(second, 0).ToPosixTime(Rounding::TowardZero, posix) != 0)
            return 0;
        return Format(format, posix, out, room);
    }

private:
    static int Format(const WideBuffer& format, std::int64_t posix, char* out, int room)
    {
        const __time64_t when = posix;
        std::tm fields{};
        if (_localtime64_s(&fields, &when) != 0)
            return 0;
        wchar_t text[512];
        const std::size_t length = std::wcsftime(text, 512, format.text, &fields);
        return WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out, room, nullptr, nullptr);
    }

    // The fraction goes right after every %S or %#S.
    static void PutClock(WideBuffer& format, const wchar_t* clock, const WideBuffer& fraction)
    {
        for (const wchar_t* c = clock; *c; ++c) {
            format.Put(c, 1);
            if (*c != L'%' || !c[1])
                continue;
            if (c[1] == L'%') {
                format.Put(++c, 1);
                continue;
            }
            const wchar_t* letter = c[1] == L'#' ? c + 2 : c + 1;
            if (*letter == L'S') {
                format.Put(c + 1, static_cast<std::size_t>(letter - c));
                format.Put(fraction.text, fraction.length);
                c = letter;
            }
        }
    }

    UserLocaleText dateFormat{LOCALE_SSHORTDATE, 512, &LocalePictureToFormat};
    UserLocaleText timeFormat{LOCALE_STIMEFORMAT, 512, &LocalePictureToFormat};
    UserLocaleText decimal{LOCALE_SDECIMAL, 5, &EscapePercent};
};

// How each byte of the code page goes into a field: as itself, escaped, or
// as the first of a double-byte character. Built once per process.
class ByteKinds {
public:
    ByteKinds()
    {
        CPINFO info{};
        GetCPInfo(CP_ACP, &info);
        for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
            for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
                lead[b] = true;
        escapes['&'] = "&amp;";
        escapes['<'] = "&lt;";
        escapes['>'] = "&gt;";
        escapes['"'] = "&quot;";
    }
    bool lead[256] = {};
    const char* escapes[256] = {};
};

// Where each field of a row lies, and its width.
struct FieldPlace {
    std::uint32_t offset;
    std::uint32_t width;
};
constexpr FieldPlace kTime{42, 48}, kPriorityField{112, 6}, kModuleField{127, 255}, kLine{404, 6},
    kDescriptionField{419, 255};

// Left-aligned, cut between whole characters and escapes; the rest of the
// field stays blank.
void PutField(char* row, FieldPlace place, const char* text, int length)
{
    char* field = row + place.offset;
    const std::uint32_t width = place.width;
    static const ByteKinds kinds;
    std::uint32_t used = 0;
    for (int i = 0; i < length;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool doubleByte = kinds.lead[c] && i + 1 < length;
        const char* escape = doubleByte ? nullptr : kinds.escapes[c];
        const std::uint32_t n = escape ? static_cast<std::uint32_t>(std::strlen(escape)) : doubleByte ? 2 : 1;
        if (used + n > width)
            break;
        std::memcpy(field + used, escape ? escape : text + i, n);
        used += n;
        i += doubleByte ? 2 : 1;
    }
}

int PutDecimal(char* out, std::int64_t value)
{
    char digits[24];
    int n = 0;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    while (n)
        out[length++] = digits[--n];
    return length;
}

// The floor of EventLogFile::Write on a file already laid out.
class FloorLog {
public:
    explicit FloorLog(const std::wstring& path)
    {
        file.Open(TaskWString(path.c_str()), BinaryFile::ReadWrite);
        char counters[eventlog::kCountersBytes];
        if (file.Read(counters, sizeof counters) != int(sizeof counters) || !eventlog::ParseCounter(counters, count) ||
            !eventlog::ParseCounter(counters + eventlog::kCounterBytes, newest) ||
            !eventlog::ParseCounter(counters + 2 * eventlog::kCounterBytes, capacity))
            bench::Fail("the floor's log is not laid out");
        eventlog::MakeBlankRow(blankRow, eventlog::RowOpening::Newest);
    }

    // The row an entry writes, made before the clock starts.
    void MakeRow(char (&row)[eventlog::kRowBytes], AbsTime time, std::uint32_t priority, const char* source,
                 std::int32_t line, const char* message)
    {
        std::memcpy(row, blankRow, sizeof row);
        char text[512];
        PutField(row, kTime, text, timeText.Render(time, text, sizeof text));
        PutField(row, kPriorityField, text, PutDecimal(text, priority));
        PutField(row, kModuleField, source, static_cast<int>(std::strlen(source)));
        PutField(row, kLine, text, PutDecimal(text, line));
        PutField(row, kDescriptionField, message, static_cast<int>(std::strlen(message)));
    }

    // The calls no entry can avoid, with a row made beforehand.
    bool Write(const char (&row)[eventlog::kRowBytes], AbsTime time)
    {
        char picture[512];
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, sizeof picture);
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, picture, sizeof picture);
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, picture, 5);
        std::int64_t posix = 0;
        AbsTime(time.Seconds(), 0).ToPosixTime(Rounding::TowardZero, posix);
        const __time64_t when = posix;
        std::tm fields{};
        _localtime64_s(&fields, &when);

        if (newest != 0 && !WriteAt(eventlog::RowOffset(newest), eventlog::kPlainOpening, eventlog::kOpeningBytes))
            return false;
        newest = newest >= capacity ? 1 : newest + 1;
        if (count < capacity)
            ++count;
        if (!WriteAt(eventlog::RowOffset(newest), row, sizeof row))
            return false;
        char counters[eventlog::kCountersBytes];
        eventlog::FormatCounter(count, counters);
        eventlog::FormatCounter(newest, counters + eventlog::kCounterBytes);
        eventlog::FormatCounter(capacity, counters + 2 * eventlog::kCounterBytes);
        return WriteAt(0, counters, sizeof counters);
    }

private:
    bool WriteAt(std::uint32_t offset, const char* bytes, std::uint32_t n)
    {
        return file.Seek(static_cast<long>(offset), SEEK_SET) == static_cast<long>(offset) &&
               file.Write(bytes, n) == static_cast<int>(n);
    }

    BinaryFile file;
    std::uint32_t count = 0, newest = 0, capacity = 0;
    char blankRow[eventlog::kRowBytes];
    FloorTimeText timeText;
};

std::wstring TempPath(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kx-eventlog-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name + L".html";
}

std::string ReadAll(const std::wstring& path)
{
    BinaryFile file;
    file.Open(TaskWString(path.c_str()), 0);
    std::string bytes;
    char chunk[1 << 16];
    for (int got; (got = file.Read(chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
}

// Microseconds per entry of one run of `once`.
template <class Once>
double MicrosecondsEach(Once&& once)
{
    const double start = bench::Seconds();
    for (int i = 0; i < kEntriesPerRun; ++i)
        once(i);
    return 1e6 * (bench::Seconds() - start) / kEntriesPerRun;
}

struct LogFigures {
    double entry = 1e300, floor = 1e300, plain = 1e300;
};

LogFigures Measure(std::uint32_t capacity, AbsTime now)
{
    const std::wstring libraryPath = TempPath(L"library"), floorPath = TempPath(L"floor");
    LogFigures best;
    {
        EventLogFile log(TaskWString(libraryPath.c_str()), capacity, 0);
        {
            EventLogFile layout(TaskWString(floorPath.c_str()), capacity, 0);
        }
        FloorLog floor(floorPath);
        static char rows[kEntriesPerRun][eventlog::kRowBytes];
        for (int i = 0; i < kEntriesPerRun; ++i)
            floor.MakeRow(rows[i], now, kPriority, kModule, i, kDescription.c_str());
        if (!log.IsOpen())
            bench::Fail("cannot open the log");

        // The plain write puts back the bytes that stand there, so that the
        // file stays comparable.
        BinaryFile plainFile;
        plainFile.Open(TaskWString(libraryPath.c_str()), BinaryFile::ReadWrite);
        const long plainOffset = static_cast<long>(eventlog::RowOffset(capacity / 2 + 1));
        char row[eventlog::kRowBytes];

        for (int run = 0; run < kRuns; ++run) {
            best.entry = std::min(best.entry, MicrosecondsEach([&](int i) {
                                      if (!log.Write(now, kPriority, kModule, i, kDescription.c_str()))
                                          bench::Fail("an entry was not written");
                                  }));
            best.floor = std::min(best.floor, MicrosecondsEach([&](int i) {
                                      if (!floor.Write(rows[i], now))
                                          bench::Fail("the floor's entry was not written");
                                  }));
            if (plainFile.Seek(plainOffset, SEEK_SET) != plainOffset ||
                plainFile.Read(row, sizeof row) != int(sizeof row))
                bench::Fail("cannot read a row");
            best.plain = std::min(best.plain, MicrosecondsEach([&](int) {
                                      plainFile.Seek(plainOffset, SEEK_SET);
                                      if (plainFile.Write(row, sizeof row) != int(sizeof row))
                                          bench::Fail("a plain write failed");
                                  }));
        }
    }
    if (ReadAll(libraryPath) != ReadAll(floorPath))
        bench::Fail("the floor's log differs from the library's");
    DeleteFileW(libraryPath.c_str());
    DeleteFileW(floorPath.c_str());
    return best;
}

} // namespace

int main()
{
    const AbsTime now = AbsTime::Now();
    std::printf("event-log entry, us per entry (best of %d runs of %s entries, the three by turns)\n", kRuns,
                bench::Grouped(kEntriesPerRun).c_str());
    std::printf("  %10s  %8s  %8s  %8s  %12s  %12s  %12s\n", "capacity", "entry", "floor", "plain", "entry/plain",
                "floor/plain", "entry/floor");
    const std::uint32_t capacities[] = {100, 100000};
    LogFigures figures[2];
    for (int i = 0; i < 2; ++i) {
        figures[i] = Measure(capacities[i], now);
        const LogFigures& f = figures[i];
        std::printf("  %10s  %8.3f  %8.3f  %8.3f  %11.2fx  %11.2fx  %11.2fx\n", bench::Grouped(capacities[i]).c_str(),
                    f.entry, f.floor, f.plain, f.entry / f.plain, f.floor / f.plain, f.entry / f.floor);
        std::fflush(stdout);
    }
    std::printf("  scaling 100,000/100: entry %.2f, floor %.2f (a capacity of 100,000 keeps 99,999 rows)\n",
                figures[1].entry / figures[0].entry, figures[1].floor / figures[0].floor);

    // As an entry makes it: the pictures read, their translations remembered.
    UserPictureFormat date = UserDateFormat(), clock = UserTimeFormat();
    const double timeText = MicrosecondsEach([&](int) {
        wchar_t text[kTimeTextRoom];
        const wchar_t* const dateFormat = date.Get().CStr();
        AbsTimeToText(now, dateFormat, clock.Get().CStr(), 3, TimeZoneRule::LocalByRuntime, false, nullptr,
                      kUserDecimalSeparator, text);
    });
    std::printf("  time text alone (AbsTimeToText): %.3f us, %.0f%% of an entry at capacity 100\n", timeText,
                100.0 * timeText / figures[0].entry);
    return 0;
}
