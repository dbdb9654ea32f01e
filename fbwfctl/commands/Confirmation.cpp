#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Warnings.h"

namespace fbwfctl {

void ReportDone(CommandContext& context, const std::wstring& message, const Json& changed,
                const std::vector<std::wstring>& warnings)
{
    if (!context.json) {
        context.output.out.Write(message + L"\n");
        WriteWarnings(context.output.err, warnings);
        return;
    }
    Json report = {{"ok", true}};
    if (!changed.is_null())
        report["changed"] = changed;
    if (!warnings.empty())
        report["warnings"] = JsonStrings(warnings);
    context.output.out.Write(JsonText(report));
}

} // namespace fbwfctl
