#pragma once
// How full the overlay cache is: its memory in use against the current
// session's threshold, which overlaydetail shows and watch follows.
#include <cstdint>
#include <optional>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

struct CacheUse {
    bool filterEnabled = false; // in the current session
    CacheUsage usage;
    std::uint64_t threshold = 0; // bytes

    std::uint64_t InUse() const { return usage.directoryStructure + usage.fileData; }
    // Percent of the threshold; absent without a threshold.
    std::optional<double> Percent() const;
};

CacheUse ReadCacheUse(FbwfApi& api);

// The members of a JSON object: directoryStructureBytes, fileDataBytes,
// inUseBytes, cacheThresholdBytes and percentOfThreshold (null without a
// threshold).
void WriteCacheUseMembers(Json& json, const CacheUse& use);

} // namespace fbwfctl
