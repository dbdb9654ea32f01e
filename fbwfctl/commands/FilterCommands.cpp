// Filter and cache settings. Like every change to the write filter's
// configuration, they take effect when the machine next starts.
#include <cstdint>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"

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

} // namespace

void RunEnable(CommandContext& context)
{
    context.api->Enable();
    ReportDone(context, L"The write filter will be enabled in the next session.", NextSetting("filterEnabled", true));
}

void RunDisable(CommandContext& context)
{
    context.api->Disable();
    ReportDone(context, L"The write filter will be disabled in the next session.", NextSetting("filterEnabled", false));
}

void RunSetThreshold(CommandContext& context)
{
    // The library passes 16 bits on; a larger number would silently wrap.
    const std::uint32_t megabytes = NumberArgument(context, 0, L"MB", 65535);
    context.api->SetCacheThreshold(static_cast<std::uint16_t>(megabytes));
    ReportDone(context,
               L"The overlay cache's size limit will be " + std::to_wstring(megabytes) + L" MB in the next session.",
               NextSetting("cacheThresholdMB", megabytes));
}

void RunSetCompression(CommandContext& context)
{
    const bool on = FlagArgument(context, 0, L"the setting", false);
    context.api->SetCompression(on);
    ReportDone(context,
               std::wstring(L"Compression of the overlay cache will be ") + OnOff(on) + L" in the next session.",
               NextSetting("compression", on));
}

void RunSetPreallocation(CommandContext& context)
{
    const bool on = FlagArgument(context, 0, L"the setting", false);
    context.api->SetPreallocation(on);
    ReportDone(context,
               std::wstring(L"Pre-allocation of the overlay cache will be ") + OnOff(on) + L" in the next session.",
               NextSetting("preallocation", on));
}

} // namespace fbwfctl
