#include "kx/orka/osdep/FormatCalendarFields.h"

#include <cwchar>

namespace kx::orka::osdep {

namespace {

// Ample for any one conversion of the C locale, the longest being a date
// and time (%c).
constexpr std::size_t kConversionRoom = 128;

// The length of the conversion at `percent`: the sign, the optional flag and
// the letter, or what the format has of them.
std::uint32_t ConversionLength(const wchar_t* percent) noexcept
{
    if (percent[1] == L'\0')
        return 1;
    if (percent[1] == L'#')
        return percent[2] == L'\0' ? 2 : 3;
    return 2;
}

bool IsSeconds(const wchar_t* conversion, std::uint32_t n) noexcept
{
    return conversion[n - 1] == L'S' && (n == 2 || (n == 3 && conversion[1] == L'#'));
}

// The value of a calendar number and its digits without the flag; false
// for other letters and for fields outside the range that the runtime
// writes this way, which are left to it. Years from 1900 to 9999 have four
// digits.
bool CalendarNumber(const std::tm& fields, wchar_t letter, int& value, int& digits) noexcept
{
    const auto within = [](int field, int low, int high) { return field >= low && field <= high; };
    digits = 2;
    switch (letter) {
    case L'd': value = fields.tm_mday; return within(value, 1, 31);
    case L'm': value = fields.tm_mon + 1; return within(fields.tm_mon, 0, 11);
    case L'y': value = fields.tm_year % 100; return within(fields.tm_year, 0, 8099);
    case L'Y':
        value = fields.tm_year + 1900;
        digits = 4;
        return within(fields.tm_year, 0, 8099);
    case L'H': value = fields.tm_hour; return within(value, 0, 23);
    case L'I': value = fields.tm_hour % 12 == 0 ? 12 : fields.tm_hour % 12; return within(fields.tm_hour, 0, 23);
    case L'M': value = fields.tm_min; return within(value, 0, 59);
    case L'S': value = fields.tm_sec; return within(value, 0, 59);
    default: return false;
    }
}

} // namespace

CalendarText::CalendarText(const std::tm& fields, wchar_t (&text)[kCalendarTextRoom]) noexcept
    : fields(fields), text(text)
{
    text[0] = L'\0';
}

void CalendarText::Append(const wchar_t* units, std::uint32_t n) noexcept
{
    if (!fits || n > kCalendarTextRoom - 1 - length) {
        fits = false;
        return;
    }
    std::wmemcpy(text + length, units, n);
    length += n;
    text[length] = L'\0';
}

void CalendarText::AppendFormat(const wchar_t* format, const wchar_t* afterSeconds, std::uint32_t n) noexcept
{
    for (const wchar_t* c = format; *c != L'\0';) {
        if (*c != L'%') {
            const wchar_t* end = c;
            while (*end != L'\0' && *end != L'%')
                ++end;
            Append(c, static_cast<std::uint32_t>(end - c));
            c = end;
            continue;
        }
        const std::uint32_t conversion = ConversionLength(c);
        AppendConversion(c, conversion);
        if (afterSeconds && IsSeconds(c, conversion))
            Append(afterSeconds, n);
        c += conversion;
    }
}

void CalendarText::AppendConversion(const wchar_t* conversion, std::uint32_t n) noexcept
{
    if (n > 1 && AppendNumber(conversion[n - 1], n == 3))
        return;
    wchar_t format[4] = {};
    std::wmemcpy(format, conversion, n);
    wchar_t rendered[kConversionRoom];
    Append(rendered, static_cast<std::uint32_t>(std::wcsftime(rendered, kConversionRoom, format, &fields)));
}

// The # flag drops the leading zeros.
bool CalendarText::AppendNumber(wchar_t letter, bool flagged) noexcept
{
    int value, digits;
    if (!CalendarNumber(fields, letter, value, digits))
        return false;
    wchar_t number[4];
    for (int i = digits; i-- > 0; value /= 10)
        number[i] = static_cast<wchar_t>(L'0' + value % 10);
    std::uint32_t first = 0;
    while (flagged && first + 1 < static_cast<std::uint32_t>(digits) && number[first] == L'0')
        ++first;
    Append(number + first, static_cast<std::uint32_t>(digits) - first);
    return true;
}

} // namespace kx::orka::osdep
