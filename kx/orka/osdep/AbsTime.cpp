/*
 * Converts 128-bit fixed-point time stamps to and from doubles, Windows file times and integer
 * counts of a unit, and shifts their bit patterns. Conversions to counts work on the magnitude and
 * put the sign back at the end, getting exact results from the 128-bit multiply and long-division
 * helpers instead of floating point. Doubles enter by placing their mantissa bits directly and
 * leave as a weighted sum of the four 32-bit words.
 */
#include "kx/orka/osdep/AbsTime.h"

#include <windows.h>

#include <cstring>

namespace kx::orka::osdep {

namespace {

// Weights of the four 32-bit words when a time stamp becomes a double.
constexpr double kWordWeights[4] = {0x1p-64, 0x1p-32, 1.0, 0x1p32};

constexpr std::int64_t kTicksPerSecond = 10000000;
// Equals kSeconds1601To1904 times kTicksPerSecond, so file times and stamps share one origin
// shift.
constexpr std::int64_t kTicks1601To1904 = 95616288000000000;
constexpr std::int64_t kSeconds1601To1904 = 9561628800;
constexpr std::int64_t kSeconds1904To1970 = 2082844800;

// Unsigned 128-bit integers, enough for the magnitudes of time stamps.
struct UInt128 {
    std::uint64_t high;
    std::uint64_t low;
};

// The full product of two 64-bit numbers, from 32-bit halves.
UInt128 Multiply64(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t mask = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Sums the parts of weight 2^32; three 32-bit terms fit easily in 64 bits, and middle >> 32
    // carries into the high word.
    const std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (p00 & mask) | (middle << 32)};
}

// A 128-bit number times a 64-bit one: the 192-bit product as its upper
// 128 bits and its lowest 64.
void Multiply(UInt128 value, std::uint64_t factor, UInt128& upper, std::uint64_t& lowest)
{
    const UInt128 lowProduct = Multiply64(value.low, factor);
    const UInt128 highProduct = Multiply64(value.high, factor);
    lowest = lowProduct.low;
    upper.low = lowProduct.high + highProduct.low;
    // A carry out of the middle word shows as a sum smaller than one of its parts.
    upper.high = highProduct.high + (upper.low < lowProduct.high ? 1 : 0);
}

// Long division of a 128-bit number by a 64-bit one, bit by bit.
UInt128 Divide(UInt128 value, std::uint64_t divisor, std::uint64_t& remainder)
{
    UInt128 quotient{0, 0};
    remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const std::uint64_t word = bit >= 64 ? value.high : value.low;
        // With the top bit set, the shifted remainder is at least 2^64 and so above any divisor;
        // the subtraction then wraps to the correct value.
        const bool overflow = (remainder >> 63) != 0; // the shifted remainder exceeds 64 bits
        remainder = (remainder << 1) | ((word >> (bit % 64)) & 1);
        if (overflow || remainder >= divisor) {
            remainder -= divisor;
            (bit >= 64 ? quotient.high : quotient.low) |= std::uint64_t(1) << (bit % 64);
        }
    }
    return quotient;
}

bool UnitsPerSecond(TimeUnit unit, std::uint64_t& perSecond)
{
    switch (unit) {
    case TimeUnit::Attoseconds: perSecond = 1000000000000000000ull; return true;
    case TimeUnit::Femtoseconds: perSecond = 1000000000000000ull; return true;
    case TimeUnit::Picoseconds: perSecond = 1000000000000ull; return true;
    case TimeUnit::Nanoseconds: perSecond = 1000000000ull; return true;
    case TimeUnit::FileTimeTicks: perSecond = 10000000ull; return true;
    case TimeUnit::Microseconds: perSecond = 1000000ull; return true;
    case TimeUnit::Milliseconds: perSecond = 1000ull; return true;
    case TimeUnit::Seconds: perSecond = 1; return true;
    default: return false;
    }
}

bool SecondsPerUnit(TimeUnit unit, std::uint64_t& perUnit)
{
    switch (unit) {
    case TimeUnit::Minutes: perUnit = 60; return true;
    case TimeUnit::Hours: perUnit = 3600; return true;
    case TimeUnit::Days: perUnit = 86400; return true;
    default: return false;
    }
}

} // namespace

AbsTime AbsTime::FromDouble(double value) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0x7FF) // infinity or NaN
        return negative ? Missing() : Largest();
    if (exponent == 0) // zero or too small for 2^-64
        return AbsTime();
    // Restores the implicit leading one; subnormals never reach here, since exponent 0 already
    // returned zero.
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    // value = mantissa * 2^(exponent - 1075); in units of 2^-64 s the
    // mantissa moves by exponent - 1011 bits.
    const int shift = exponent - 1011;
    AbsTime magnitude;
    if (shift >= 75) // 53 bits moved that far pass the sign bit
        return negative ? Missing() : Largest();
    // For 1.0 the exponent is 1023 and the shift 12, moving 2^52 to 2^64, exactly one whole
    // second.
    if (shift >= 0) {
        magnitude.fraction = mantissa;
        magnitude = magnitude << static_cast<unsigned>(shift);
    } else if (shift > -64) {
        // Bits shifted below 2^-64 are cut, rounding toward zero; a shift of -64 or less leaves
        // zero.
        magnitude.fraction = mantissa >> -shift;
    }
    return negative ? -magnitude : magnitude;
}

AbsTime AbsTime::FromFileTime(std::uint64_t ticks) noexcept
{
    // Whole seconds and leftover ticks are converted apart so each stays exact in a double:
    // 15000000 ticks past 1904 become 1 s plus 0.5 s. Before 1904 both parts are negative and
    // still add up.
    const std::int64_t since1904 = static_cast<std::int64_t>(ticks - kTicks1601To1904);
    const std::int64_t wholeSeconds = since1904 / kTicksPerSecond;
    const std::int64_t ticksLeft = since1904 % kTicksPerSecond;
    return FromDouble(static_cast<double>(wholeSeconds)) +
           FromDouble(static_cast<double>(ticksLeft) / static_cast<double>(kTicksPerSecond));
}

AbsTime AbsTime::Now() noexcept
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FromFileTime((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

double AbsTime::ToDouble() const noexcept
{
    // Words are read from the magnitude so each adds as a positive number; the sign goes back on
    // the sum.
    const bool negative = Seconds() < 0;
    const AbsTime magnitude = negative ? -*this : *this;
    double sum = 0;
    for (unsigned i = 0; i < 4; ++i)
        sum += magnitude.Word(i) * kWordWeights[i];
    return negative ? -sum : sum;
}

std::int32_t AbsTime::ToUnits(TimeUnit unit, Rounding rounding, std::int64_t& count) const noexcept
{
    if (rounding != Rounding::NearestEven && rounding != Rounding::TowardZero)
        return kTimeUnknownUnit;
    const bool negative = Seconds() < 0;
    const AbsTime magnitude = negative ? -*this : *this; // 2^127 stays exact as unsigned
    const UInt128 value{magnitude.seconds, magnitude.fraction};

    // The count as a whole part and a part of a unit left over, measured
    // against one half of a unit.
    UInt128 whole;
    bool aboveHalf, atHalf;
    std::uint64_t factor;
    // Multiplying by units per second leaves whole units in the upper 128 bits and the fraction of
    // a unit, in 2^-64 units, in the lowest 64: 1.5 s in milliseconds gives 1500 and 0.
    if (UnitsPerSecond(unit, factor)) {
        std::uint64_t partOfUnit;
        Multiply(value, factor, whole, partOfUnit);
        aboveHalf = partOfUnit > (std::uint64_t(1) << 63);
        atHalf = partOfUnit == (std::uint64_t(1) << 63);
    } else if (SecondsPerUnit(unit, factor)) {
        std::uint64_t remainder;
        // Dividing by seconds per unit puts whole units in quotient.high and the fraction of a
        // unit in quotient.low; a nonzero remainder lies below that fraction and breaks an exact
        // half. 90 s in minutes gives 1 and exactly one half, which NearestEven rounds to 2.
        const UInt128 quotient = Divide(value, factor, remainder);
        whole = {0, quotient.high};
        const std::uint64_t half = std::uint64_t(1) << 63;
        aboveHalf = quotient.low > half || (quotient.low == half && remainder != 0);
        atHalf = quotient.low == half && remainder == 0;
    } else {
        return kTimeUnknownUnit;
    }

    // Magnitudes are rounded, so both rounding modes behave the same on either side of zero.
    if (rounding == Rounding::NearestEven && (aboveHalf || (atHalf && (whole.low & 1)))) {
        ++whole.low;
        if (whole.low == 0)
            ++whole.high;
    }
    // A negative count may reach 2^63, because its negation is INT64_MIN.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    if (whole.high != 0 || whole.low > limit)
        return kTimeOutOfRange;
    count = negative ? static_cast<std::int64_t>(~whole.low + 1) : static_cast<std::int64_t>(whole.low);
    return 0;
}

std::int32_t AbsTime::ToFileTime(std::int64_t& ticks) const noexcept
{
    // Moves the origin back to 1601 before counting 100 ns ticks.
    return (*this + AbsTime(kSeconds1601To1904, 0)).ToUnits(TimeUnit::FileTimeTicks, Rounding::NearestEven, ticks);
}

std::int32_t AbsTime::ToPosixTime(Rounding rounding, std::int64_t& posixSeconds) const noexcept
{
    return (*this - AbsTime(kSeconds1904To1970, 0)).ToUnits(TimeUnit::Seconds, rounding, posixSeconds);
}

AbsTime AbsTime::operator<<(unsigned bits) const noexcept
{
    AbsTime shifted;
    if (bits >= 128)
        return shifted;
    // Shifts of 64 or more, and of zero, are handled apart because shifting a 64-bit word by 64 is
    // undefined in C++.
    if (bits >= 64) {
        shifted.seconds = fraction << (bits - 64);
    } else if (bits > 0) {
        shifted.seconds = (seconds << bits) | (fraction >> (64 - bits));
        shifted.fraction = fraction << bits;
    } else {
        shifted = *this;
    }
    return shifted;
}

AbsTime AbsTime::operator>>(unsigned bits) const noexcept
{
    // The fill copies the sign into the vacated high bits.
    const std::uint64_t fill = Seconds() < 0 ? ~std::uint64_t(0) : 0;
    AbsTime shifted;
    if (bits >= 128) {
        shifted.seconds = shifted.fraction = fill;
    } else if (bits >= 64) {
        shifted.seconds = fill;
        shifted.fraction = bits == 64 ? seconds : static_cast<std::uint64_t>(Seconds() >> (bits - 64));
    } else if (bits > 0) {
        shifted.seconds = static_cast<std::uint64_t>(Seconds() >> bits);
        shifted.fraction = (fraction >> bits) | (seconds << (64 - bits));
    } else {
        shifted = *this;
    }
    return shifted;
}

} // namespace kx::orka::osdep
