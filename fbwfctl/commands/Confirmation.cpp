#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

void ReportDone(CommandContext& context, const std::wstring& message)
{
    if (context.json)
        context.output.out.Write(JsonText({{"ok", true}}));
    else
        context.output.out.Write(message + L"\n");
}

} // namespace fbwfctl
