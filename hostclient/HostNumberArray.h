#pragma once
// An array of unsigned 64-bit numbers, empty when made.
#include <vector>

#include "hostclient/HostHandle.h"

namespace hostclient {

class HostNumberArray : public HostHandle<KxHostNumberArray> {
public:
    explicit HostNumberArray(const HostRuntime& runtime);

    std::uint64_t At(std::int32_t i) const { return (*handle)->elements[i]; }
    std::vector<std::uint64_t> Values() const;
};

} // namespace hostclient
