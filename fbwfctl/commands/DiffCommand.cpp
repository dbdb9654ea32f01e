// diff: what differs between a configuration document and a session of the
// machine, in both directions; with "export --session current" it compares
// the running state with what the machine will boot into.
#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/commands/SessionComparison.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

struct Differences {
    std::wstring documentName; // the file as the lines name it
    std::wstring sessionName;  // "the next session"
    Json records = Json::array();
    std::wstring text;

    void Setting(const Difference& setting)
    {
        const bool flag = setting.value == ChangeValue::Flag;
        const Json inDocument = flag ? Json(setting.inDocument != 0) : Json(setting.inDocument);
        const Json onMachine = flag ? Json(setting.onMachine != 0) : Json(setting.onMachine);
        records.push_back(
            {{"kind", "setting"}, {"name", setting.setting}, {"document", inDocument}, {"machine", onMachine}});
        text += L"  " + Wide(setting.setting) + L": " + Shown(setting, setting.inDocument) + L" in " + documentName +
                L", " + Shown(setting, setting.onMachine) + L" in " + sessionName + L"\n";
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
        text += L"  exclusion " + path + L" on " + volume + L" only in " +
                (onlyInDocument ? documentName : sessionName) + L"\n";
    }

    static std::wstring Shown(const Difference& setting, std::uint64_t value)
    {
        if (setting.value == ChangeValue::Bytes)
            return ThresholdText(value);
        return value ? L"on" : L"off";
    }

    static std::wstring Wide(const char* name)
    {
        std::wstring wide;
        for (const char* c = name; *c; ++c)
            wide += static_cast<wchar_t>(*c);
        return wide;
    }
};

// The exclusions of a volume that the session keeps unlisted are not
// compared: the note about them says so instead.
Differences Shown(const Comparison& comparison, Differences shown)
{
    for (const Difference& difference : comparison.differences) {
        const std::wstring volume = difference.volume.Shown();
        if (difference.kind == DifferenceKind::Setting)
            shown.Setting(difference);
        else if (difference.kind == DifferenceKind::Volume)
            shown.Volume(volume, difference.onlyInDocument);
        else if (!HoldsVolume(comparison.unlisted, difference.volume))
            shown.Exclusion(volume, difference.path, difference.onlyInDocument);
    }
    return shown;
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
    const Comparison comparison =
        CompareWithSession(target, ReadSession(*context.api, map, session, NamedVolumes(target)));
    const Differences differences = Shown(comparison, start);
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
