/*
 * Turns a time stamp into wide text in a fixed buffer by filling date and time format pictures
 * from calendar fields. When fraction digits are asked for and a clock is shown, FractionText
 * first rounds the stamp to its displayed precision and builds the separator and digits, so the
 * calendar fields come from the adjusted whole second. The fields come from one of three paths
 * chosen by the time-zone rule: UTC or local through Windows file times, or local through the C
 * runtime. CalendarText then writes date, clock and optional suffix in the requested order, and
 * overflow is checked once at the end.
 */
#include "kx/orka/osdep/AbsTimeToString.h"

#include <windows.h>

#include <cfloat>
#include <ctime>
#include <optional>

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

[[noreturn]] void ThrowOutOfRange(std::uint32_t line)
{
    throw exception::WithLocation(exception::OutOfRange(), kSource, line);
}

// Room for the fraction's text: a separator of up to four characters and
// six digits.
constexpr std::uint32_t kFractionRoom = 4 + kMaxFractionDigits;

std::uint32_t UserDecimalSeparator(wchar_t* separator)
{
    // Five bytes hold a separator of up to four characters plus its NUL; the returned count
    // includes the NUL, hence count - 1 below.
    char bytes[5];
    const int count = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, bytes, sizeof bytes);
    if (count < 1)
        throw exception::WithLocation(WinError(), kSource, __LINE__);
    const std::uint32_t length = static_cast<std::uint32_t>(count - 1);
    const std::uint32_t converted = TryAnsiToWide(bytes, length, separator, 4, "");
    if (converted == 0 && length != 0)
        throw exception::WithLocation(WinError(), kSource, __LINE__);
    return converted;
}

std::uint32_t DecimalSeparator(std::int32_t choice, wchar_t* separator)
{
    // Choice 1 gives a period, 2 a comma, any other value the user's locale separator.
    if (choice != 1 && choice != 2)
        return UserDecimalSeparator(separator);
    separator[0] = choice == 1 ? L'.' : L',';
    return 1;
}

// The separator and the shown digits of the fraction of a second; returns
// their length. The stamp becomes its whole second, one later when the
// digits round up to a full second, so that the calendar fields agree with
// the digits.
std::uint32_t FractionText(AbsTime& time, std::uint32_t digits, std::int32_t separatorChoice,
                           wchar_t (&text)[kFractionRoom])
{
    std::uint32_t scale = 1;
    for (std::uint32_t i = 0; i < digits; ++i)
        scale *= 10;

    // The part of the second that has passed, so a stamp before the epoch
    // counts forward from its second as any other.
    double fraction = static_cast<double>(time.Fraction()) * 0x1p-64;
    if (fraction >= 1.0 || 1.0 - fraction <= DBL_EPSILON)
        fraction = 0;
    // With 3 digits a fraction of 0.9996 gives 999.6 + 0.5, so shown is 1000 and reaches scale;
    // the digits become 000 and the stamp moves to the next second.
    std::uint32_t shown = static_cast<std::uint32_t>(fraction * scale + 0.5);
    std::int64_t second = time.Seconds();
    if (shown >= scale) {
        shown = 0;
        // Added as unsigned so the step past the largest second wraps instead of overflowing a
        // signed value.
        second = static_cast<std::int64_t>(static_cast<std::uint64_t>(second) + 1);
    }
    // Only the whole second is kept, so later conversions cannot round the stamp across a second
    // again.
    time = AbsTime(second, 0);

    const std::uint32_t length = DecimalSeparator(separatorChoice, text) + digits;
    // Digits are written right to left, ending just after the separator: separator '.', 3 digits
    // and shown 45 give .045.
    for (std::uint32_t i = length; i-- > length - digits; shown /= 10)
        text[i] = static_cast<wchar_t>(L'0' + shown % 10);
    return length;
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
    // Days of the months before, the day itself, and one leap day after February: 1 March 2024
    // gives 59 + 0 + 1 = 60.
    fields.tm_yday = daysBeforeMonth[(system.wMonth - 1) % 12] + system.wDay - 1 +
                     (system.wMonth > 2 && IsLeapYear(system.wYear) ? 1 : 0);
    fields.tm_isdst = -1;
    return fields;
}

std::tm CalendarFromFileTime(AbsTime time, bool toLocal)
{
    std::int64_t ticks;
    // Stamps before 1601 or beyond the tick range are out of range, as are years past 9999 below.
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
    // The runtime path rounds to the nearest second only when no fraction is shown; with a
    // fraction the stamp is already a whole second.
    default: return CalendarFromRuntime(time, fractionShown ? Rounding::TowardZero : Rounding::NearestEven);
    }
}

} // namespace

std::uint32_t AbsTimeToText(AbsTime time, const wchar_t* dateFormat, const wchar_t* timeFormat,
                            std::uint32_t fractionDigits, TimeZoneRule timeZone, bool timeFirst, const wchar_t* suffix,
                            std::int32_t decimalSeparator, wchar_t (&text)[kTimeTextRoom])
{
    // At most six fraction digits fit kFractionRoom.
    if (fractionDigits > kMaxFractionDigits)
        throw exception::WithLocation(exception::InvalidArgument(), kSource, __LINE__);
    text[0] = L'\0';
    // The missing stamp yields empty text rather than a date.
    if (time.IsMissing())
        return 0;

    // System formats live in these optionals for the whole call, keeping the CStr pointers taken
    // from them valid.
    std::optional<TaskWString> systemDate, systemTime;
    if (!dateFormat)
        dateFormat = systemDate.emplace(GetSystemDateFormat()).CStr();
    if (!timeFormat)
        timeFormat = systemTime.emplace(GetSystemTimeFormat()).CStr();
    // An empty time format means no clock: then no fraction, no suffix and no separating space.
    const bool clockShown = *timeFormat != L'\0';
    const bool fractionShown = fractionDigits != 0 && clockShown;
    wchar_t fraction[kFractionRoom];
    const std::uint32_t fractionLength =
        fractionShown ? FractionText(time, fractionDigits, decimalSeparator, fraction) : 0;

    CalendarText out(CalendarTime(time, timeZone, fractionShown), text);
    const auto appendDate = [&] { out.AppendFormat(dateFormat); };
    const auto appendClock = [&] {
        // The same fraction text and length go to the time format and to the suffix.
        const wchar_t* const afterSeconds = fractionShown ? fraction : nullptr;
        out.AppendFormat(timeFormat, afterSeconds, fractionLength);
        if (suffix && *suffix && clockShown) {
            out.Append(L" ", 1);
            out.AppendFormat(suffix, afterSeconds, fractionLength);
        }
    };
    const auto appendSpace = [&] {
        if (*dateFormat != L'\0' && clockShown)
            out.Append(L" ", 1);
    };
    if (timeFirst) {
        appendClock();
        appendSpace();
        appendDate();
    } else {
        appendDate();
        appendSpace();
        appendClock();
    }
    // Overflow is checked once, after all parts are written.
    if (!out.Fits())
        throw exception::WithLocation(exception::BufferOverflow(), kSource, __LINE__);
    return out.Length();
}

TaskWString AbsTimeToString(AbsTime time, const wchar_t* dateFormat, const wchar_t* timeFormat,
                            std::uint32_t fractionDigits, TimeZoneRule timeZone, bool timeFirst, const wchar_t* suffix,
                            std::int32_t decimalSeparator)
{
    wchar_t text[kTimeTextRoom];
    const std::uint32_t length = AbsTimeToText(time, dateFormat, timeFormat, fractionDigits, timeZone, timeFirst,
                                               suffix, decimalSeparator, text);
    // Copies exactly the written units into a task string.
    return TaskWString(text, text + length);
}

} // namespace kx::orka::osdep
