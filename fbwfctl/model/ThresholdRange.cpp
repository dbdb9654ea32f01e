#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

std::wstring ThresholdRangeText()
{
    return std::to_wstring(kThresholdMinimumMegabytes) + L" to " + std::to_wstring(kThresholdMaximumMegabytes) +
           L" MB on 32-bit systems";
}

} // namespace fbwfctl
