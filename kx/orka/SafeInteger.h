#pragma once
// Checked unsigned 32-bit arithmetic for buffer sizes: an overflow is an
// OutOfRange failure, never a wrapped (and far too small) allocation.
#include <cstdint>

namespace kx::orka {

class SafeInteger {
public:
    constexpr explicit SafeInteger(std::uint32_t value) : value(value) {}
    constexpr std::uint32_t Value() const { return value; }

    SafeInteger operator+(SafeInteger other) const;
    SafeInteger operator*(SafeInteger other) const;
    SafeInteger Doubled() const;

private:
    std::uint32_t value;
};

} // namespace kx::orka
