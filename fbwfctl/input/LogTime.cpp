/*
 * Turns times written in the user's short date and time format into UTC ISO 8601 text, and checks
 * an ISO 8601 time given as text. LoggedTimeReader reads the locale's date and time pictures once,
 * in its constructor, into an ordered list of numeric parts, along with the AM and PM designators
 * and the time zone. ToUtc scans a logged time for its numbers, maps them onto those parts, adds
 * the fraction of a second and converts local time to UTC with the zone's rules. SinceTime accepts
 * a date with an optional time and writes it back in the same form. Both give no value, rather
 * than throwing, when the text does not fit.
 */
#include "fbwfctl/input/LogTime.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <vector>

namespace fbwfctl {

namespace {

std::wstring LocaleText(LCTYPE type)
{
    wchar_t text[128] = {};
    // Gives an empty string when the locale item cannot be read.
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 128) > 0 ? text : L"";
}

struct Scanned {
    std::vector<unsigned> numbers;
    std::vector<std::size_t> digits; // of each number
    bool pm = false;
    bool am = false;
};

// Collects each run of digits as a number with its digit count, so "007" yields 7 with three
// digits, and notes a designator found at any position.
Scanned Scan(const std::wstring& text, const std::wstring& am, const std::wstring& pm)
{
    Scanned scanned;
    for (std::size_t i = 0; i < text.size();) {
        if (iswdigit(text[i])) {
            unsigned value = 0;
            std::size_t digits = 0;
            for (; i < text.size() && iswdigit(text[i]); ++i, ++digits)
                value = value * 10 + static_cast<unsigned>(text[i] - L'0');
            scanned.numbers.push_back(value);
            scanned.digits.push_back(digits);
            continue;
        }
        // The runtime writes the designators in its own words, which for
        // English and the C locale are the system's too.
        if (text.compare(i, 2, L"PM") == 0 || (!pm.empty() && text.compare(i, pm.size(), pm) == 0))
            scanned.pm = true;
        if (text.compare(i, 2, L"AM") == 0 || (!am.empty() && text.compare(i, am.size(), am) == 0))
            scanned.am = true;
        ++i;
    }
    return scanned;
}

std::wstring IsoText(const SYSTEMTIME& time)
{
    wchar_t text[40];
    // Pads every field to a fixed width and always ends in Z, e.g. 09:05:03.070Z; the result fits
    // the 40-character buffer.
    swprintf(text, 40, L"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute, time.wSecond, time.wMilliseconds);
    return text;
}

} // namespace

LoggedTimeReader::LoggedTimeReader() : am(LocaleText(LOCALE_S1159)), pm(LocaleText(LOCALE_S2359))
{
    // A month or a day written as a name makes PartsOf return false, so `readable` is false and
    // every ToUtc call gives no value.
    readable = PartsOf(LocaleText(LOCALE_SSHORTDATE) + L" " + LocaleText(LOCALE_STIMEFORMAT));
    zoneKnown = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
}

// The numbers the pictures show, in their order; quoted text is skipped. A
// month or a day written as a name cannot be read back here.
bool LoggedTimeReader::PartsOf(const std::wstring& picture)
{
    for (std::size_t i = 0; i < picture.size();) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            const std::size_t close = picture.find(L'\'', i + 1);
            i = close == std::wstring::npos ? picture.size() : close + 1;
            continue;
        }
        // A run of one letter is one field: "yyyy" is one year, and "h" or "hh" is one hour.
        // Letters that are not matched below, such as t for the designator, add nothing.
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        i += run;
        // With "M/d/yyyy h:mm:ss tt" the parts are Month, Day, Year, Hour, Minute and Second, with
        // a twelve-hour clock and a four-digit year.
        switch (c) {
        case L'd':
            if (run > 2)
                return false;
            parts.push_back(Part::Day);
            break;
        case L'M':
            if (run > 2)
                return false;
            parts.push_back(Part::Month);
            break;
        case L'y':
            twoDigitYear = run <= 2;
            parts.push_back(Part::Year);
            break;
        case L'h':
            twelveHours = true;
            parts.push_back(Part::Hour);
            break;
        case L'H': parts.push_back(Part::Hour); break;
        case L'm': parts.push_back(Part::Minute); break;
        case L's': parts.push_back(Part::Second); break;
        default: break;
        }
    }
    return true;
}

std::optional<std::wstring> LoggedTimeReader::ToUtc(const std::wstring& logged) const
{
    if (!readable || !zoneKnown)
        return std::nullopt;
    const Scanned scanned = Scan(logged, am, pm);
    // The parts, then the fraction of a second after the seconds.
    if (scanned.numbers.size() != parts.size() + 1)
        return std::nullopt;
    // The Nth number found fills the Nth part of the picture; fields left zero, such as the day of
    // the week, play no part in the conversion.
    SYSTEMTIME local = {};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = static_cast<WORD>(scanned.numbers[i]);
        switch (parts[i]) {
        case Part::Day: local.wDay = value; break;
        case Part::Month: local.wMonth = value; break;
        // A two-digit year is read as 2000 plus its value.
        case Part::Year: local.wYear = twoDigitYear ? static_cast<WORD>(2000 + value) : value; break;
        case Part::Hour: local.wHour = value; break;
        case Part::Minute: local.wMinute = value; break;
        case Part::Second: local.wSecond = value; break;
        }
    }
    // The fraction is scaled to milliseconds by its digit count: "5" becomes 500, "07" becomes 70,
    // and "1234567" becomes 123.
    const std::size_t fractionDigits = scanned.digits.back();
    unsigned milliseconds = scanned.numbers.back();
    for (std::size_t d = fractionDigits; d < 3; ++d)
        milliseconds *= 10;
    for (std::size_t d = 3; d < fractionDigits; ++d)
        milliseconds /= 10;
    local.wMilliseconds = static_cast<WORD>(milliseconds);
    if (twelveHours) {
        // Exactly one designator must appear and the hour must lie in 1..12; then 12 AM becomes 0,
        // 12 PM stays 12 and 1 PM becomes 13.
        if (scanned.pm == scanned.am || local.wHour == 0 || local.wHour > 12)
            return std::nullopt;
        local.wHour = static_cast<WORD>(local.wHour % 12 + (scanned.pm ? 12 : 0));
    }
    FILETIME check;
    SYSTEMTIME utc;
    // A copy: the function's parameter is not const on older SDKs.
    TIME_ZONE_INFORMATION rules = zone;
    // SystemTimeToFileTime refuses impossible fields such as month 13 or minute 60, and the second
    // call applies the bias of the stored zone to this local time.
    if (!SystemTimeToFileTime(&local, &check) || !TzSpecificLocalTimeToSystemTime(&rules, &local, &utc))
        return std::nullopt;
    return IsoText(utc);
}

namespace {

// Exactly `digits` decimal digits at `at`, then moves past them.
bool Digits(const std::wstring& text, std::size_t& at, std::size_t digits, unsigned& value)
{
    value = 0;
    for (std::size_t i = 0; i < digits; ++i, ++at) {
        // On failure `at` is left where reading stopped, and every caller then gives up on the
        // whole text.
        if (at >= text.size() || !iswdigit(text[at]))
            return false;
        value = value * 10 + static_cast<unsigned>(text[at] - L'0');
    }
    return true;
}

bool Literal(const std::wstring& text, std::size_t& at, wchar_t c)
{
    // Moves past the character only when it matches, so an optional separator can be tried and
    // skipped.
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

// Accepts YYYY-MM-DD, then optionally T with HH:MM, an optional :SS with an optional fraction, and
// an optional Z. The time is taken as UTC, so a bare date comes back at midnight with .000Z.
std::optional<std::wstring> SinceTime(const std::wstring& text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    std::size_t at = 0;
    if (!Digits(text, at, 4, year) || !Literal(text, at, L'-') || !Digits(text, at, 2, month) ||
        !Literal(text, at, L'-') || !Digits(text, at, 2, day))
        return std::nullopt;
    if (Literal(text, at, L'T')) {
        if (!Digits(text, at, 2, hour) || !Literal(text, at, L':') || !Digits(text, at, 2, minute))
            return std::nullopt;
        if (Literal(text, at, L':')) {
            if (!Digits(text, at, 2, second))
                return std::nullopt;
            if (Literal(text, at, L'.')) {
                const std::size_t first = at;
                // Fraction digits are weighted 100, 10, 1 and then 0, so ".12345" gives 123
                // milliseconds; digits past the third are read but add nothing.
                for (unsigned scale = 100; at < text.size() && iswdigit(text[at]); ++at, scale /= 10)
                    milliseconds += static_cast<unsigned>(text[at] - L'0') * scale;
                if (at == first)
                    return std::nullopt;
            }
        }
    }
    // The Z is optional, and the result is the same without it.
    Literal(text, at, L'Z');
    if (at != text.size())
        return std::nullopt;
    // The third field is the day of the week, left at 0.
    SYSTEMTIME time = {static_cast<WORD>(year),   static_cast<WORD>(month),       0,
                       static_cast<WORD>(day),    static_cast<WORD>(hour),        static_cast<WORD>(minute),
                       static_cast<WORD>(second), static_cast<WORD>(milliseconds)};
    FILETIME check;
    // Serves only to refuse impossible dates and times, such as day 32 or hour 24.
    if (!SystemTimeToFileTime(&time, &check))
        return std::nullopt;
    return IsoText(time);
}

} // namespace fbwfctl
