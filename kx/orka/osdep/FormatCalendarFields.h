#pragma once
#include <cstdint>
#include <ctime>

namespace kx::orka::osdep {

// Room for a time as text: 511 characters and a terminator.
inline constexpr std::uint32_t kCalendarTextRoom = 512;

// Calendar fields as text by wcsftime formats, built in a caller's buffer.
// Each conversion (a percent sign, the optional # flag and a letter; "%%" is
// a percent sign) is rendered on its own and the text between conversions is
// copied as it stands: the runtime formats in the C locale, which would
// mangle literal text outside ASCII and cut what follows it. The numbers of
// the calendar (%d %m %y %Y %H %I %M %S, with or without #) are written here
// digit by digit, as the runtime writes them; every other conversion is the
// runtime's.
class CalendarText {
public:
    CalendarText(const std::tm& fields, wchar_t (&text)[kCalendarTextRoom]) noexcept;

    // Appends the rendered format; `afterSeconds` (n units, as they stand)
    // follows every seconds conversion, %S or %#S.
    void AppendFormat(const wchar_t* format, const wchar_t* afterSeconds = nullptr, std::uint32_t n = 0) noexcept;
    void Append(const wchar_t* units, std::uint32_t n) noexcept;

    // False once the text would pass 511 characters; it then stays as it
    // was before.
    bool Fits() const noexcept { return fits; }
    std::uint32_t Length() const noexcept { return length; }

private:
    void AppendConversion(const wchar_t* conversion, std::uint32_t n) noexcept;
    bool AppendNumber(wchar_t letter, bool flagged) noexcept;

    // A copy: the fields are usually a temporary of the caller's expression.
    const std::tm fields;
    wchar_t* text;
    std::uint32_t length = 0;
    bool fits = true;
};

} // namespace kx::orka::osdep
