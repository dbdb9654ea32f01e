#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

void ReportDone(CommandContext& context, const std::wstring& message, const Json& changed)
{
    if (context.json && changed.is_null())
        context.output.out.Write(JsonText({{"ok", true}}));
    else if (context.json)
        context.output.out.Write(JsonText({{"ok", true}, {"changed", changed}}));
    else
        context.output.out.Write(message + L"\n");
}

} // namespace fbwfctl
