#include "fbwfctl/output/FailureReport.h"

#include "fbwfctl/output/FailureHint.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/StatusName.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

std::wstring Listed(const std::vector<std::wstring>& changes)
{
    std::wstring text;
    for (const std::wstring& change : changes)
        text += L"  " + change + L"\n";
    return text;
}

std::wstring StoppedText(const ApplyStopped& stopped)
{
    return L"fbwfctl: apply stopped at \"" + stopped.Refused() + L"\", which the write filter refused.\n" +
           L"Made before it:\n" + Listed(stopped.Applied()) + L"Not made:\n" + Listed(stopped.NotApplied());
}

std::wstring TextReport(const ToolError& failure)
{
    if (const auto* usage = dynamic_cast<const UsageError*>(&failure))
        return L"fbwfctl: " + usage->Message() + L"\n" +
               (usage->ShellAdvice().empty() ? L"" : usage->ShellAdvice() + L"\n") + L"usage: " + usage->Usage() +
               L"\n";
    if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        const std::wstring hint = HintFor(*api);
        std::wstring text = failure.Message() + L"\n" + (hint.empty() ? L"" : Wrapped(L"hint: " + hint));
        if (const auto* stopped = dynamic_cast<const ApplyStopped*>(api))
            text += StoppedText(*stopped);
        return text;
    }
    if (dynamic_cast<const SimulatorFailure*>(&failure))
        return failure.Message() + L"\n";
    return L"fbwfctl: " + failure.Message() + L"\n";
}

void WriteStopped(Json& json, const ApplyStopped& stopped)
{
    json["applied"] = JsonStrings(stopped.Applied());
    json["refused"] = JsonString(stopped.Refused());
    json["notApplied"] = JsonStrings(stopped.NotApplied());
}

std::wstring JsonReport(const ToolError& failure)
{
    Json error = Json::object();
    if (const auto* usage = dynamic_cast<const UsageError*>(&failure)) {
        error["kind"] = "usage";
        error["usage"] = JsonString(usage->Usage());
    } else if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        error["kind"] = "api";
        error["function"] = JsonString(api->ExportName());
        error["status"] = api->Status();
        const wchar_t* name = StatusName(api->Status());
        error["statusName"] = name ? JsonString(name) : Json();
        error["description"] = api->Described() ? JsonString(api->Description()) : Json();
        const std::wstring hint = HintFor(*api);
        if (!hint.empty())
            error["hint"] = JsonString(hint);
    } else if (const auto* simulator = dynamic_cast<const SimulatorFailure*>(&failure)) {
        error["kind"] = "simulator";
        error["function"] = JsonString(simulator->Control());
        error["result"] = simulator->Result();
    } else if (dynamic_cast<const NotProtected*>(&failure)) {
        error["kind"] = "notProtected";
    } else if (dynamic_cast<const Unavailable*>(&failure)) {
        error["kind"] = "unavailable";
    } else {
        error["kind"] = "internal";
    }
    error["message"] = JsonString(failure.Message());
    Json json = {{"ok", false}, {"error", std::move(error)}};
    if (const auto* stopped = dynamic_cast<const ApplyStopped*>(&failure))
        WriteStopped(json, *stopped);
    return JsonText(json);
}

} // namespace

void ReportFailure(Output& output, bool json, const ToolError& failure)
{
    if (json)
        output.out.Write(JsonReport(failure));
    else
        output.err.Write(TextReport(failure));
}

} // namespace fbwfctl
