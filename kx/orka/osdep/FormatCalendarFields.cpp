#include "kx/orka/osdep/FormatCalendarFields.h"

#include <cwchar>

namespace kx::orka::osdep {

namespace {

// Ample for any one conversion of the C locale, the longest being a date
// and time (%c).
constexpr std::size_t kConversionRoom = 128;

// The conversion that starts at `percent`: the sign, the optional flag and
// the letter, or what the format has of them.
TaskWString ConversionAt(const TaskWString& format, std::uint32_t percent)
{
    const bool flagged = percent + 1 < format.Length() && format[percent + 1] == L'#';
    return format.Substr(percent, flagged ? 3 : 2);
}

} // namespace

TaskWString FormatCalendarFields(const TaskWString& format, const std::tm& fields)
{
    TaskWString text;
    const std::uint32_t n = format.Length();
    for (std::uint32_t i = 0; i < n;) {
        if (format[i] != L'%') {
            std::uint32_t end = i;
            while (end < n && format[end] != L'%')
                ++end;
            text.Append(format.Begin() + i, end - i);
            i = end;
            continue;
        }
        const TaskWString conversion = ConversionAt(format, i);
        wchar_t rendered[kConversionRoom];
        text.Append(rendered,
                    static_cast<std::uint32_t>(std::wcsftime(rendered, kConversionRoom, conversion.CStr(), &fields)));
        i += conversion.Length();
    }
    return text;
}

} // namespace kx::orka::osdep
