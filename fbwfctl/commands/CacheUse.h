#pragma once
// How full the overlay cache is: its memory in use against the current
// session's threshold, which overlaydetail shows, watch follows and check
// judges.
#include <cstdint>
#include <optional>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/commands/Commands.h"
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

// Where the use of the threshold becomes a warning and where critical, in
// percent, as watch and check take them: --warn and --critical.
struct CacheLevels {
    std::uint32_t warning = 80;
    std::uint32_t critical = 90;
};
CacheLevels ReadCacheLevels(const CommandContext& context);

enum class Level { Normal, Warning, Critical };
Level LevelOf(const CacheUse& use, const CacheLevels& levels);
const wchar_t* LevelName(Level level);

// The members of a JSON object: directoryStructureBytes, fileDataBytes,
// inUseBytes, cacheThresholdBytes and percentOfThreshold (null without a
// threshold).
void WriteCacheUseMembers(Json& json, const CacheUse& use);

} // namespace fbwfctl
