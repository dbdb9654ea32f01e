#pragma once
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/AbsTime.h"
#include "kx/orka/osdep/FormatCalendarFields.h"

namespace kx::orka::osdep {

// How a time stamp becomes calendar time.
enum class TimeZoneRule : std::int32_t {
    Utc = 0,
    LocalByRuntime = 1,  // the runtime library's local time (also every unknown value)
    LocalByFileTime = 2, // the system's file-time conversion to local time
};

// Decimal separator of the fraction: 1 ".", 2 ",", anything else the user's.
inline constexpr std::int32_t kUserDecimalSeparator = 0;

// A time stamp as text: a wcsftime date format and time format (null takes
// the user's), optionally 1 to 6 digits of the fraction of a second after
// every seconds conversion of the time part and its suffix, the time part
// first or second, and a suffix after the time part. The missing time is the
// empty text. Texts longer than 511 characters are a BufferOverflow.
TaskWString AbsTimeToString(AbsTime time, const wchar_t* dateFormat, const wchar_t* timeFormat,
                            std::uint32_t fractionDigits, TimeZoneRule timeZone, bool timeFirst, const wchar_t* suffix,
                            std::int32_t decimalSeparator);

// Room for the text of a time stamp: 511 characters and a terminator.
inline constexpr std::uint32_t kTimeTextRoom = kCalendarTextRoom;

// The same text in a caller's buffer, NUL-terminated; returns its length.
std::uint32_t AbsTimeToText(AbsTime time, const wchar_t* dateFormat, const wchar_t* timeFormat,
                            std::uint32_t fractionDigits, TimeZoneRule timeZone, bool timeFirst, const wchar_t* suffix,
                            std::int32_t decimalSeparator, wchar_t (&text)[kTimeTextRoom]);

} // namespace kx::orka::osdep
