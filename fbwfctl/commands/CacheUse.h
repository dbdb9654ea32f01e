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
    // False under UWF, whose consumption has no directory-structure part.
    bool directoryStructuresCounted = true;

    std::uint64_t InUse() const { return usage.directoryStructure + usage.fileData; }
    // Percent of the threshold; absent without a threshold.
    std::optional<double> Percent() const;
};

CacheUse ReadCacheUse(FbwfApi& api);

// A level of the cache's use: a share of the threshold (80%, or 80), or an
// amount of memory (400MB; B, KB, MB and GB, in units of 1024), which a
// monitor of many devices with different thresholds may prefer.
struct UsageLimit {
    std::uint64_t amount = 0; // percent, or bytes
    bool percent = true;

    bool ReachedBy(const CacheUse& use) const;
    // "80%" or "400 MB"
    std::wstring Text() const;
};

// Where the use of the cache becomes a warning and where critical, as watch
// and check take them: --warn (also -w, --warning) and --critical (-c).
struct CacheLevels {
    UsageLimit warning{80, true};
    UsageLimit critical{90, true};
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
