/*
 * Turns a ToolError into what a failed run prints: ReportFailure chooses one JSON document on
 * standard output or text on standard error. Both forms find the error's concrete type with a
 * chain of dynamic_casts where the first match wins, so the order of the tests decides which kind
 * a type matching several gets. Apply's outcomes (stopped, plan refused, interrupted) carry an
 * UndoReport, which UndoText and WriteUndo report the same way in both forms. Hints come from
 * HintFor, and status names from StatusName.
 */
#include "fbwfctl/output/FailureReport.h"

#include "fbwfctl/output/ChangeJson.h"
#include "fbwfctl/output/FailureHint.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/StatusName.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

// One indented line per change, its description only; an empty list gives empty text.
std::wstring Listed(const std::vector<Change>& changes)
{
    std::wstring text;
    for (const Change& change : changes)
        text += L"  " + change.description + L"\n";
    return text;
}

// How apply put the machine back: the undos made, newest first (the text
// shows each on standard output as it is made), those refused too, and the
// changes that the machine still shows after them.
std::wstring UndoText(const UndoReport& undo)
{
    std::wstring text;
    if (!undo.undone.empty())
        text += L"It undid the changes it had made, newest first, with " + std::to_wstring(undo.undone.size()) +
                (undo.undone.size() == 1 ? L" undo" : L" undos") + L" (shown above as it made them).\n";
    // With no refused undo the report ends here, without the journal line; this is the same test
    // that sets "unchanged" in WriteUndo, so text and JSON agree.
    if (undo.failed.empty())
        return text + L"The next session is as apply found it.\n";
    text += L"These undos were refused too:\n";
    for (const FailedUndo& failed : undo.failed)
        text += L"  " + failed.undo.description + L": " + failed.failure + L"\n";
    // An unknown outcome wins over the stay list, so an empty list is taken to mean "nothing
    // stays" only when it was read back.
    if (!undo.staysKnown)
        text += Wrapped(L"The configuration could not be read back, so which changes stay is not known: see "
                        L"\"fbwfctl export\".");
    else if (undo.stay.empty())
        text += L"Still, none of apply's changes stays.\n";
    else
        text += L"So these changes stay:\n" + Listed(undo.stay);
    return text + Wrapped(L"apply's journal stays: \"fbwfctl recover\" tries the undos again.");
}

// The failure's own message comes first from TextReport; this adds which change was refused and
// how the undos went.
std::wstring StoppedText(const ApplyStopped& stopped)
{
    return L"fbwfctl: apply stopped at \"" + stopped.Refused().description + L"\", which the write filter refused.\n" +
           UndoText(stopped.Undo());
}

std::wstring PlanRefusedText(const PlanRefused& refused)
{
    const UndoReport& undo = refused.Undo();
    // Neither an undo made nor one refused: UndoText would still add "the next session is as apply
    // found it", so this case gets its own wording and no undo report.
    if (undo.undone.empty() && undo.failed.empty())
        return Wrapped(L"fbwfctl: apply changes nothing: " + refused.Message());
    return Wrapped(L"fbwfctl: apply stopped: " + refused.Message()) + UndoText(undo);
}

// In the text form, a stop's report is appended only inside the ApiFailure branch, after the
// message and any hint; every type not tested here falls to the last line with the "fbwfctl: "
// prefix.
std::wstring TextReport(const ToolError& failure)
{
    if (const auto* usage = dynamic_cast<const UsageError*>(&failure))
        return L"fbwfctl: " + usage->Message() + L"\n" +
               (usage->ShellAdvice().empty() ? L"" : usage->ShellAdvice() + L"\n") + L"usage: " + usage->Usage() +
               L"\n";
    if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        const std::wstring hint = HintFor(*api);
        // The hint paragraph is left out when HintFor returns empty, that is when the description
        // says it all.
        std::wstring text = failure.Message() + L"\n" + (hint.empty() ? L"" : Wrapped(L"hint: " + hint));
        if (const auto* stopped = dynamic_cast<const ApplyStopped*>(api))
            text += StoppedText(*stopped);
        return text;
    }
    if (dynamic_cast<const SimulatorFailure*>(&failure))
        return failure.Message() + L"\n";
    if (const auto* refused = dynamic_cast<const PlanRefused*>(&failure))
        return PlanRefusedText(*refused);
    if (const auto* interrupted = dynamic_cast<const ApplyInterrupted*>(&failure))
        return Wrapped(L"fbwfctl: apply was interrupted. It finished the change in flight and did not make the " +
                       std::to_wstring(interrupted->NotApplied().size()) + L" changes left.") +
               UndoText(interrupted->Undo());
    return L"fbwfctl: " + failure.Message() + L"\n";
}

// "undone", "undoFailed", "stay" and "unchanged" are written together for every apply outcome, so
// a script finds all four whichever way apply ended.
void WriteUndo(Json& json, const UndoReport& undo)
{
    json["undone"] = ChangesJson(undo.undone);
    Json failed = Json::array();
    for (const FailedUndo& undoFailed : undo.failed)
        failed.push_back({{"undo", ChangeJson(undoFailed.undo)}, {"failure", JsonString(undoFailed.failure)}});
    json["undoFailed"] = std::move(failed);
    // After a refused undo, the changes the machine still shows; null when
    // they could not be read back.
    json["stay"] = undo.staysKnown ? ChangesJson(undo.stay) : Json();
    // Whether the next session is as apply found it.
    json["unchanged"] = undo.failed.empty();
}

void WriteStopped(Json& json, const ApplyStopped& stopped)
{
    json["applied"] = ChangesJson(stopped.Applied());
    json["refused"] = ChangeJson(stopped.Refused());
    json["notApplied"] = ChangesJson(stopped.NotApplied());
    WriteUndo(json, stopped.Undo());
}

// The "kind" is taken from the first cast that matches, so a type matching two casts gets the
// earlier kind; any other ToolError is "internal".
std::wstring JsonReport(const ToolError& failure, const Json& members)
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
        // Null for a status kxfbwfapi.h does not name, such as an operating-system failure.
        error["statusName"] = name ? JsonString(name) : Json();
        // Null rather than an empty string when the failure carries no description.
        error["description"] = api->Described() ? JsonString(api->Description()) : Json();
        const std::wstring hint = HintFor(*api);
        if (!hint.empty())
            error["hint"] = JsonString(hint);
    } else if (const auto* simulator = dynamic_cast<const SimulatorFailure*>(&failure)) {
        error["kind"] = "simulator";
        error["function"] = JsonString(simulator->Control());
        error["result"] = simulator->Result();
    } else if (dynamic_cast<const MachineBusy*>(&failure)) {
        error["kind"] = "busy";
    } else if (dynamic_cast<const NotProtected*>(&failure)) {
        error["kind"] = "notProtected";
    } else if (dynamic_cast<const PlanRefused*>(&failure)) {
        error["kind"] = "plan";
    } else if (dynamic_cast<const ApplyInterrupted*>(&failure)) {
        error["kind"] = "interrupted";
    } else if (dynamic_cast<const Unavailable*>(&failure)) {
        error["kind"] = "unavailable";
    } else {
        error["kind"] = "internal";
    }
    error["message"] = JsonString(failure.Message());
    Json json = {{"ok", false}, {"error", std::move(error)}};
    // The caller's members are merged after "ok" and "error": update overwrites a member with the
    // same name in place, so "ok" and "error" keep their first places unless a member replaces
    // them.
    json.update(members);
    // Apply's details are written after the caller's members, so they replace any member of the
    // same name.
    if (const auto* stopped = dynamic_cast<const ApplyStopped*>(&failure))
        WriteStopped(json, *stopped);
    if (const auto* refused = dynamic_cast<const PlanRefused*>(&failure))
        WriteUndo(json, refused->Undo());
    if (const auto* interrupted = dynamic_cast<const ApplyInterrupted*>(&failure)) {
        json["applied"] = ChangesJson(interrupted->Applied());
        json["notApplied"] = ChangesJson(interrupted->NotApplied());
        WriteUndo(json, interrupted->Undo());
    }
    return JsonText(json);
}

} // namespace

// With --json a failure goes to standard output, where a script reads every other run's document
// too.
void ReportFailure(Output& output, bool json, const ToolError& failure, const Json& members)
{
    if (json)
        output.out.Write(JsonReport(failure, members));
    else
        output.err.Write(TextReport(failure));
}

} // namespace fbwfctl
