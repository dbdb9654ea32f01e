/*
 * Writes a command's confirmation either as a text line, with warnings on standard error, or as
 * one JSON report. ReportDone and ReportAlready differ only in the changed flag.
 */
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Warnings.h"

namespace fbwfctl {

namespace {

void Report(CommandContext& context, const std::wstring& message, const Json& change, bool changed,
            const std::vector<std::wstring>& warnings)
{
    if (!context.json) {
        context.output.out.Write(message + L"\n");
        WriteWarnings(context.output.err, warnings);
        return;
    }
    Json report = {{"ok", true}};
    // A null change omits both keys, so the report reads just {"ok": true} with no "changed" at
    // all.
    if (!change.is_null()) {
        report["changed"] = changed;
        report["change"] = change;
    }
    if (!warnings.empty())
        report["warnings"] = JsonStrings(warnings);
    context.output.out.Write(JsonText(report));
}

} // namespace

void ReportDone(CommandContext& context, const std::wstring& message, const Json& change,
                const std::vector<std::wstring>& warnings)
{
    Report(context, message, change, true, warnings);
}

void ReportAlready(CommandContext& context, const std::wstring& message, const Json& change)
{
    Report(context, message, change, false, {});
}

} // namespace fbwfctl
