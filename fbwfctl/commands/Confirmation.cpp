#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/JsonWriter.h"

namespace fbwfctl {

void ReportDone(CommandContext& context, const std::wstring& message)
{
    if (context.json)
        context.output.out.Write(JsonWriter().BeginObject().Key(L"ok").Bool(true).EndObject().Text());
    else
        context.output.out.Write(message + L"\n");
}

} // namespace fbwfctl
