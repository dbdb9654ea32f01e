// diff: what differs between a configuration document and a session of the
// machine, in both directions; with "export --session current" it compares
// the running state with what the machine will boot into.
#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DifferenceReport.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Warnings.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

std::vector<std::wstring> ShownNames(const std::vector<Volume>& volumes)
{
    std::vector<std::wstring> names;
    for (const Volume& volume : volumes)
        names.push_back(volume.Shown());
    return names;
}

// "C:, D:"
std::wstring NameList(const std::vector<Volume>& volumes)
{
    std::wstring list;
    for (const Volume& volume : volumes)
        list += (list.empty() ? L"" : L", ") + volume.Shown();
    return list;
}

} // namespace

void RunDiff(CommandContext& context)
{
    // The document path as typed. The header comment of ReadDocumentFor gives "-" as standard
    // input.
    const std::wstring& path = context.arguments[0];
    // Reading checks the document's cache threshold against the range of the write filter that the
    // library reports.
    const DesiredConfig desired = ReadDocumentFor(context, path);
    const Session session = SessionOption(context);
    const std::wstring documentName = DocumentName(path);
    const std::wstring sessionName = session == Session::Current ? L"the current session" : L"the next session";
    // One VolumeMap serves both ResolveTarget and ReadSession, so the document's volumes and the
    // session's volumes are identified the same way.
    const VolumeMap map;
    const Target target = ResolveTarget(context, documentName, desired, map);
    // The session is asked about the document's own volumes as well, so a volume that only the
    // document names is still read. NamedVolumes is empty when the document leaves volumes out.
    const SessionConfig machine = ReadSession(*context.api, map, session, NamedVolumes(target));
    const Comparison comparison = CompareWithSession(target, machine);
    const DifferenceReport differences = ReportDifferences(comparison, documentName, sessionName);
    // Session warnings come first, then warnings about unusual exclusion forms in the document.
    std::vector<std::wstring> warnings = SessionWarnings(machine, sessionName);
    for (std::wstring& warning : DocumentWarnings(target, documentName))
        warnings.push_back(std::move(warning));
    // The match is judged on the report rather than the comparison. An exclusion difference on an
    // unlisted volume was dropped from the records, so it does not make the run non-identical.
    const bool identical = differences.records.empty();
    // As git diff --exit-code: a script or an engine tells a match by the
    // exit code alone.
    if (!identical && HasOption(context, L"--exit-code"))
        context.exitCode = kExitFailed;
    // In JSON mode everything goes into one object on standard output, warnings included, and the
    // run returns before any text notes are written.
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true},
                                           {"session", session == Session::Current ? "current" : "next"},
                                           {"identical", identical},
                                           {"differences", differences.records},
                                           {"unlistedExclusions", JsonStrings(ShownNames(comparison.unlisted))},
                                           {"unavailableVolumes", JsonStrings(ShownNames(comparison.unavailable))},
                                           {"warnings", JsonStrings(warnings)}}));
        return;
    }
    // In text mode warnings go to standard error ahead of the notes and the report on standard
    // output.
    WriteWarnings(context.output.err, warnings);
    const std::wstring unavailable = NameList(comparison.unavailable);
    // The notes about volumes that were not compared are written even when the result is
    // identical, so "No differences" never hides them.
    if (!unavailable.empty())
        context.output.out.Write(Wrapped(L"Not compared: the exclusions of " + unavailable + L", which " + sessionName +
                                         L" protects but the write filter would not answer for (an unplugged "
                                         L"drive?)."));
    const std::wstring unlisted = NameList(comparison.unlisted);
    if (!unlisted.empty())
        context.output.out.Write(Wrapped(L"Not compared: the exclusions of " + unlisted + L", which " + sessionName +
                                         L" does not protect; the write filter keeps them unlisted until the volume "
                                         L"is protected again."));
    // The difference text already ends each line with a newline, so nothing is appended after it.
    if (identical)
        context.output.out.Write(L"No differences between " + documentName + L" and " + sessionName + L".\n");
    else
        context.output.out.Write(L"Differences between " + documentName + L" and " + sessionName + L":\n" +
                                 differences.text);
}

} // namespace fbwfctl
