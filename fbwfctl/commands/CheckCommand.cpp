// check: one look at the overlay cache in the convention of monitoring
// plugins, so that a monitoring agent runs fbwfctl as it is: exit 0 OK,
// 1 WARNING, 2 CRITICAL, 3 UNKNOWN, and one status line with performance
// data after a bar.
#include <cstdio>

#include "fbwfctl/commands/ApplyJournal.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

const wchar_t* StatusWord(Level level)
{
    switch (level) {
    case Level::Warning: return L"WARNING";
    case Level::Critical: return L"CRITICAL";
    default: return L"OK";
    }
}

int ExitCodeOf(Level level)
{
    switch (level) {
    case Level::Warning: return kPluginWarning;
    case Level::Critical: return kPluginCritical;
    default: return kPluginOk;
    }
}

// The plugin convention's number: a full stop for the decimals, whatever
// the locale.
std::wstring PlainDecimal(double value)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.2f", value);
    return text;
}

std::wstring PerformanceData(const CacheUse& use, const CacheLevels& levels)
{
    const std::optional<double> percent = use.Percent();
    return L"use=" + (percent ? PlainDecimal(*percent) : L"U") + L"%;" + std::to_wstring(levels.warning) + L";" +
           std::to_wstring(levels.critical) + L";0;100 inuse=" + std::to_wstring(use.InUse()) + L"B;;;0; threshold=" +
           std::to_wstring(use.threshold) + L"B";
}

std::wstring StatusLine(const CacheUse& use, const CacheLevels& levels, Level level)
{
    const std::optional<double> percent = use.Percent();
    std::wstring line = L"FBWF " + std::wstring(StatusWord(level)) + L" - overlay cache ";
    line += percent ? PercentText(*percent) + L" of " + ThresholdText(use.threshold) + L" in use"
                    : L"without a threshold, " + GroupedNumber(use.InUse()) + L" bytes in use";
    if (!use.filterEnabled)
        line += L" (the write filter is off in this session)";
    return line + L" | " + PerformanceData(use, levels) + L"\n";
}

} // namespace

void RunCheck(CommandContext& context)
{
    const CacheLevels levels = ReadCacheLevels(context);
    const CacheUse use = ReadCacheUse(*context.api);
    // An apply cut off midway may have left the next session half made:
    // worse than any use of the cache.
    const std::wstring cutOff = CutOffSummary();
    const Level level = cutOff.empty() ? LevelOf(use, levels) : Level::Critical;
    if (context.json) {
        Json json = {{"ok", true}, {"time", JsonString(UtcTimeText())}, {"filterEnabled", use.filterEnabled}};
        WriteCacheUseMembers(json, use);
        json["level"] = JsonString(LevelName(level));
        json["applyCutOff"] = cutOff.empty() ? Json() : JsonString(cutOff);
        context.output.out.Write(JsonText(json));
    } else {
        std::wstring line = StatusLine(use, levels, level);
        if (!cutOff.empty())
            line.insert(line.find(L" - ") + 3, cutOff + L"; ");
        context.output.out.Write(line);
    }
    context.exitCode = ExitCodeOf(level);
}

std::wstring PluginUnknownLine(const std::wstring& message)
{
    return L"FBWF UNKNOWN - " + message + L"\n";
}

} // namespace fbwfctl
