// apply: a machine's next session made to match a document, all or nothing.
// Every check that needs no change comes first: the document, its volumes,
// and the plan against the machine's state. A refusal of the write filter
// midway undoes the changes made, so the machine never keeps half a document.
#include "AnsiText.h"
#include "ApplyPlan.h"
#include "ApplyTransaction.h"
#include "Arguments.h"
#include "Commands.h"
#include "ConfigurationDocument.h"
#include "InputFile.h"
#include "JsonWriter.h"
#include "ToolError.h"
#include "VolumeArgument.h"
#include "Wrapped.h"

namespace fbwfctl {

namespace {

// The document's bytes; "-" reads standard input.
std::string ReadDocumentFile(const CommandContext& context, const std::wstring& path)
{
    return path == L"-" ? ReadStandardInput(context) : ReadInputFile(context, path);
}

DesiredConfig ReadDesired(const CommandContext& context, const std::wstring& path)
{
    try {
        return ReadDocument(ReadDocumentFile(context, path));
    } catch (const json::ParseError& mistake) {
        const std::string& problem = mistake.Problem();
        ThrowUsage(context, path + L" line " + std::to_wstring(mistake.Line()) + L": " +
                                FromUtf8(problem.data(), problem.size()).value_or(std::wstring()));
    }
}

// Every volume of the document as a volume of this machine, each once
// whatever name the document gives it.
Target Resolved(const CommandContext& context, const std::wstring& path, const DesiredConfig& desired,
                const VolumeMap& map)
{
    Target target{desired, std::nullopt};
    if (!desired.volumes)
        return target;
    std::vector<TargetVolume> volumes;
    std::vector<Volume> seen;
    for (const DesiredVolume& wanted : *desired.volumes) {
        const std::wstring where = path + L" line " + std::to_wstring(wanted.line) + L": \"volume\": ";
        const std::optional<Volume> volume = map.Resolve(wanted.name);
        if (!volume)
            ThrowUsage(context, where + UnknownVolumeProblem(wanted.name));
        if (HoldsVolume(seen, *volume))
            ThrowUsage(context, where + Printable(wanted.name) + L" is " + volume->Shown() + L", listed twice.");
        seen.push_back(*volume);
        volumes.push_back({*volume, wanted.exclusions});
    }
    target.volumes = std::move(volumes);
    return target;
}

std::vector<std::wstring> Descriptions(const std::vector<Step>& steps)
{
    std::vector<std::wstring> descriptions;
    for (const Step& step : steps)
        descriptions.push_back(step.change.description);
    return descriptions;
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
        std::vector<std::wstring> applied = transaction.Made();
        UndoReport undo = transaction.UndoAll();
        throw ApplyStopped(failure, std::move(applied), L"read the next session's configuration again", {},
                           std::move(undo));
    }
    const std::vector<Step> rest = PlanSteps(now, target);
    try {
        CheckPlan(now, rest);
    } catch (const PlanRefused& refusal) {
        throw PlanRefused(refusal.Message(), transaction.UndoAll());
    }
    transaction.Make(rest);
}

void Report(CommandContext& context, const std::wstring& path, const std::vector<std::wstring>& changes, bool dryRun)
{
    if (context.json) {
        JsonWriter json;
        json.BeginObject().Key(L"ok").Bool(true).Key(L"dryRun").Bool(dryRun);
        json.Key(L"changes").Strings(changes).EndObject();
        context.output.out.Write(json.Text());
        return;
    }
    TextSink& out = context.output.out;
    if (changes.empty()) {
        out.Write(L"The next session already has the configuration of " + path + L": nothing to do.\n");
    } else if (dryRun) {
        std::wstring text = Wrapped(L"A dry run: nothing is changed. The next session needs " +
                                    std::to_wstring(changes.size()) + L" changes to match " + path + L":");
        for (const std::wstring& change : changes)
            text += L"  " + change + L"\n";
        out.Write(text);
    } else {
        out.Write(L"Made " + std::to_wstring(changes.size()) +
                  L" changes; they take effect when the machine next starts.\n");
    }
}

} // namespace

void RunApply(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDesired(context, path);
    const VolumeMap map;
    const Target target = Resolved(context, path, desired, map);
    const bool dryRun = HasOption(context, L"--dry-run");
    FbwfApi& api = *context.api;
    const StartState start = ReadStartState(api, map, target);
    const std::vector<Step> steps = PlanSteps(start, target);
    CheckPlan(start, steps);
    if (dryRun || steps.empty()) {
        Report(context, path, Descriptions(steps), dryRun);
        return;
    }
    TextSink& out = context.output.out;
    if (!context.json)
        out.Write(L"Changes to the next session from " + path + L":\n");
    ApplyTransaction transaction(api, [&](const std::wstring& change) {
        if (!context.json)
            out.Write(L"  " + change + L"\n");
    });
    const std::vector<Step> first = ProtectionSteps(steps);
    if (first.empty())
        transaction.Make(steps);
    else
        MakeInTwoParts(api, map, target, first, transaction);
    Report(context, path, transaction.Made(), false);
}

} // namespace fbwfctl
