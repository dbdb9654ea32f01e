// Filter and cache settings. Like every change to the write filter's
// configuration, they take effect when the machine next starts.
#include <cstdint>

#include "common/Megabyte.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

namespace {

const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

// A setting of the next session, as the records of changing commands give it.
Json NextSetting(const char* setting, const Json& value)
{
    return {{"session", "next"}, {"setting", setting}, {"value", value}};
}

// The next session's settings, read before a change: a setting that already
// has the value asked for is not set again.
GlobalSettings Next(CommandContext& context)
{
    return context.api->GetGlobalSettings(Session::Next);
}

} // namespace

void RunEnable(CommandContext& context)
{
    const Json change = NextSetting("filterEnabled", true);
    if (Next(context).filterEnabled)
        return ReportAlready(context, L"The write filter is already enabled for the next session.", change);
    context.api->Enable();
    ReportDone(context, L"The write filter will be enabled in the next session.", change);
}

void RunDisable(CommandContext& context)
{
    const Json change = NextSetting("filterEnabled", false);
    if (!Next(context).filterEnabled)
        return ReportAlready(context, L"The write filter is already disabled for the next session.", change);
    context.api->Disable();
    ReportDone(context, L"The write filter will be disabled in the next session.", change);
}

void RunSetThreshold(CommandContext& context)
{
    // Up to what the library can pass on; the write filter judges the rest.
    const std::uint32_t megabytes = NumberArgument(context, 0, L"MB", kLargestThresholdPassed);
    const Json change = NextSetting("cacheThresholdMB", megabytes);
    const std::wstring limit = std::to_wstring(megabytes) + L" MB in the next session.";
    if (Next(context).cacheThreshold == std::uint64_t{megabytes} * kx::common::kMegabyte)
        return ReportAlready(context, L"The overlay cache's size limit is already " + limit, change);
    context.api->SetCacheThreshold(static_cast<std::uint16_t>(megabytes));
    ReportDone(context, L"The overlay cache's size limit will be " + limit, change);
}

void RunSetCompression(CommandContext& context)
{
    const bool on = FlagArgument(context, 0, L"the setting", false);
    const Json change = NextSetting("compression", on);
    const std::wstring state = std::wstring(OnOff(on)) + L" in the next session.";
    if (Next(context).compression == on)
        return ReportAlready(context, L"Compression of the overlay cache is already " + state, change);
    context.api->SetCompression(on);
    ReportDone(context, L"Compression of the overlay cache will be " + state, change);
}

void RunSetPreallocation(CommandContext& context)
{
    const bool on = FlagArgument(context, 0, L"the setting", false);
    const Json change = NextSetting("preallocation", on);
    const std::wstring state = std::wstring(OnOff(on)) + L" in the next session.";
    if (Next(context).preallocation == on)
        return ReportAlready(context, L"Pre-allocation of the overlay cache is already " + state, change);
    context.api->SetPreallocation(on);
    ReportDone(context, L"Pre-allocation of the overlay cache will be " + state, change);
}

} // namespace fbwfctl
