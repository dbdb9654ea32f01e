#pragma once
// The cache threshold's range as the tool states it and checks it before it
// asks the write filter. Each filter has its own (CacheThresholdRange in
// FilterKind.h); help, hints and documents all state it from there, so that
// they cannot come to disagree.
#include <cstdint>
#include <string>

namespace fbwfctl {

// The library passes the threshold on in 16 bits: a larger number would wrap.
constexpr std::uint32_t kLargestThresholdPassed = 65535;

struct ThresholdRange {
    std::uint32_t minimumMegabytes;
    std::uint32_t maximumMegabytes;
    const wchar_t* condition; // what else the filter asks, as the end of a sentence

    bool Contains(std::int64_t megabytes) const
    {
        return megabytes >= minimumMegabytes && megabytes <= maximumMegabytes;
    }
};

// "16 to 1024 MB on 32-bit systems", for sentences.
std::wstring ThresholdRangeText(const ThresholdRange& range);

} // namespace fbwfctl
