/*
 * Tests the AbsTime stamp, a signed 64-bit count of seconds since 1904-01-01 UTC plus a 64-bit
 * binary fraction, and the code that renders it as text. The helpers build stamps from Windows
 * calendar moments through SystemTimeToFileTime, so the epoch checks rest on the operating
 * system's own calendar. Utc renders through AbsTimeToString under the UTC rule, and most
 * formatting cases go through it. The cases cover arithmetic, conversion to doubles and units,
 * translation of locale pictures, fractional digits, carry into the calendar, time-zone rules and
 * refused input. Some cases rely on the runner's English (United States) locale and TZ=UTC.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <cmath>
#include <ctime>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "Catch.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/AbsTimeToString.h"
#include "kx/orka/osdep/FormatCalendarFields.h"
#include "kx/orka/osdep/GetSystemDateFormat.h"
#include "kx/orka/osdep/GetSystemTimeFormat.h"
#include "kx/orka/osdep/LocalePictureToFormat.h"

using kx::orka::TaskWString;
using namespace kx::orka::osdep;
namespace ex = kx::orka::exception;

namespace {

// The fraction counts units of 2^-64 s, so the top bit alone is half a second: AbsTime(1, kHalf)
// is 1.5 s.
constexpr std::uint64_t kHalf = std::uint64_t(1) << 63;
constexpr std::uint64_t kAllOnes = ~std::uint64_t(0);

// Copies the range from Begin to End, so the result does not depend on a terminating NUL.
std::wstring Text(const TaskWString& s)
{
    return std::wstring(s.Begin(), s.End());
}

// Returns the 100 ns tick count of a UTC calendar moment. The day of week is left 0 because
// SystemTimeToFileTime ignores it. REQUIRE stops the test if the date is invalid, for example a 29
// February in a common year.
std::uint64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    const SYSTEMTIME system{year, month, 0, day, hour, minute, second, 0};
    FILETIME fileTime;
    REQUIRE(SystemTimeToFileTime(&system, &fileTime));
    // Joins the two 32-bit halves of FILETIME into one tick count.
    return (std::uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

// A UTC moment plus some ticks of 100 ns.
AbsTime At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, std::int64_t ticks = 0)
{
    // The ticks are added before the conversion, so they are in 100 ns units: 5000000 ticks is 0.5
    // s.
    return AbsTime::FromFileTime(FileTimeOf(year, month, day, hour, minute, second) + ticks);
}

// The defaults are 3 digits, date before time, no suffix and separator 1. The rows below show that
// separator 1 writes '.' and separator 2 writes ','.
std::wstring Utc(AbsTime time, const wchar_t* date, const wchar_t* clock, std::uint32_t digits = 3,
                 bool timeFirst = false, const wchar_t* suffix = nullptr, std::int32_t separator = 1)
{
    return Text(AbsTimeToString(time, date, clock, digits, TimeZoneRule::Utc, timeFirst, suffix, separator));
}

// Checks both halves, so stamps with equal seconds but different fractions do not match.
bool Same(AbsTime a, std::int64_t seconds, std::uint64_t fraction)
{
    return a.Seconds() == seconds && a.Fraction() == fraction;
}

} // namespace

TEST_CASE("time stamps add, negate, compare and shift as 128-bit two's-complement numbers")
{
    // A fraction of all ones plus 2^-64 wraps to 0 and carries 1 into the seconds.
    CHECK(Same(AbsTime(0, kAllOnes) + AbsTime(0, 1), 1, 0));
    CHECK(Same(AbsTime(1, 0) - AbsTime(0, 1), 0, kAllOnes));
    // -2^-64 s is stored as -1 s plus a fraction of (1 - 2^-64) s, so the fraction is never
    // negative.
    CHECK(Same(-AbsTime(0, 1), -1, kAllOnes));
    CHECK(Same(-AbsTime(2, 0), -2, 0));
    // Missing sorts below (INT64_MIN, 1), negates to itself and converts to -2^63. In each of
    // these it behaves as the most negative stamp.
    CHECK(-AbsTime::Missing() == AbsTime::Missing());
    // Addition wraps instead of saturating: one unit past Largest lands on (INT64_MIN, 0).
    CHECK(Same(AbsTime::Largest() + AbsTime(0, 1), INT64_MIN, 0));

    // The seconds compare as signed values and the fraction as unsigned, so (-1, all ones) is just
    // below zero.
    CHECK(AbsTime(-1, kAllOnes) < AbsTime(0, 0));
    CHECK(AbsTime(0, kAllOnes) < AbsTime(1, 0));
    CHECK(AbsTime::Missing() < AbsTime(INT64_MIN, 1));
    CHECK(AbsTime(3, 5) >= AbsTime(3, 5));

    // Shifts move bits across the seconds/fraction boundary as if they were one 128-bit number.
    CHECK(Same(AbsTime(0, kHalf) << 1, 1, 0));
    CHECK(Same(AbsTime(0, 1) << 64, 1, 0));
    CHECK(Same(AbsTime(0, 1) << 127, INT64_MIN, 0));
    // A right shift fills from the sign. For example, -2 s shifted right by 65 is -2^-64 s, which
    // is stored as (-1, all ones).
    CHECK(Same(AbsTime(-2, 0) >> 1, -1, 0));
    CHECK(Same(AbsTime(-2, 0) >> 65, -1, kAllOnes));
    CHECK(Same(AbsTime(1, 0) >> 64, 0, 1));

    // Word(0) is the low 32 bits of the fraction, and Word(3) is the high 32 bits of the seconds.
    const AbsTime words(static_cast<std::int64_t>(0x4444444433333333), 0x2222222211111111);
    CHECK(words.Word(0) == 0x11111111u);
    CHECK(words.Word(1) == 0x22222222u);
    CHECK(words.Word(2) == 0x33333333u);
    CHECK(words.Word(3) == 0x44444444u);
}

TEST_CASE("time stamps and doubles")
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Negative values floor: -1.5 is -2 s plus a half. A value below 2^-64, such as 1e-30,
    // truncates to 0. Infinities, NaNs by their sign and magnitudes beyond the range saturate to
    // the largest or smallest stamp.
    const struct {
        double value;
        std::int64_t seconds;
        std::uint64_t fraction;
    } rows[] = {
        {1.5, 1, kHalf},
        {-1.5, -2, kHalf},
        {0x1p-64, 0, 1},
        {-0x1p-64, -1, kAllOnes},
        {1e-30, 0, 0},
        {0x1p62, std::int64_t(1) << 62, 0},
        {infinity, INT64_MAX, kAllOnes},
        {-infinity, INT64_MIN, 0},
        {std::copysign(std::nan(""), 1.0), INT64_MAX, kAllOnes},
        {std::copysign(std::nan(""), -1.0), INT64_MIN, 0},
        {1e40, INT64_MAX, kAllOnes},
        {-1e40, INT64_MIN, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.value);
        CHECK(Same(AbsTime::FromDouble(row.value), row.seconds, row.fraction));
    }

    CHECK(AbsTime(1, kHalf).ToDouble() == 1.5);
    CHECK(AbsTime(-2, kHalf).ToDouble() == -1.5);
    CHECK(AbsTime(0, 1).ToDouble() == 0x1p-64);
    // Missing converts to -2^63, the smallest whole number of seconds.
    CHECK(AbsTime::Missing().ToDouble() == -0x1p63);
}

TEST_CASE("time stamps convert to counts of units with the chosen rounding")
{
    using U = TimeUnit;
    using R = Rounding;
    // NearestEven breaks ties toward even: 1.5 s and 2.5 s both give 2, and one unit above 2.5 s
    // gives 3. TowardZero truncates, so -1.5 s gives -1. For minutes, 150 s is 2.5 min and gives
    // 2, while 90 s is 1.5 min and also gives 2. For 10 s, 1e19 attoseconds exceeds int64, so the
    // status is kTimeOutOfRange. An unknown unit or rounding mode gives kTimeUnknownUnit.
    const struct {
        AbsTime time;
        U unit;
        R rounding;
        std::int32_t status;
        std::int64_t count;
    } rows[] = {
        {AbsTime(1, kHalf), U::Seconds, R::NearestEven, 0, 2},
        {AbsTime(2, kHalf), U::Seconds, R::NearestEven, 0, 2},
        {AbsTime(2, kHalf + 1), U::Seconds, R::NearestEven, 0, 3},
        {AbsTime(2, kAllOnes), U::Seconds, R::TowardZero, 0, 2},
        {AbsTime(-2, kHalf), U::Seconds, R::NearestEven, 0, -2},
        {AbsTime(-2, kHalf), U::Seconds, R::TowardZero, 0, -1},
        {AbsTime(0, kHalf), U::Milliseconds, R::NearestEven, 0, 500},
        {AbsTime(3, 0), U::FileTimeTicks, R::NearestEven, 0, 30000000},
        {AbsTime(1, 0), U::Attoseconds, R::NearestEven, 0, 1000000000000000000},
        {AbsTime(90, 0), U::Minutes, R::NearestEven, 0, 2},
        {AbsTime(150, 0), U::Minutes, R::NearestEven, 0, 2},
        {AbsTime(150, 1), U::Minutes, R::NearestEven, 0, 3},
        {AbsTime(150, 0), U::Minutes, R::TowardZero, 0, 2},
        {AbsTime(-90, 0), U::Minutes, R::NearestEven, 0, -2},
        {AbsTime(7200, 0), U::Hours, R::TowardZero, 0, 2},
        {AbsTime(3 * 86400 - 1, 0), U::Days, R::TowardZero, 0, 2},
        {AbsTime::Missing(), U::Seconds, R::NearestEven, 0, INT64_MIN},
        {AbsTime(10, 0), U::Attoseconds, R::NearestEven, kTimeOutOfRange, 0},
        {AbsTime::Largest(), U::Seconds, R::NearestEven, kTimeOutOfRange, 0},
        {AbsTime(1, 0), static_cast<U>(99), R::NearestEven, kTimeUnknownUnit, 0},
        {AbsTime(1, 0), U::Seconds, static_cast<R>(3), kTimeUnknownUnit, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.time.Seconds());
        CAPTURE(static_cast<int>(row.unit));
        // Seeded with -7 to show that a call returning a non-zero status leaves the output
        // unchanged.
        std::int64_t count = -7;
        CHECK(row.time.ToUnits(row.unit, row.rounding, count) == row.status);
        CHECK(count == (row.status == 0 ? row.count : -7));
    }
}

TEST_CASE("time stamps and Windows file times meet at the 1904 and 1970 epochs")
{
    CHECK(Same(At(1904, 1, 1, 0, 0, 0), 0, 0));
    // 1904 to 1970 spans 66 years with 17 leap days, so 24107 days × 86400 s = 2082844800 s.
    CHECK(Same(At(1970, 1, 1, 0, 0, 0), 2082844800, 0));
    CHECK(Same(At(1904, 1, 1, 0, 0, 0, 5000000), 0, kHalf));
    CHECK(At(1903, 12, 31, 23, 59, 59).Seconds() == -1);

    // The fraction of 1234567 ticks checks that a sub-second part survives the round trip to file
    // time exactly.
    const std::uint64_t ticks = FileTimeOf(2024, 2, 29, 13, 5, 9) + 1234567;
    std::int64_t back = 0;
    REQUIRE(AbsTime::FromFileTime(ticks).ToFileTime(back) == 0);
    CHECK(static_cast<std::uint64_t>(back) == ticks);

    std::int64_t posix = -1;
    // The moment is 86400.7 s after 1970. NearestEven gives 86401 and TowardZero gives 86400.
    REQUIRE(At(1970, 1, 2, 0, 0, 0, 7000000).ToPosixTime(Rounding::NearestEven, posix) == 0);
    CHECK(posix == 86401);
    REQUIRE(At(1970, 1, 2, 0, 0, 0, 7000000).ToPosixTime(Rounding::TowardZero, posix) == 0);
    CHECK(posix == 86400);

    // Now is later than this test was written and earlier than year 3000.
    CHECK(AbsTime::Now() > At(2024, 1, 1, 0, 0, 0));
    CHECK(AbsTime::Now() < At(3000, 1, 1, 0, 0, 0));
}

TEST_CASE("locale pictures become wcsftime formats")
{
    // Single letters map to the no-leading-zero '#' form, and t or tt maps to %p. Runs longer than
    // a field allows, and era letters (gg), produce nothing. Quoted text is copied without its
    // quotes, adjacent quoted runs join, and an unclosed quote runs to the end. A literal % is
    // doubled for wcsftime.
    const struct {
        const wchar_t* picture;
        const wchar_t* format;
    } rows[] = {
        {L"M/d/yyyy", L"%#m/%#d/%Y"},
        {L"h:mm:ss tt", L"%#I:%M:%S %p"},
        {L"HH:mm:ss", L"%H:%M:%S"},
        {L"H:m:s t", L"%#H:%#M:%#S %p"},
        {L"dddd, MMMM dd, yy", L"%A, %B %d, %y"},
        {L"ddd MMM y", L"%a %b %#y"},
        {L"yyy|ddddd|MMMMM|hhh|HHH|mmm|sss|ttt", L"|||||||"},
        {L"gg yyyy", L" %Y"},
        {L"h 'h' 'o''clock'", L"%#I h oclock"},
        {L"HH 'Uhr", L"%H Uhr"},
        {L"yyyy.MM.dd", L"%Y.%m.%d"},
        {L"H'%'mm 100%", L"%#H%%%M 100%%"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        CAPTURE(Narrow(row.picture));
        CHECK(Text(LocalePictureToFormat(row.picture)) == row.format);
    }

    // The test runner's locale is English (United States).
    CHECK(Text(GetSystemDateFormat()) == L"%#m/%#d/%Y");
    CHECK(Text(GetSystemTimeFormat()) == L"%#I:%M:%S %p");
}

TEST_CASE("time stamps render in the given formats with a fraction of a second")
{
    // 450000 ticks is 45 ms, so three digits write .045.
    const AbsTime leapDay = At(2024, 2, 29, 13, 5, 9, 450000);
    // Digits 0 drop both the separator and the fraction, and extra digits are zero-padded. The
    // fraction follows every seconds field (%S or %#S) but not an escaped %%S. A suffix or
    // timeFirst has no effect when the clock format is empty. Null formats use the system formats.
    const struct {
        const wchar_t* date;
        const wchar_t* clock;
        std::uint32_t digits;
        bool timeFirst;
        const wchar_t* suffix;
        std::int32_t separator;
        const wchar_t* text;
    } rows[] = {
        {L"%Y-%m-%d", L"%H:%M:%S", 3, false, nullptr, 1, L"2024-02-29 13:05:09.045"},
        {L"%Y-%m-%d", L"%H:%M:%S", 3, true, nullptr, 1, L"13:05:09.045 2024-02-29"},
        {L"%Y-%m-%d", L"%H:%M:%S", 3, false, nullptr, 2, L"2024-02-29 13:05:09,045"},
        {L"%Y-%m-%d", L"%H:%M:%S", 0, false, nullptr, 1, L"2024-02-29 13:05:09"},
        {L"%Y-%m-%d", L"%H:%M:%S", 6, false, nullptr, 1, L"2024-02-29 13:05:09.045000"},
        {L"%Y-%m-%d", L"%H:%M:%S", 1, false, nullptr, 1, L"2024-02-29 13:05:09.0"},
        {L"", L"%#S|%S|%%S", 1, false, nullptr, 1, L"9.0|09.0|%S"},
        {L"%Y-%m-%d", L"%H:%M:%S", 3, false, L"UTC", 1, L"2024-02-29 13:05:09.045 UTC"},
        {L"%Y-%m-%d", L"", 3, false, L"UTC", 1, L"2024-02-29"},
        {L"%Y-%m-%d", L"", 3, true, nullptr, 1, L"2024-02-29"},
        {L"", L"%H:%M", 3, false, nullptr, 1, L"13:05"},
        {L"%a %j %b", L"", 0, false, nullptr, 1, L"Thu 060 Feb"},
        // Literal text stands as it is, whatever its characters.
        {L"%Y \u20ac %m", L"%H:%M:%S", 3, false, nullptr, 1, L"2024 \u20ac 02 13:05:09.045"},
        {L"%#d.%m.%Y \u0433.", L"%#H:%M:%S \u0447.", 3, false, nullptr, 2, L"29.02.2024 \u0433. 13:05:09,045 \u0447."},
        {L"%Y\u5e74%#m\u6708%#d\u65e5", L"%H\u6642", 0, true, nullptr, 1, L"13\u6642 2024\u5e742\u670829\u65e5"},
        {L"%%%Y%%", L"%S%%", 1, false, nullptr, 1, L"%2024% 09.0%"},
        {nullptr, nullptr, 3, false, nullptr, 1, L"2/29/2024 1:05:09.045 PM"},
        {nullptr, nullptr, 3, false, nullptr, kUserDecimalSeparator, L"2/29/2024 1:05:09.045 PM"},
    };
    for (const auto& row : rows) {
        CAPTURE(Narrow(row.text));
        CHECK(Utc(leapDay, row.date, row.clock, row.digits, row.timeFirst, row.suffix, row.separator) == row.text);
    }
}

TEST_CASE("the numbers of the calendar are written as the runtime writes them")
{
    // Each field through its range, the others fixed; years outside 1900 to
    // 9999 are left to the runtime.
    const auto render = [](const std::tm& fields, const wchar_t* format) {
        // CalendarText writes into this caller-owned buffer of kCalendarTextRoom characters, and
        // Length gives the number of characters written.
        wchar_t text[kCalendarTextRoom];
        CalendarText out(fields, text);
        out.AppendFormat(format);
        return std::wstring(text, out.Length());
    };
    const auto runtime = [](const std::tm& fields, const wchar_t* format) {
        wchar_t text[512];
        // wcsftime returns the number of characters written, which is 0 on overflow, so the
        // reference string is exactly its output.
        return std::wstring(text, std::wcsftime(text, 512, format, &fields));
    };
    // The fields are sec, min, hour, mday, mon counted from 0, years since 1900, weekday (4 is
    // Thursday), day of year counted from 0 and isdst.
    const std::tm base{9, 5, 13, 29, 1, 124, 4, 59, -1}; // 2024-02-29 13:05:09
    std::vector<std::tm> moments;
    // Each value yields a copy of base with only the member named by the pointer-to-member
    // changed.
    const auto vary = [&](int std::tm::*field, std::vector<int> values) {
        for (int value : values) {
            std::tm moment = base;
            moment.*field = value;
            moments.push_back(moment);
        }
    };
    vary(&std::tm::tm_sec, {0, 1, 9, 10, 59});
    vary(&std::tm::tm_min, {0, 7, 30, 59});
    vary(&std::tm::tm_hour, {0, 1, 9, 11, 12, 13, 21, 23});
    vary(&std::tm::tm_mday, {1, 9, 10, 31});
    vary(&std::tm::tm_mon, {0, 8, 9, 11});
    // -299 and 8099 are the years 1601 and 9999, the edges of the tested range.
    vary(&std::tm::tm_year, {-299, -1, 0, 1, 99, 100, 105, 124, 8099});
    for (const std::tm& moment : moments)
        for (const wchar_t* format :
             {L"%d", L"%#d", L"%m", L"%#m", L"%y", L"%#y", L"%Y", L"%#Y", L"%H", L"%#H", L"%I", L"%#I", L"%M", L"%#M",
              L"%S", L"%#S", L"%#m/%#d/%Y %#I:%M:%S %p", L"%Y-%m-%d %H%%%M %a %j"}) {
            CAPTURE(Narrow(format));
            CAPTURE(moment.tm_year);
            CHECK(render(moment, format) == runtime(moment, format));
        }
}

TEST_CASE("a fraction that rounds up to a full second carries into the calendar")
{
    // Rounding to three digits is to nearest: 0.9996 s becomes .000 of the next second and carries
    // through minute, hour, day and year, while 0.9994 s stays .999.
    const struct {
        AbsTime time;
        const wchar_t* text;
    } rows[] = {
        {At(2024, 3, 1, 10, 20, 30, 9996000), L"2024-03-01 10:20:31.000"},
        {At(2023, 12, 31, 23, 59, 59, 9996000), L"2024-01-01 00:00:00.000"},
        {At(2023, 12, 31, 23, 59, 59, 9994000), L"2023-12-31 23:59:59.999"},
        {At(2024, 3, 1, 10, 20, 30, 9999999), L"2024-03-01 10:20:31.000"},
        // Before 1904 the fraction counts forward from its second like any other.
        {At(1900, 1, 1, 0, 0, 0) - AbsTime(0, kHalf >> 1), L"1899-12-31 23:59:59.750"},
    };
    for (const auto& row : rows) {
        CAPTURE(Narrow(row.text));
        CHECK(Utc(row.time, L"%Y-%m-%d", L"%H:%M:%S") == row.text);
    }
}

TEST_CASE("the three time-zone rules agree on a computer that runs on UTC")
{
    // The test runner sets TZ=UTC.
    const AbsTime moment = At(2021, 7, 4, 18, 30, 15, 5000000);
    using Z = TimeZoneRule;
    // The rule value 77 is not one of the named rules, and it is also expected to give the same
    // text.
    for (const Z zone : {Z::Utc, Z::LocalByRuntime, Z::LocalByFileTime, static_cast<Z>(77)}) {
        CAPTURE(static_cast<std::int32_t>(zone));
        CHECK(Text(AbsTimeToString(moment, L"%Y-%m-%d", L"%H:%M:%S", 1, zone, false, nullptr, 1)) ==
              L"2021-07-04 18:30:15.5");
    }
    // Without digits the runtime's rule rounds to the nearest second.
    CHECK(Text(AbsTimeToString(moment, L"%d", L"%H:%M:%S", 0, Z::LocalByRuntime, false, nullptr, 1)) == L"04 18:30:16");
}

TEST_CASE("the missing time, bad arguments and times beyond the calendar")
{
    using Z = TimeZoneRule;
    // Missing renders as empty text under every rule, whatever the other arguments are.
    for (const Z zone : {Z::Utc, Z::LocalByRuntime, Z::LocalByFileTime})
        CHECK(Text(AbsTimeToString(AbsTime::Missing(), L"%Y", L"%H:%M:%S", 3, zone, true, L"x", 2)).empty());
    CHECK(Text(AbsTimeToString(AbsTime::Missing(), nullptr, nullptr, 0, Z::LocalByRuntime, false, nullptr, 0)).empty());

    const AbsTime moment = At(2024, 2, 29, 13, 5, 9);
    // Seven fractional digits are refused with InvalidArgument, and the exception records the
    // module path.
    const auto tooPrecise =
        CaughtFrom<ex::InvalidArgument>([&] { AbsTimeToString(moment, L"%Y", L"%S", 7, Z::Utc, false, nullptr, 1); });
    REQUIRE(tooPrecise);
    CHECK(std::string(tooPrecise->GetFile()) == "kx\\orka\\osdep\\AbsTimeToString");

    // The runtime's local time starts in 1970; file times end in year 30828,
    // the calendar at 9999.
    CHECK(CaughtFrom<ex::OutOfRange>(
        [&] { AbsTimeToString(At(1950, 6, 1, 0, 0, 0), L"%Y", L"", 0, Z::LocalByRuntime, false, nullptr, 1); }));
    // 400000000000 s after 1904 is past year 9999.
    CHECK(CaughtFrom<ex::OutOfRange>(
        [&] { AbsTimeToString(AbsTime(400000000000, 0), L"%Y", L"", 0, Z::Utc, false, nullptr, 1); }));
    CHECK(CaughtFrom<ex::OutOfRange>(
        [&] { AbsTimeToString(AbsTime::Largest(), L"%Y", L"", 0, Z::LocalByFileTime, false, nullptr, 1); }));
    // 1601 to 1904 is 110667 days, or 9561628800 s, so this stamp is one second before 1601-01-01.
    CHECK(CaughtFrom<ex::OutOfRange>(
        [&] { AbsTimeToString(AbsTime(-9561628801, 0), L"%Y", L"", 0, Z::Utc, false, nullptr, 1); }));

    // The text may take 511 characters, not one more.
    const std::wstring longest(507, L'x');
    CHECK(Utc(moment, (longest + L"%Y").c_str(), L"", 0).size() == 511u);
    CHECK(CaughtFrom<ex::BufferOverflow>([&] { Utc(moment, (longest + L"x%Y").c_str(), L"", 0); }));
}
