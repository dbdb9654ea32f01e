#pragma once
// The cache threshold's range as the File-Based Write Filter documents it for
// 32-bit systems, in megabytes: what the stand-in accepts and what the tool
// states and checks before it asks.
#include <cstdint>

namespace kx::common {

constexpr std::uint32_t kThresholdMinimumMegabytes = 16;
constexpr std::uint32_t kThresholdMaximumMegabytes = 1024;

constexpr bool InThresholdRange(std::int64_t megabytes)
{
    return megabytes >= kThresholdMinimumMegabytes && megabytes <= kThresholdMaximumMegabytes;
}

} // namespace kx::common
