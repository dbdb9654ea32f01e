#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

std::wstring ThresholdRangeText()
{
    return std::to_wstring(kThresholdMinimumMB) + L" to " + std::to_wstring(kThresholdMaximumMB) +
           L" MB on 32-bit systems";
}

bool InThresholdRange(std::int64_t megabytes)
{
    return megabytes >= kThresholdMinimumMB && megabytes <= kThresholdMaximumMB;
}

} // namespace fbwfctl
