// recover: the machine put back as an apply that was cut off found it, from
// that apply's journal. It undoes only what that apply changed and the
// machine still shows, as apply undoes after a refusal, and removes the
// journal once every undo was made.
#include "fbwfctl/commands/ApplyJournal.h"
#include "fbwfctl/commands/ApplyUndo.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/ChangeJson.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

// Builds the error-stream text for a recover in which some undo was refused. Each refused undo is
// listed with the failure the write filter gave. When staysKnown is false, the configuration could
// not be read back, so what stays is unknown; the text stops there and asks for another run.
// Otherwise it also lists the changes of the apply that still stand.
std::wstring FailedText(const UndoReport& undo)
{
    std::wstring text = L"fbwfctl: recover could not make every undo; these were refused:\n";
    for (const FailedUndo& failed : undo.failed)
        text += L"  " + failed.undo.description + L": " + failed.failure + L"\n";
    if (!undo.staysKnown)
        return text + Wrapped(L"The configuration could not be read back. The journal stays; run recover again.");
    text += L"So these changes of the apply stay:\n";
    for (const Change& change : undo.stay)
        text += L"  " + change.description + L"\n";
    return text + Wrapped(L"The journal stays; run recover again once the cause is put right.");
}

// "ok" is true only when no undo failed, and the "error" member is added only in that failing
// case. "stay" is null when the configuration could not be read back, which keeps "unknown" apart
// from an empty array.
void ReportJson(CommandContext& context, const JournalEntry& entry, const UndoReport& undo)
{
    Json failed = Json::array();
    for (const FailedUndo& undoFailed : undo.failed)
        failed.push_back({{"undo", ChangeJson(undoFailed.undo)}, {"failure", JsonString(undoFailed.failure)}});
    Json json = {{"ok", undo.failed.empty()}};
    if (!undo.failed.empty())
        json["error"] = {{"kind", "undo"}, {"message", "the write filter refused undos; the journal stays"}};
    json["document"] = JsonString(entry.document);
    json["started"] = JsonString(entry.started);
    json["undone"] = ChangesJson(undo.undone);
    json["undoFailed"] = std::move(failed);
    json["stay"] = undo.staysKnown ? ChangesJson(undo.stay) : Json();
    context.output.out.Write(JsonText(json));
}

} // namespace

void RunRecover(CommandContext& context)
{
    const VolumeMap map;
    // The VolumeMap lets the journal's volume names be matched to the volumes the library lists
    // now.
    const std::optional<JournalEntry> entry = ReadJournal(map);
    TextSink& out = context.output.out;
    // No journal means nothing to undo: the command reports success with a null document and
    // leaves the exit code as it is.
    if (!entry) {
        if (context.json)
            context.output.out.Write(JsonText({{"ok", true}, {"document", nullptr}, {"undone", Json::array()}}));
        else
            out.Write(L"No apply was cut off: nothing to recover.\n");
        return;
    }
    if (!context.json)
        out.Write(L"Putting the machine back as the apply of " + entry->document + L" (started " + entry->started +
                  L") found it, newest change first:\n");
    // UndoChanges gets both what the apply found and what it planned. The callback prints each
    // undo as it is made, in text mode only, so the lines follow the order in which the undos
    // happen.
    const UndoReport undo = UndoChanges(*context.api, map, entry->found, entry->planned, [&](const Change& change) {
        if (!context.json)
            out.Write(L"  " + change.description + L"\n");
    });
    // The journal is removed only when every undo was made. Otherwise it stays so that recover can
    // be run again, and the exit code becomes kExitFailed.
    if (undo.failed.empty())
        RemoveJournal();
    else
        context.exitCode = kExitFailed;
    // A JSON report goes to the output stream even when undos failed, while a failing text report
    // goes to the error stream.
    if (context.json)
        ReportJson(context, *entry, undo);
    else if (undo.failed.empty())
        out.Write(L"The next session is as that apply found it" +
                  std::wstring(undo.undone.empty() ? L": it had changed nothing that stays" : L"") +
                  L". The journal is removed.\n");
    else
        context.output.err.Write(FailedText(undo));
}

} // namespace fbwfctl
