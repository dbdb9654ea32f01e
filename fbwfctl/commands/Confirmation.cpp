#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

namespace {

void Report(CommandContext& context, const std::wstring& message, const Json& change, bool changed)
{
    if (context.json && change.is_null())
        context.output.out.Write(JsonText({{"ok", true}}));
    else if (context.json)
        context.output.out.Write(JsonText({{"ok", true}, {"changed", changed}, {"change", change}}));
    else
        context.output.out.Write(message + L"\n");
}

} // namespace

void ReportDone(CommandContext& context, const std::wstring& message, const Json& change)
{
    Report(context, message, change, true);
}

void ReportAlready(CommandContext& context, const std::wstring& message, const Json& change)
{
    Report(context, message, change, false);
}

} // namespace fbwfctl
