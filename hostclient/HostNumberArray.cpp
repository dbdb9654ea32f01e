/*
 * The 4-byte new handle holds only the count, left at 0 by the zero fill, so the array starts
 * empty.
 */
#include "hostclient/HostNumberArray.h"

namespace hostclient {

HostNumberArray::HostNumberArray(const HostRuntime& runtime) : HostHandle(runtime, runtime.New<KxHostNumberArray>(4)) {}

std::vector<std::uint64_t> HostNumberArray::Values() const
{
    // A count of zero or below reads as no numbers.
    if (Count() <= 0)
        return {};
    const std::uint64_t* elements = (*handle)->elements;
    return std::vector<std::uint64_t>(elements, elements + Count());
}

} // namespace hostclient
