#include "fbwfctl/commands/CacheUse.h"

#include "fbwfctl/commands/Arguments.h"

namespace fbwfctl {

std::optional<double> CacheUse::Percent() const
{
    if (threshold == 0)
        return std::nullopt;
    return 100.0 * static_cast<double>(InUse()) / static_cast<double>(threshold);
}

CacheLevels ReadCacheLevels(const CommandContext& context)
{
    CacheLevels levels;
    levels.warning = PercentOption(context, L"--warn", levels.warning);
    levels.critical = PercentOption(context, L"--critical", levels.critical);
    if (levels.warning > levels.critical)
        ThrowUsage(context, L"the warning level (" + std::to_wstring(levels.warning) +
                                L"%) must not be above the critical level (" + std::to_wstring(levels.critical) +
                                L"%).");
    return levels;
}

Level LevelOf(const CacheUse& use, const CacheLevels& levels)
{
    const std::optional<double> percent = use.Percent();
    if (!percent || *percent < levels.warning)
        return Level::Normal;
    return *percent < levels.critical ? Level::Warning : Level::Critical;
}

const wchar_t* LevelName(Level level)
{
    switch (level) {
    case Level::Warning: return L"warning";
    case Level::Critical: return L"critical";
    default: return L"normal";
    }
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
