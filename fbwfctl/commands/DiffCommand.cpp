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
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

void RunDiff(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDocumentFile(UsageLine(context.spec), path);
    const Session session = SessionOption(context);
    const std::wstring documentName = DocumentName(path);
    const std::wstring sessionName = session == Session::Current ? L"the current session" : L"the next session";
    const VolumeMap map;
    const Target target = ResolveTarget(context, documentName, desired, map);
    const Comparison comparison =
        CompareWithSession(target, ReadSession(*context.api, map, session, NamedVolumes(target)));
    const DifferenceReport differences = ReportDifferences(comparison, documentName, sessionName);
    std::vector<std::wstring> unlistedNames;
    for (const Volume& volume : comparison.unlisted)
        unlistedNames.push_back(volume.Shown());
    const bool identical = differences.records.empty();
    // As git diff --exit-code: a script or an engine tells a match by the
    // exit code alone.
    if (!identical && HasOption(context, L"--exit-code"))
        context.exitCode = kExitFailed;
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true},
                                           {"session", session == Session::Current ? "current" : "next"},
                                           {"identical", identical},
                                           {"differences", differences.records},
                                           {"unlistedExclusions", JsonStrings(unlistedNames)}}));
        return;
    }
    std::wstring unlisted;
    for (const std::wstring& volume : unlistedNames)
        unlisted += (unlisted.empty() ? L"" : L", ") + volume;
    if (!unlisted.empty())
        context.output.out.Write(Wrapped(L"Not compared: the exclusions of " + unlisted + L", which " + sessionName +
                                         L" does not protect; the write filter keeps them unlisted until the volume "
                                         L"is protected again."));
    if (identical)
        context.output.out.Write(L"No differences between " + documentName + L" and " + sessionName + L".\n");
    else
        context.output.out.Write(L"Differences between " + documentName + L" and " + sessionName + L":\n" +
                                 differences.text);
}

} // namespace fbwfctl
