/*
 * Builds a range sentence, e.g. "1 to 65535 MB" followed directly by the filter's condition.
 */
#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

std::wstring ThresholdRangeText(const ThresholdRange& range)
{
    return std::to_wstring(range.minimumMegabytes) + L" to " + std::to_wstring(range.maximumMegabytes) + L" MB" +
           range.condition;
}

} // namespace fbwfctl
