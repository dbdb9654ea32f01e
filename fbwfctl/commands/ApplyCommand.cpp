// apply: a machine's next session made to match a document, all or nothing.
// Every check that needs no change comes first: the document, its volumes,
// and the plan against the machine's state. A refusal of the write filter or
// an interruption midway undoes the changes made, so the machine never keeps
// half a document; a journal tells of an apply cut off harder than that.
#include <functional>
#include <optional>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/ApplyInterruption.h"
#include "fbwfctl/commands/ApplyJournal.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/commands/ApplyTransaction.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/ChangeJson.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Warnings.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

// Where apply stops when the write filter, having taken the protections,
// will not show the configuration again; it changes nothing itself.
Change RereadStep()
{
    return {
        L"read the next session's configuration again", "readNextSession", nullptr, {}, {}, ChangeValue::None, 0, 0};
}

// The exclusions that the write filter kept for a volume while it was
// unprotected, and did not list then, show once it is protected again. So the
// volumes are protected first, and the rest of the plan made from what the
// write filter lists then; when the rest cannot be made, the protection is
// undone, which the write filter always takes. `planned` hears of the rest's
// changes before the first is made.
void MakeInTwoParts(FbwfApi& api, const VolumeMap& map, const Target& target, const std::vector<Step>& steps,
                    ApplyTransaction& transaction, const std::function<void(const std::vector<Step>&)>& planned)
{
    const std::vector<Step> first = ProtectionSteps(steps);
    std::vector<Change> later;
    for (const Step& step : steps)
        if (step.kind != StepKind::Enable && step.kind != StepKind::CacheSetting && step.kind != StepKind::Protect)
            later.push_back(step.change.record);
    transaction.Make(first, later);
    StartState now;
    try {
        now = ReadStartState(api, map, target);
    } catch (const ApiFailure& failure) {
        std::vector<Change> applied = transaction.Made();
        UndoReport undo = transaction.UndoAll();
        throw ApplyStopped(failure, std::move(applied), RereadStep(), std::move(later), std::move(undo));
    }
    const std::vector<Step> rest = PlanSteps(now, target);
    try {
        CheckPlan(now, rest);
    } catch (const PlanRefused& refusal) {
        throw PlanRefused(refusal.Message(), transaction.UndoAll());
    }
    planned(rest);
    transaction.Make(rest);
}

std::wstring Counted(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" change" : L" changes");
}

std::wstring VolumeNames(const std::vector<Volume>& volumes)
{
    std::wstring names;
    for (const Volume& volume : volumes)
        names += (names.empty() ? L"" : L", ") + volume.Shown();
    return names;
}

// A plan made before protecting a volume cannot hold changes to the
// exclusions it keeps unlisted: the report says so rather than claim it whole.
std::wstring UnlistedNote(const std::vector<Volume>& unlisted)
{
    if (unlisted.empty())
        return {};
    return Wrapped(L"Not complete: the write filter lists no exclusions for " + VolumeNames(unlisted) +
                   L", which the next session does not protect, and may keep some unlisted. apply protects such a "
                   L"volume first and then plans its exclusions from what the write filter lists: it may make more "
                   L"changes than these, or be refused.");
}

void Report(CommandContext& context, const std::wstring& file, const std::vector<Change>& changes, bool dryRun,
            const std::vector<std::wstring>& warnings, const std::vector<Volume>& unlisted = {})
{
    const std::wstring path = DocumentName(file);
    if (context.json) {
        Json json = {
            {"ok", true}, {"dryRun", dryRun}, {"changes", ChangesJson(changes)}, {"warnings", JsonStrings(warnings)}};
        if (dryRun) {
            Json volumes = Json::array();
            for (const Volume& volume : unlisted)
                volumes.push_back(JsonString(volume.Shown()));
            json["complete"] = unlisted.empty();
            json["unlistedExclusions"] = std::move(volumes);
        }
        context.output.out.Write(JsonText(json));
        return;
    }
    TextSink& out = context.output.out;
    if (changes.empty()) {
        out.Write(L"The next session already has the configuration of " + path + L": nothing to do.\n");
    } else if (dryRun) {
        std::wstring text = Wrapped(L"A dry run: nothing is changed. The next session needs " +
                                    Counted(changes.size()) + L" to match " + path + L":");
        for (const Change& change : changes)
            text += L"  " + change.description + L"\n";
        out.Write(text + UnlistedNote(unlisted));
    } else {
        out.Write(L"Made " + Counted(changes.size()) + L"; they take effect when the machine next starts.\n");
    }
}

// The journal of this apply: what it found and every change it plans. An
// earlier apply's journal, still there, keeps what that apply found, so that
// recover goes back to before both.
JournalEntry Journal(const std::wstring& document, const StartState& start, const std::vector<Change>& planned,
                     const std::optional<JournalEntry>& earlier)
{
    JournalEntry entry{DocumentName(document), UtcTimeText(), start, planned};
    if (earlier) {
        entry.found = earlier->found;
        entry.planned = earlier->planned;
        entry.planned.insert(entry.planned.end(), planned.begin(), planned.end());
    }
    return entry;
}

std::optional<JournalEntry> EarlierJournal(const VolumeMap& map)
{
    try {
        return ReadJournal(map);
    } catch (const JournalDamaged&) {
        return std::nullopt; // this apply's journal takes its place
    }
}

// After an undo the journal goes, or the earlier one comes back, when every
// undo was made; otherwise it stays, for recover.
void EndJournal(const UndoReport& undo, const std::optional<JournalEntry>& earlier)
{
    if (!undo.failed.empty())
        return;
    if (earlier)
        WriteJournal(*earlier);
    else
        RemoveJournal();
}

void WarnOfDiscardedJournal(CommandContext& context, FbwfApi& api, const VolumeMap& map)
{
    if (!JournalSurvivesRestart(api, map))
        context.output.err.Write(Wrapped(
            L"fbwfctl: warning: apply's journal " + JournalPlace() +
            L" is on a volume that the write filter protects in this session, outside its exclusions: a restart "
            L"discards it, so if the power goes out midway, nothing will say that this apply was cut off. Name a "
            L"file on an unprotected volume or in an excluded folder with FBWFCTL_JOURNAL."));
}

} // namespace

void RunApply(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDocumentFor(context, path);
    const VolumeMap map;
    const Target target = ResolveTarget(context, DocumentName(path), desired, map);
    const bool dryRun = HasOption(context, L"--dry-run");
    FbwfApi& api = *context.api;
    const StartState start = ReadStartState(api, map, target);
    std::vector<std::wstring> warnings = SessionWarnings(start.next, L"the next session");
    for (std::wstring& warning : DocumentWarnings(target, DocumentName(path)))
        warnings.push_back(std::move(warning));
    if (!context.json)
        WriteWarnings(context.output.err, warnings);
    CheckReachable(start, target);
    const std::vector<Step> steps = PlanSteps(start, target);
    CheckPlan(start, steps);
    if (dryRun || steps.empty()) {
        // The machine has the document: an apply of the same document, cut
        // off after its last change, has ended now. Another's stays told.
        if (!dryRun) {
            const std::optional<JournalEntry> earlier = EarlierJournal(map);
            if (earlier && earlier->document == DocumentName(path))
                RemoveJournal();
        }
        Report(context, path, Records(steps), dryRun, warnings, VolumesWithUnlistedExclusions(start, target));
        return;
    }
    const std::optional<JournalEntry> earlier = EarlierJournal(map);
    WarnOfDiscardedJournal(context, api, map);
    InterruptionWatch watch;
    WriteJournal(Journal(path, start, Records(steps), earlier));
    TextSink& out = context.output.out;
    if (!context.json)
        out.Write(L"Changes to the next session from " + DocumentName(path) + L":\n");
    bool undoing = false;
    ApplyTransaction transaction(
        api, map, start, watch,
        [&](const Change& change) {
            if (!context.json)
                out.Write(L"  " + change.description + L"\n");
        },
        [&](const Change& undo) {
            if (context.json)
                return;
            if (!undoing)
                out.Write(L"Undoing the changes made, newest first:\n");
            undoing = true;
            out.Write(L"  " + undo.description + L"\n");
        });
    try {
        if (ProtectionSteps(steps).empty())
            transaction.Make(steps);
        else
            MakeInTwoParts(api, map, target, steps, transaction, [&](const std::vector<Step>& rest) {
                std::vector<Change> planned = transaction.Made();
                const std::vector<Change> more = Records(rest);
                planned.insert(planned.end(), more.begin(), more.end());
                WriteJournal(Journal(path, start, planned, earlier));
            });
        transaction.Settle();
    } catch (const ApplyStopped& stopped) {
        EndJournal(stopped.Undo(), earlier);
        throw;
    } catch (const PlanRefused& refused) {
        EndJournal(refused.Undo(), earlier);
        throw;
    } catch (const ApplyInterrupted& interrupted) {
        EndJournal(interrupted.Undo(), earlier);
        throw;
    }
    RemoveJournal();
    Report(context, path, transaction.Made(), false, warnings);
}

} // namespace fbwfctl
