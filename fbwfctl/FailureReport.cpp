/*
 * Writes a failure report, either as text for standard error or as one JSON object for standard
 * output. The form of the report depends on the failure's dynamic type: usage errors add the usage
 * line, API failures add a hint and status details, and the two apply failures (ApplyStopped,
 * PlanRefused) add what was made, refused and undone.
 */
#include "FailureReport.h"

#include "FailureHint.h"
#include "JsonWriter.h"
#include "StatusName.h"
#include "Wrapped.h"

namespace fbwfctl {

namespace {

// Each change goes on its own line, indented two spaces; with no changes the result is empty.
std::wstring Listed(const std::vector<std::wstring>& changes)
{
    std::wstring text;
    for (const std::wstring& change : changes)
        text += L"  " + change + L"\n";
    return text;
}

// How apply put the machine back: the undos made, newest first, and those
// refused, whose changes stay.
std::wstring UndoText(const UndoReport& undo)
{
    std::wstring text;
    if (!undo.undone.empty())
        text += L"It undid the changes it had made, newest first:\n" + Listed(undo.undone);
    // With no refused undos this line is added even when nothing was undone.
    if (undo.failed.empty())
        return text + L"The next session is as apply found it.\n";
    text += L"These undos were refused too, so their changes stay:\n";
    for (const FailedUndo& failed : undo.failed)
        text += L"  " + failed.undo + L": " + failed.failure + L"\n";
    return text;
}

std::wstring StoppedText(const ApplyStopped& stopped)
{
    return L"fbwfctl: apply stopped at \"" + stopped.Refused() + L"\", which the write filter refused.\n" +
           UndoText(stopped.Undo());
}

// An undo report with both lists empty means nothing was made, so the message says apply changed
// nothing instead of saying it stopped.
std::wstring PlanRefusedText(const PlanRefused& refused)
{
    const UndoReport& undo = refused.Undo();
    if (undo.undone.empty() && undo.failed.empty())
        return Wrapped(L"fbwfctl: apply changes nothing: " + refused.Message());
    return Wrapped(L"fbwfctl: apply stopped: " + refused.Message()) + UndoText(undo);
}

std::wstring TextReport(const ToolError& failure)
{
    // ApplyStopped is reached inside the ApiFailure branch, since it is checked through the
    // ApiFailure pointer; so it gets the API message and hint first, then the apply text.
    if (const auto* usage = dynamic_cast<const UsageError*>(&failure))
        return L"fbwfctl: " + usage->Message() + L"\nusage: " + usage->Usage() + L"\n";
    if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        const std::wstring hint = HintFor(*api);
        std::wstring text = failure.Message() + L"\n" + (hint.empty() ? L"" : Wrapped(L"hint: " + hint));
        if (const auto* stopped = dynamic_cast<const ApplyStopped*>(api))
            text += StoppedText(*stopped);
        return text;
    }
    // A simulator failure is printed as its message alone, with no prefix.
    if (dynamic_cast<const SimulatorFailure*>(&failure))
        return failure.Message() + L"\n";
    if (const auto* refused = dynamic_cast<const PlanRefused*>(&failure))
        return PlanRefusedText(*refused);
    return L"fbwfctl: " + failure.Message() + L"\n";
}

// "unchanged" is true only when every undo was made.
void WriteUndo(JsonWriter& json, const UndoReport& undo)
{
    json.Key(L"undone").Strings(undo.undone);
    json.Key(L"undoFailed").BeginArray();
    for (const FailedUndo& failed : undo.failed)
        json.BeginObject().Key(L"undo").String(failed.undo).Key(L"failure").String(failed.failure).EndObject();
    json.EndArray();
    // Whether the next session is as apply found it.
    json.Key(L"unchanged").Bool(undo.failed.empty());
}

void WriteStopped(JsonWriter& json, const ApplyStopped& stopped)
{
    json.Key(L"applied").Strings(stopped.Applied());
    json.Key(L"refused").String(stopped.Refused());
    json.Key(L"notApplied").Strings(stopped.NotApplied());
    WriteUndo(json, stopped.Undo());
}

// The result has the form {"ok": false, "error": {"kind": …, …, "message": …}}. "statusName" is
// null for a status that StatusName cannot name, "description" is null when the failure has none,
// and "hint" appears only when there is one.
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
    } else if (dynamic_cast<const PlanRefused*>(&failure)) {
        json.Key(L"kind").String(L"plan");
    } else if (dynamic_cast<const Unavailable*>(&failure)) {
        json.Key(L"kind").String(L"unavailable");
    } else {
        json.Key(L"kind").String(L"internal");
    }
    json.Key(L"message").String(failure.Message()).EndObject();
    // These apply fields go at the top level, beside "error" rather than inside it.
    if (const auto* stopped = dynamic_cast<const ApplyStopped*>(&failure))
        WriteStopped(json, *stopped);
    if (const auto* refused = dynamic_cast<const PlanRefused*>(&failure))
        WriteUndo(json, refused->Undo());
    json.EndObject();
    return json.Text();
}

} // namespace

// JSON goes to standard output so that it stays one parseable stream; text goes to standard error.
void ReportFailure(Output& output, bool json, const ToolError& failure)
{
    if (json)
        output.out.Write(JsonReport(failure));
    else
        output.err.Write(TextReport(failure));
}

} // namespace fbwfctl
