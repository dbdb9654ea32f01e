// diff: what differs between a configuration document and a session of the
// machine, in both directions; with "export --session current" it compares
// the running state with what the machine will boot into.
#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"
#include "fbwfctl/output/Warnings.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

struct Differences {
    std::wstring documentName; // the file as the lines name it
    std::wstring sessionName;  // "the next session"
    Json records = Json::array();
    std::wstring text;
    // Volumes protected only in the document, whose exclusions the write
    // filter keeps unlisted while it does not protect them.
    std::vector<std::wstring> unlisted;
    // Volumes the session protects but the write filter would not answer
    // for, such as an unplugged drive: their exclusions are unknown.
    std::vector<std::wstring> unavailable;

    void Setting(const char* name, const Json& inDocument, const Json& onMachine, const std::wstring& shownDocument,
                 const std::wstring& shownMachine)
    {
        records.push_back({{"kind", "setting"}, {"name", name}, {"document", inDocument}, {"machine", onMachine}});
        text += L"  " + Wide(name) + L": " + shownDocument + L" in " + documentName + L", " + shownMachine + L" in " +
                sessionName + L"\n";
    }

    void Volume(const std::wstring& volume, bool onlyInDocument)
    {
        records.push_back(
            {{"kind", "volume"}, {"volume", JsonString(volume)}, {"onlyIn", onlyInDocument ? "document" : "machine"}});
        text += L"  volume " + volume + L" protected only in " + (onlyInDocument ? documentName : sessionName) + L"\n";
    }

    void Exclusion(const std::wstring& volume, const std::wstring& path, bool onlyInDocument)
    {
        records.push_back({{"kind", "exclusion"},
                           {"volume", JsonString(volume)},
                           {"path", JsonString(path)},
                           {"onlyIn", onlyInDocument ? "document" : "machine"}});
        text += L"  exclusion " + Printable(path) + L" on " + volume + L" only in " +
                (onlyInDocument ? documentName : sessionName) + L"\n";
    }

    static std::wstring Wide(const char* name)
    {
        std::wstring wide;
        for (const char* c = name; *c; ++c)
            wide += static_cast<wchar_t>(*c);
        return wide;
    }
};

const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

void CompareFlag(Differences& differences, const char* name, const std::optional<bool>& inDocument, bool onMachine)
{
    if (inDocument && *inDocument != onMachine)
        differences.Setting(name, *inDocument, onMachine, OnOff(*inDocument), OnOff(onMachine));
}

void CompareExclusions(Differences& differences, const TargetVolume& wanted, const VolumeConfig& volume)
{
    if (!wanted.exclusions || !volume.exclusions)
        return;
    const std::wstring shown = volume.volume.Shown();
    const std::vector<std::wstring> machine = volume.exclusions.value_or(std::vector<std::wstring>());
    const NameSet onMachine(machine), inDocument(*wanted.exclusions);
    for (const std::wstring& path : *wanted.exclusions)
        if (!onMachine.Holds(path))
            differences.Exclusion(shown, path, true);
    for (const std::wstring& path : machine)
        if (!inDocument.Holds(path))
            differences.Exclusion(shown, path, false);
}

// Volumes by identity: the document may name C: where the write filter lists
// \Device\HarddiskVolume1.
void CompareVolumes(Differences& differences, const std::vector<TargetVolume>& wanted, const SessionConfig& session)
{
    std::vector<Volume> named;
    for (const TargetVolume& volume : wanted) {
        named.push_back(volume.volume);
        const VolumeConfig* found = FindVolume(session, volume.volume);
        if (found && found->isProtected)
            CompareExclusions(differences, volume, *found);
        else
            differences.Volume(volume.volume.Shown(), true);
        if (volume.exclusions && found && !found->unavailable.empty())
            differences.unavailable.push_back(volume.volume.Shown());
        else if (volume.exclusions && !(found && found->exclusions))
            differences.unlisted.push_back(volume.volume.Shown());
    }
    for (const VolumeConfig& volume : session.volumes)
        if (volume.isProtected && !HoldsVolume(named, volume.volume))
            differences.Volume(volume.volume.Shown(), false);
}

Differences Compare(const Target& target, const SessionConfig& session, Differences differences)
{
    const DesiredConfig& desired = target.settings;
    const GlobalSettings& now = session.settings;
    CompareFlag(differences, "filterEnabled", desired.filterEnabled, now.filterEnabled);
    if (desired.thresholdMegabytes && *desired.thresholdMegabytes * kMegabyte != now.cacheThreshold) {
        const std::uint64_t bytes = *desired.thresholdMegabytes * kMegabyte;
        differences.Setting("cacheThresholdBytes", bytes, now.cacheThreshold, ThresholdText(bytes),
                            ThresholdText(now.cacheThreshold));
    }
    CompareFlag(differences, "compression", desired.compression, now.compression);
    CompareFlag(differences, "preallocation", desired.preallocation, now.preallocation);
    if (target.volumes)
        CompareVolumes(differences, *target.volumes, session);
    return differences;
}

} // namespace

void RunDiff(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDocumentFile(UsageLine(context.spec), path);
    const Session session = SessionOption(context);
    Differences start;
    start.documentName = DocumentName(path);
    start.sessionName = session == Session::Current ? L"the current session" : L"the next session";
    const VolumeMap map;
    const Target target = ResolveTarget(context, start.documentName, desired, map);
    const SessionConfig machine = ReadSession(*context.api, map, session, NamedVolumes(target));
    const Differences differences = Compare(target, machine, start);
    std::vector<std::wstring> warnings = SessionWarnings(machine, start.sessionName);
    for (std::wstring& warning : DocumentWarnings(target, start.documentName))
        warnings.push_back(std::move(warning));
    const bool identical = differences.records.empty();
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true},
                                           {"session", session == Session::Current ? "current" : "next"},
                                           {"identical", identical},
                                           {"differences", differences.records},
                                           {"unlistedExclusions", JsonStrings(differences.unlisted)},
                                           {"unavailableVolumes", JsonStrings(differences.unavailable)},
                                           {"warnings", JsonStrings(warnings)}}));
        return;
    }
    WriteWarnings(context.output.err, warnings);
    std::wstring unavailable;
    for (const std::wstring& volume : differences.unavailable)
        unavailable += (unavailable.empty() ? L"" : L", ") + volume;
    if (!unavailable.empty())
        context.output.out.Write(Wrapped(L"Not compared: the exclusions of " + unavailable + L", which " +
                                         start.sessionName +
                                         L" protects but the write filter would not answer for (an unplugged "
                                         L"drive?)."));
    std::wstring unlisted;
    for (const std::wstring& volume : differences.unlisted)
        unlisted += (unlisted.empty() ? L"" : L", ") + volume;
    if (!unlisted.empty())
        context.output.out.Write(Wrapped(L"Not compared: the exclusions of " + unlisted + L", which " +
                                         start.sessionName +
                                         L" does not protect; the write filter keeps them unlisted until the volume "
                                         L"is protected again."));
    if (identical)
        context.output.out.Write(L"No differences between " + start.documentName + L" and " + start.sessionName +
                                 L".\n");
    else
        context.output.out.Write(L"Differences between " + start.documentName + L" and " + start.sessionName + L":\n" +
                                 differences.text);
}

} // namespace fbwfctl
