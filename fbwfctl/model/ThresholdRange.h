#pragma once
// The cache threshold's range as the tool states it. Help, hints and
// documents all state it from here, so that they cannot come to disagree,
// and the range itself is the one the simulated write filter keeps.
#include <string>

#include "common/ThresholdRange.h"

namespace fbwfctl {

using kx::common::InThresholdRange;
using kx::common::kThresholdMaximumMegabytes;
using kx::common::kThresholdMinimumMegabytes;

// "16 to 1024 MB on 32-bit systems", for sentences.
std::wstring ThresholdRangeText();

} // namespace fbwfctl
