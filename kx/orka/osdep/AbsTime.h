#pragma once
// Host time stamps: a 128-bit two's-complement fixed-point count of seconds
// since 1904-01-01 00:00:00 UTC, whole seconds in the high half, the fraction
// of a second (in units of 2^-64 s) in the low half.
#include <cstdint>

namespace kx::orka::osdep {

// The units a time stamp converts to integer counts of.
enum class TimeUnit : std::int32_t {
    Attoseconds,   // 10^18 a second
    Femtoseconds,  // 10^15
    Picoseconds,   // 10^12
    Nanoseconds,   // 10^9
    FileTimeTicks, // 10^7, the Windows file-time tick
    Microseconds,  // 10^6
    Milliseconds,  // 10^3
    Seconds,
    Minutes,
    Hours,
    Days,
};

enum class Rounding : std::int32_t {
    NearestEven = 1, // to the nearest unit, ties to the even one
    TowardZero = 2,  // the fraction of a unit cut off
};

// Statuses of the conversions to integer counts.
inline constexpr std::int32_t kTimeUnknownUnit = -50003;
inline constexpr std::int32_t kTimeOutOfRange = -50175;

class AbsTime {
public:
    constexpr AbsTime() noexcept = default;
    constexpr AbsTime(std::int64_t seconds, std::uint64_t fraction) noexcept
        : fraction(fraction), seconds(static_cast<std::uint64_t>(seconds))
    {
    }

    // The smallest value stands for "no time at all".
    static constexpr AbsTime Missing() noexcept { return AbsTime(INT64_MIN, 0); }
    static constexpr AbsTime Largest() noexcept { return AbsTime(INT64_MAX, UINT64_MAX); }

    // Cut toward zero to 2^-64 s; infinities, NaNs and values beyond the range
    // saturate to Largest or Missing by their sign.
    static AbsTime FromDouble(double seconds) noexcept;
    static AbsTime FromFileTime(std::uint64_t ticks) noexcept; // 100 ns since 1601
    static AbsTime Now() noexcept;

    constexpr bool IsMissing() const noexcept { return *this == Missing(); }
    // The second the moment falls in (rounded toward minus infinity) and the
    // part of it that has passed.
    constexpr std::int64_t Seconds() const noexcept { return static_cast<std::int64_t>(seconds); }
    constexpr std::uint64_t Fraction() const noexcept { return fraction; }
    // Word 0 is the least significant of the four 32-bit words.
    constexpr std::uint32_t Word(unsigned index) const noexcept
    {
        const std::uint64_t half = index < 2 ? fraction : seconds;
        return static_cast<std::uint32_t>(index % 2 ? half >> 32 : half);
    }

    double ToDouble() const noexcept;
    // Integer counts of a unit: 0, kTimeUnknownUnit or kTimeOutOfRange; the
    // count is set only on success.
    std::int32_t ToUnits(TimeUnit unit, Rounding rounding, std::int64_t& count) const noexcept;
    std::int32_t ToFileTime(std::int64_t& ticks) const noexcept; // nearest tick
    std::int32_t ToPosixTime(Rounding rounding, std::int64_t& posixSeconds) const noexcept;

    friend constexpr bool operator==(AbsTime a, AbsTime b) noexcept
    {
        return a.seconds == b.seconds && a.fraction == b.fraction;
    }
    friend constexpr bool operator!=(AbsTime a, AbsTime b) noexcept { return !(a == b); }
    friend constexpr bool operator<(AbsTime a, AbsTime b) noexcept
    {
        return a.Seconds() != b.Seconds() ? a.Seconds() < b.Seconds() : a.fraction < b.fraction;
    }
    friend constexpr bool operator>(AbsTime a, AbsTime b) noexcept { return b < a; }
    friend constexpr bool operator<=(AbsTime a, AbsTime b) noexcept { return !(b < a); }
    friend constexpr bool operator>=(AbsTime a, AbsTime b) noexcept { return !(a < b); }

    // Two's-complement arithmetic: results wrap around the 128-bit range.
    friend constexpr AbsTime operator+(AbsTime a, AbsTime b) noexcept
    {
        AbsTime sum;
        sum.fraction = a.fraction + b.fraction;
        sum.seconds = a.seconds + b.seconds + (sum.fraction < a.fraction ? 1 : 0);
        return sum;
    }
    constexpr AbsTime operator-() const noexcept
    {
        AbsTime negated;
        negated.fraction = ~fraction + 1;
        negated.seconds = ~seconds + (negated.fraction == 0 ? 1 : 0);
        return negated;
    }
    friend constexpr AbsTime operator-(AbsTime a, AbsTime b) noexcept { return a + -b; }
    // Shifts of the 128-bit pattern; the right shift keeps the sign.
    AbsTime operator<<(unsigned bits) const noexcept;
    AbsTime operator>>(unsigned bits) const noexcept;

private:
    std::uint64_t fraction = 0;
    std::uint64_t seconds = 0; // two's complement
};

} // namespace kx::orka::osdep
