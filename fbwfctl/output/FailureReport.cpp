#include "fbwfctl/output/FailureReport.h"

#include "fbwfctl/output/FailureHint.h"
#include "fbwfctl/output/JsonWriter.h"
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
        return L"fbwfctl: " + usage->Message() + L"\nusage: " + usage->Usage() + L"\n";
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

void WriteStopped(JsonWriter& json, const ApplyStopped& stopped)
{
    json.Key(L"applied").Strings(stopped.Applied());
    json.Key(L"refused").String(stopped.Refused());
    json.Key(L"notApplied").Strings(stopped.NotApplied());
}

std::wstring JsonReport(const ToolError& failure)
{
    JsonWriter json;
    json.BeginObject().Key(L"ok").Bool(false).Key(L"error").BeginObject();
    if (const auto* usage = dynamic_cast<const UsageError*>(&failure)) {
        json.Key(L"kind").String(L"usage").Key(L"usage").String(usage->Usage());
    } else if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        json.Key(L"kind").String(L"api").Key(L"function").String(api->ExportName());
        json.Key(L"status").Number(static_cast<std::int64_t>(api->Status())).Key(L"statusName");
        if (const wchar_t* name = StatusName(api->Status()))
            json.String(name);
        else
            json.Null();
        json.Key(L"description");
        if (api->Described())
            json.String(api->Description());
        else
            json.Null();
        const std::wstring hint = HintFor(*api);
        if (!hint.empty())
            json.Key(L"hint").String(hint);
    } else if (const auto* simulator = dynamic_cast<const SimulatorFailure*>(&failure)) {
        json.Key(L"kind").String(L"simulator").Key(L"function").String(simulator->Control());
        json.Key(L"result").Number(static_cast<std::uint64_t>(simulator->Result()));
    } else if (dynamic_cast<const Unavailable*>(&failure)) {
        json.Key(L"kind").String(L"unavailable");
    } else {
        json.Key(L"kind").String(L"internal");
    }
    json.Key(L"message").String(failure.Message()).EndObject();
    if (const auto* stopped = dynamic_cast<const ApplyStopped*>(&failure))
        WriteStopped(json, *stopped);
    json.EndObject();
    return json.Text();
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
