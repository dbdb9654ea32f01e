// watch: the overlay cache's use against its threshold, one line per
// interval, marked at a warning and a critical level; with --once a single
// check for monitoring scripts, whose exit code tells the level.
#include <windows.h>

#include <cstdio>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// Seconds between samples when --interval is not given.
constexpr std::uint32_t kDefaultInterval = 5;

struct WatchSettings {
    std::uint32_t interval; // seconds
    CacheLevels levels;
    bool once;
    std::uint32_t count; // samples; 0 for no end
};

WatchSettings Settings(const CommandContext& context)
{
    WatchSettings settings;
    // At most 86400 seconds, one day, so the 1000-fold millisecond value in Wait stays within 32
    // bits.
    settings.interval = NumberOption(context, L"--interval", kDefaultInterval, 1, 86400);
    settings.levels = ReadCacheLevels(context);
    settings.once = HasOption(context, L"--once");
    // The default of 0 means no end; a count that is given must be at least 1.
    settings.count = NumberOption(context, L"--count", 0, 1, 0xFFFFFFFFu);
    // Even --count 1 is refused with --once; otherwise --once forces count to 1, so the loop stops
    // after its first sample.
    if (settings.once && HasOption(context, L"--count"))
        ThrowUsage(context, L"--once is one sample: it takes no --count.");
    if (settings.once)
        settings.count = 1;
    return settings;
}

int ExitCodeOf(Level level)
{
    // Normal and any other level give success.
    switch (level) {
    case Level::Warning: return kExitWarning;
    case Level::Critical: return kExitCritical;
    default: return kExitSuccess;
    }
}

// For a person: local time, sortable, 2026-12-31 23:59:59.
std::wstring LocalTimeText()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
             time.wSecond);
    return text;
}

std::wstring SampleText(const std::wstring& time, const CacheUse& use, Level level)
{
    const std::optional<double> percent = use.Percent();
    // Without a percentage the field shows "-". It is right-aligned to six characters, so a
    // four-character text gets two leading spaces and a longer one gets none.
    std::wstring share = percent ? PercentText(*percent) : L"-";
    share.insert(0, share.size() < 6 ? 6 - share.size() : 0, L' ');
    std::wstring line =
        time + L"  " + share + L"  " + GroupedNumber(use.InUse()) + L" bytes of " + ThresholdText(use.threshold);
    if (!use.filterEnabled)
        line += L" (the write filter is off in this session)";
    if (level != Level::Normal)
        line += level == Level::Warning ? L"  WARNING" : L"  CRITICAL";
    return line + L"\n";
}

std::wstring SampleJson(const std::wstring& time, const CacheUse& use, Level level, JsonLayout layout)
{
    Json json = {{"ok", true}, {"time", JsonString(time)}, {"filterEnabled", use.filterEnabled}};
    WriteCacheUseMembers(json, use);
    json["level"] = JsonString(LevelName(level));
    return JsonText(json, layout);
}

// Ctrl+C ends the watch between two samples, and the tool exits with 0.
class Interruption {
public:
    // The event is manual-reset and starts unsignalled, so once Ctrl+C sets it, every later Wait
    // returns at once. The static current lets the handler, which receives no object, reach it.
    Interruption() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        current = event;
        SetConsoleCtrlHandler(OnControl, TRUE);
    }
    ~Interruption()
    {
        // The handler is removed before current is cleared and the event is closed.
        SetConsoleCtrlHandler(OnControl, FALSE);
        current = nullptr;
        if (event)
            CloseHandle(event);
    }
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Waits; true when Ctrl+C came meanwhile.
    bool Wait(std::uint32_t seconds) const
    {
        const DWORD milliseconds = seconds * 1000;
        // Without an event the handler finds current null and passes Ctrl+C on, so this wait can
        // only sleep and report no interruption.
        if (!event) {
            Sleep(milliseconds);
            return false;
        }
        return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
    }

private:
    static BOOL WINAPI OnControl(DWORD type)
    {
        // Returning FALSE lets the next handler in the chain, finally the default one, handle
        // other events or a Ctrl+C when no watch is running. Returning TRUE keeps the process
        // alive, so the loop can end and the tool exits normally.
        if ((type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) || !current)
            return FALSE;
        SetEvent(current);
        return TRUE;
    }

    static HANDLE current;
    HANDLE event;
};

HANDLE Interruption::current = nullptr;

} // namespace

void RunWatch(CommandContext& context)
{
    const WatchSettings settings = Settings(context);
    TextSink& out = context.output.out;
    // Only continuous text output gets this heading line.
    if (!settings.once && !context.json)
        out.Write(L"Overlay cache in use, every " + std::to_wstring(settings.interval) + L" s; warning at " +
                  settings.levels.warning.Text() + L", critical at " + settings.levels.critical.Text() +
                  L". Ctrl+C ends.\n");
    const Interruption interruption;
    for (std::uint32_t sample = 1;; ++sample) {
        const CacheUse use = ReadCacheUse(*context.api);
        const Level level = LevelOf(use, settings.levels);
        // Text shows local time and JSON shows UTC. --once prints one indented document, while a
        // continuous watch prints one JSON object per line.
        if (!context.json)
            out.Write(SampleText(LocalTimeText(), use, level));
        else
            out.Write(
                SampleJson(UtcTimeText(), use, level, settings.once ? JsonLayout::Indented : JsonLayout::OneLine));
        // The exit code follows the level only for --once; a continuous watch keeps the exit code
        // it already had.
        if (settings.once)
            context.exitCode = ExitCodeOf(level);
        // The count is checked before waiting, so the last sample returns without a final pause.
        // With count 0 the equality never holds, and only Ctrl+C ends the loop.
        if (sample == settings.count || interruption.Wait(settings.interval))
            return;
    }
}

} // namespace fbwfctl
