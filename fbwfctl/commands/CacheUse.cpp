#include "fbwfctl/commands/CacheUse.h"

namespace fbwfctl {

std::optional<double> CacheUse::Percent() const
{
    if (threshold == 0)
        return std::nullopt;
    return 100.0 * static_cast<double>(InUse()) / static_cast<double>(threshold);
}

CacheUse ReadCacheUse(FbwfApi& api)
{
    CacheUse use;
    const GlobalSettings current = api.GetGlobalSettings(Session::Current);
    use.filterEnabled = current.filterEnabled;
    use.threshold = current.cacheThreshold;
    use.usage = api.GetCacheUsage();
    return use;
}

void WriteCacheUseMembers(Json& json, const CacheUse& use)
{
    json["directoryStructureBytes"] = use.usage.directoryStructure;
    json["fileDataBytes"] = use.usage.fileData;
    json["inUseBytes"] = use.InUse();
    json["cacheThresholdBytes"] = use.threshold;
    const std::optional<double> percent = use.Percent();
    json["percentOfThreshold"] = percent ? JsonDecimal(*percent) : Json();
}

} // namespace fbwfctl
