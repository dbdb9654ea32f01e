#pragma once
// The write filter counts its cache threshold in megabytes of 2^20 bytes.
#include <cstdint>

namespace kx::common {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

} // namespace kx::common
