/*
 * Converts an unsigned value to digit text in a radix from 2 to 36.
 */
#include "kx/orka/osdep/IntegerToString.h"

#include "kx/orka/exception/Exceptions.h"

namespace kx::orka::osdep {

TaskWString IntegerToString(std::uint32_t value, std::uint32_t radix)
{
    if (radix < 2 || radix > 36)
        throw exception::WithLocation(exception::UnableToConvert(), "kx\\orka\\osdep\\IntegerToString", 39);
    static const wchar_t digits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    wchar_t buffer[33];
    // The buffer has room for the 32 binary digits of the largest value. Digits are written
    // backwards from end, and the do-while loop gives "0" for zero. For example, 255 in radix 16
    // gives "FF".
    wchar_t* const end = buffer + 32;
    wchar_t* start = end;
    do {
        *--start = digits[value % radix];
        value /= radix;
    } while (value != 0);
    return TaskWString(start, end);
}

} // namespace kx::orka::osdep
