// apply: a machine's next session made to match a document, all or nothing.
// Every check that needs no change comes first: the document, its volumes,
// and the plan against the machine's state. A refusal of the write filter
// midway undoes the changes made, so the machine never keeps half a document.
#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/commands/ApplyTransaction.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/output/ChangeJson.h"
#include "fbwfctl/output/Json.h"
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
// undone, which the write filter always takes.
void MakeInTwoParts(FbwfApi& api, const VolumeMap& map, const Target& target, const std::vector<Step>& first,
                    ApplyTransaction& transaction)
{
    transaction.Make(first);
    StartState now;
    try {
        now = ReadStartState(api, map, target);
    } catch (const ApiFailure& failure) {
        std::vector<Change> applied = transaction.Made();
        UndoReport undo = transaction.UndoAll();
        throw ApplyStopped(failure, std::move(applied), RereadStep(), {}, std::move(undo));
    }
    const std::vector<Step> rest = PlanSteps(now, target);
    try {
        CheckPlan(now, rest);
    } catch (const PlanRefused& refusal) {
        throw PlanRefused(refusal.Message(), transaction.UndoAll());
    }
    transaction.Make(rest);
}

std::wstring Counted(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" change" : L" changes");
}

void Report(CommandContext& context, const std::wstring& file, const std::vector<Change>& changes, bool dryRun)
{
    const std::wstring path = DocumentName(file);
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true}, {"dryRun", dryRun}, {"changes", ChangesJson(changes)}}));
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
        out.Write(text);
    } else {
        out.Write(L"Made " + Counted(changes.size()) + L"; they take effect when the machine next starts.\n");
    }
}

} // namespace

void RunApply(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDocumentFile(context, path);
    const VolumeMap map;
    const Target target = ResolveTarget(context, DocumentName(path), desired, map);
    const bool dryRun = HasOption(context, L"--dry-run");
    FbwfApi& api = *context.api;
    const StartState start = ReadStartState(api, map, target);
    const std::vector<Step> steps = PlanSteps(start, target);
    CheckPlan(start, steps);
    if (dryRun || steps.empty()) {
        Report(context, path, Records(steps), dryRun);
        return;
    }
    TextSink& out = context.output.out;
    if (!context.json)
        out.Write(L"Changes to the next session from " + DocumentName(path) + L":\n");
    ApplyTransaction transaction(api, [&](const Change& change) {
        if (!context.json)
            out.Write(L"  " + change.description + L"\n");
    });
    const std::vector<Step> first = ProtectionSteps(steps);
    if (first.empty())
        transaction.Make(steps);
    else
        MakeInTwoParts(api, map, target, first, transaction);
    Report(context, path, transaction.Made(), false);
}

} // namespace fbwfctl
