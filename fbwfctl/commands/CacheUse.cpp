/*
 * Reads how full the overlay cache is and judges that against a warning level and a critical
 * level. ReadCacheUse takes the current session's enabled state and threshold, together with the
 * filter's usage counts. ReadCacheLevels parses --warn and --critical into UsageLimit values, each
 * either a percent of the threshold or an amount of bytes. LevelOf then tests the critical level
 * before the warning level. WriteCacheUseMembers puts the same figures into a JSON object.
 */
#include "fbwfctl/commands/CacheUse.h"

#include <algorithm>
#include <cwchar>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

std::optional<double> CacheUse::Percent() const
{
    // With a zero threshold there is no percent, so a percent level is never reached, while a byte
    // level still compares.
    if (threshold == 0)
        return std::nullopt;
    // For example, 300 MB in use against a 400 MB threshold gives 75.0.
    return 100.0 * static_cast<double>(InUse()) / static_cast<double>(threshold);
}

namespace {

struct SizeUnit {
    const wchar_t* name;
    std::uint64_t bytes;
};
// The largest unit comes first, and both SizeLimit and Text take the first unit that fits. So
// "2GB" is read as GB and not as B, and 2^30 bytes show as "1 GB".
const SizeUnit kSizeUnits[] = {{L"GB", 1ull << 30}, {L"MB", 1ull << 20}, {L"KB", 1ull << 10}, {L"B", 1}};

bool EndsWithUnit(const std::wstring& text, const wchar_t* unit)
{
    const std::size_t length = std::wcslen(unit);
    // The text must be longer than the unit, so the number part is never empty.
    if (text.size() <= length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t c = text[text.size() - length + i];
        // Only the text is upper-cased, because the unit names already are; "400mb" therefore
        // matches MB.
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        if (c != unit[i])
            return false;
    }
    return true;
}

// Up to 1024 GB: more than any overlay cache.
std::optional<UsageLimit> SizeLimit(const CommandContext& context, const wchar_t* name, const std::wstring& value)
{
    for (const SizeUnit& unit : kSizeUnits) {
        if (!EndsWithUnit(value, unit.name))
            continue;
        const std::wstring number = value.substr(0, value.size() - std::wcslen(unit.name));
        // This is the largest count the unit allows within 1024 GB: 1024 for GB and 1,048,576 for
        // MB. For B the quotient 2^40 is capped at 0xFFFFFFFF.
        const std::uint64_t most = (1024ull << 30) / unit.bytes;
        const std::uint32_t count = WholeNumber(UsageLine(context.spec), number, name, 1,
                                                static_cast<std::uint32_t>(std::min<std::uint64_t>(most, 0xFFFFFFFFu)));
        // The count is bounded by most, so the product stays within 1024 GB and cannot overflow.
        return UsageLimit{count * unit.bytes, false};
    }
    // A value with no unit suffix falls back to a percent in LimitOption.
    return std::nullopt;
}

UsageLimit LimitOption(const CommandContext& context, const wchar_t* name, UsageLimit absent)
{
    const std::wstring* value = OptionValue(context, name);
    if (!value)
        return absent;
    if (const std::optional<UsageLimit> size = SizeLimit(context, name, *value))
        return *size;
    return UsageLimit{PercentOption(context, name, 0), true};
}

} // namespace

bool UsageLimit::ReachedBy(const CacheUse& use) const
{
    // A byte level compares the bytes in use directly, so it works even without a threshold.
    if (!percent)
        return use.InUse() >= amount;
    const std::optional<double> share = use.Percent();
    return share && *share >= static_cast<double>(amount);
}

std::wstring UsageLimit::Text() const
{
    if (percent)
        return std::to_wstring(amount) + L"%";
    // For example, 419,430,400 bytes divide by MB but not by GB, so the text is "400 MB".
    for (const SizeUnit& unit : kSizeUnits)
        if (amount % unit.bytes == 0)
            return GroupedNumber(amount / unit.bytes) + L" " + unit.name;
    return GroupedNumber(amount) + L" B";
}

CacheLevels ReadCacheLevels(const CommandContext& context)
{
    CacheLevels levels;
    // An option that is absent keeps the default, 80% for warning and 90% for critical.
    levels.warning = LimitOption(context, L"--warn", levels.warning);
    levels.critical = LimitOption(context, L"--critical", levels.critical);
    // Levels of either kind may be mixed: which comes first then depends on
    // the threshold of the moment.
    if (levels.warning.percent == levels.critical.percent && levels.warning.amount > levels.critical.amount)
        ThrowUsage(context, L"the warning level (" + levels.warning.Text() +
                                L") must not be above the critical level (" + levels.critical.Text() + L").");
    return levels;
}

Level LevelOf(const CacheUse& use, const CacheLevels& levels)
{
    // Critical is tested first, so a use that reaches both levels counts as critical.
    if (levels.critical.ReachedBy(use))
        return Level::Critical;
    return levels.warning.ReachedBy(use) ? Level::Warning : Level::Normal;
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
    // This depends on the filter kind. Where it is false, directoryStructureBytes is written as
    // null.
    use.directoryStructuresCounted = CountsDirectoryStructures(api.GetFilterKind());
    return use;
}

void WriteCacheUseMembers(Json& json, const CacheUse& use)
{
    json["directoryStructureBytes"] = use.directoryStructuresCounted ? Json(use.usage.directoryStructure) : Json();
    json["fileDataBytes"] = use.usage.fileData;
    json["inUseBytes"] = use.InUse();
    json["cacheThresholdBytes"] = use.threshold;
    const std::optional<double> percent = use.Percent();
    json["percentOfThreshold"] = percent ? JsonDecimal(*percent) : Json();
}

} // namespace fbwfctl
