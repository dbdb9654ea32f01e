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

void WriteCacheUseMembers(JsonWriter& json, const CacheUse& use)
{
    json.Key(L"directoryStructure").Number(use.usage.directoryStructure);
    json.Key(L"fileData").Number(use.usage.fileData);
    json.Key(L"inUse").Number(use.InUse());
    json.Key(L"threshold").Number(use.threshold);
    json.Key(L"percentOfThreshold");
    if (const std::optional<double> percent = use.Percent())
        json.Decimal(*percent);
    else
        json.Null();
}

} // namespace fbwfctl
