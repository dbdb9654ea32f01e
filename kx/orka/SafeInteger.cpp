/*
 * Each operation checks for 32-bit overflow first and throws OutOfRange with this source's
 * location instead of wrapping.
 */
#include "kx/orka/SafeInteger.h"

#include "kx/orka/exception/Exceptions.h"

namespace kx::orka {

namespace {
constexpr const char* kSource = "kx/orka/SafeInteger";
}

SafeInteger SafeInteger::operator+(SafeInteger other) const
{
    // Compares against the room left above value, so the check itself cannot wrap: 0xFFFFFFF0 plus
    // 0x20 fails because 0x20 > 0xF.
    if (other.value > 0xFFFFFFFFu - value)
        throw exception::WithLocation(exception::OutOfRange(), kSource, 41);
    return SafeInteger(value + other.value);
}

SafeInteger SafeInteger::operator*(SafeInteger other) const
{
    // Two 32-bit factors always fit in 64 bits, so only the range check is needed.
    const std::uint64_t product = std::uint64_t(value) * other.value;
    if (product > 0xFFFFFFFFu)
        throw exception::WithLocation(exception::OutOfRange(), kSource, 57);
    return SafeInteger(static_cast<std::uint32_t>(product));
}

SafeInteger SafeInteger::Doubled() const
{
    if (value & 0x80000000u)
        throw exception::WithLocation(exception::OutOfRange(), kSource, 49);
    return SafeInteger(value << 1);
}

} // namespace kx::orka
