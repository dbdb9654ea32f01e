#include "kx/orka/osdep/AbsTimeToString.h"

#include <windows.h>

#include <cfloat>
#include <ctime>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/FormatCalendarFields.h"
#include "kx/orka/osdep/GetSystemDateFormat.h"
#include "kx/orka/osdep/GetSystemTimeFormat.h"
#include "kx/orka/osdep/OSException.h"

namespace kx::orka::osdep {

namespace {

constexpr const char* kSource = "kx\\orka\\osdep\\AbsTimeToString";
constexpr std::uint32_t kMaxFractionDigits = 6;
constexpr std::uint32_t kLongestText = 511;

[[noreturn]] void ThrowOutOfRange(std::uint32_t line)
{
    throw exception::WithLocation(exception::OutOfRange(), kSource, line);
}

// The separator as format text: a percent sign in it must print as itself.
TaskWString DecimalSeparator(std::int32_t choice)
{
    if (choice == 1)
        return TaskWString(L".");
    if (choice == 2)
        return TaskWString(L",");
    char separator[5];
    const int count = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
    if (count < 1)
        throw exception::WithLocation(WinError(), kSource, __LINE__);
    const TaskWString wide = AnsiToWide(separator, static_cast<std::uint32_t>(count - 1), "");
    TaskWString escaped;
    for (const wchar_t* c = wide.Begin(); c != wide.End(); ++c)
        escaped.Append(*c == L'%' ? L"%%" : TaskWString(c, c + 1).CStr());
    return escaped;
}

// The shown digits of the fraction of a second. The stamp becomes its whole
// second, one later when the digits round up to a full second, so that the
// calendar fields agree with the digits.
TaskWString FractionText(AbsTime& time, std::uint32_t digits, std::int32_t separatorChoice)
{
    std::uint32_t scale = 1;
    for (std::uint32_t i = 0; i < digits; ++i)
        scale *= 10;

    // The part of the second that has passed, so a stamp before the epoch
    // counts forward from its second as any other.
    double fraction = static_cast<double>(time.Fraction()) * 0x1p-64;
    if (fraction >= 1.0 || 1.0 - fraction <= DBL_EPSILON)
        fraction = 0;
    std::uint32_t shown = static_cast<std::uint32_t>(fraction * scale + 0.5);
    std::int64_t second = time.Seconds();
    if (shown >= scale) {
        shown = 0;
        second = static_cast<std::int64_t>(static_cast<std::uint64_t>(second) + 1);
    }
    time = AbsTime(second, 0);

    wchar_t number[kMaxFractionDigits + 1];
    for (std::uint32_t i = digits; i-- > 0; shown /= 10)
        number[i] = static_cast<wchar_t>(L'0' + shown % 10);
    number[digits] = L'\0';
    TaskWString text = DecimalSeparator(separatorChoice);
    text.Append(number);
    return text;
}

// The fraction goes right after every seconds conversion, %S or %#S.
TaskWString InsertFraction(const TaskWString& format, const TaskWString& fraction)
{
    TaskWString result;
    const std::uint32_t n = format.Length();
    for (std::uint32_t i = 0; i < n; ++i) {
        result.Append(format.Begin() + i, 1);
        if (format[i] != L'%' || i + 1 >= n)
            continue;
        if (format[i + 1] == L'%') { // a printed percent sign, not a conversion
            result.Append(L"%", 1);
            ++i;
            continue;
        }
        const std::uint32_t letter = format[i + 1] == L'#' ? i + 2 : i + 1;
        if (letter < n && format[letter] == L'S') {
            result.Append(format.Begin() + i + 1, letter - i);
            result.Append(fraction);
            i = letter;
        }
    }
    return result;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::tm CalendarFields(const SYSTEMTIME& system)
{
    static const int daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::tm fields{};
    fields.tm_sec = system.wSecond;
    fields.tm_min = system.wMinute;
    fields.tm_hour = system.wHour;
    fields.tm_mday = system.wDay;
    fields.tm_mon = system.wMonth - 1;
    fields.tm_year = system.wYear - 1900;
    fields.tm_wday = system.wDayOfWeek;
    fields.tm_yday = daysBeforeMonth[(system.wMonth - 1) % 12] + system.wDay - 1 +
                     (system.wMonth > 2 && IsLeapYear(system.wYear) ? 1 : 0);
    fields.tm_isdst = -1;
    return fields;
}

std::tm CalendarFromFileTime(AbsTime time, bool toLocal)
{
    std::int64_t ticks;
    if (time.ToFileTime(ticks) != 0 || ticks < 0)
        ThrowOutOfRange(__LINE__);
    FILETIME fileTime{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    if (toLocal) {
        FILETIME utc = fileTime;
        if (!FileTimeToLocalFileTime(&utc, &fileTime))
            ThrowOutOfRange(__LINE__);
    }
    SYSTEMTIME system;
    if (!FileTimeToSystemTime(&fileTime, &system) || system.wYear > 9999)
        ThrowOutOfRange(__LINE__);
    return CalendarFields(system);
}

std::tm CalendarFromRuntime(AbsTime time, Rounding rounding)
{
    std::int64_t posix;
    if (time.ToPosixTime(rounding, posix) != 0)
        ThrowOutOfRange(__LINE__);
    const __time64_t when = posix;
    std::tm fields{};
    if (_localtime64_s(&fields, &when) != 0)
        ThrowOutOfRange(__LINE__);
    return fields;
}

std::tm CalendarTime(AbsTime time, TimeZoneRule timeZone, bool fractionShown)
{
    switch (timeZone) {
    case TimeZoneRule::Utc: return CalendarFromFileTime(time, false);
    case TimeZoneRule::LocalByFileTime: return CalendarFromFileTime(time, true);
    default: return CalendarFromRuntime(time, fractionShown ? Rounding::TowardZero : Rounding::NearestEven);
    }
}

} // namespace

TaskWString AbsTimeToString(AbsTime time, const wchar_t* dateFormat, const wchar_t* timeFormat,
                            std::uint32_t fractionDigits, TimeZoneRule timeZone, bool timeFirst,
                            const wchar_t* suffix, std::int32_t decimalSeparator)
{
    if (fractionDigits > kMaxFractionDigits)
        throw exception::WithLocation(exception::InvalidArgument(), kSource, __LINE__);
    if (time.IsMissing())
        return TaskWString();

    const TaskWString date = dateFormat ? TaskWString(dateFormat) : GetSystemDateFormat();
    TaskWString clock = timeFormat ? TaskWString(timeFormat) : GetSystemTimeFormat();
    if (suffix && *suffix && !clock.Empty())
        clock = clock + TaskWString(L" ") + TaskWString(suffix);
    const bool fractionShown = fractionDigits != 0 && !clock.Empty();
    if (fractionShown)
        clock = InsertFraction(clock, FractionText(time, fractionDigits, decimalSeparator));

    const TaskWString& first = timeFirst ? clock : date;
    const TaskWString& second = timeFirst ? date : clock;
    TaskWString format = first;
    if (!first.Empty() && !second.Empty())
        format.Append(L" ", 1);
    format.Append(second);

    TaskWString text = FormatCalendarFields(format, CalendarTime(time, timeZone, fractionShown));
    if (text.Length() > kLongestText)
        throw exception::WithLocation(exception::BufferOverflow(), kSource, __LINE__);
    return text;
}

} // namespace kx::orka::osdep
