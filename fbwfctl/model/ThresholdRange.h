#pragma once
// The cache threshold's range as the write filter documents it for 32-bit
// systems, in megabytes. Help, hints and documents all state it from here,
// so that they cannot come to disagree.
#include <cstdint>
#include <string>

namespace fbwfctl {

constexpr std::uint16_t kThresholdMinimumMB = 16;
constexpr std::uint16_t kThresholdMaximumMB = 1024;

// "16 to 1024 MB on 32-bit systems", for sentences.
std::wstring ThresholdRangeText();
bool InThresholdRange(std::int64_t megabytes);

} // namespace fbwfctl
