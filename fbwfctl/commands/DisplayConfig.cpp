// displayconfig: the current and the next session side by side, with the
// exclusions of every volume that the write filter lists them for.
#include <windows.h>

#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/Configuration.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// The write filter may keep the exclusions of a volume that neither session
// protects; the machine's local drives are where such volumes can be.
std::vector<std::wstring> LocalDrives()
{
    std::vector<std::wstring> drives;
    wchar_t roots[26 * 4 + 1];
    const DWORD length = GetLogicalDriveStringsW(ARRAYSIZE(roots), roots);
    if (length == 0 || length >= ARRAYSIZE(roots))
        return drives;
    for (const wchar_t* root = roots; *root; root += wcslen(root) + 1) {
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE)
            drives.push_back(std::wstring(root, 2));
    }
    return drives;
}

const VolumeConfig* Find(const SessionConfig& config, const std::wstring& name)
{
    for (const VolumeConfig& volume : config.volumes)
        if (SameName(volume.name, name))
            return &volume;
    return nullptr;
}

bool HasListedExclusions(const VolumeConfig& volume)
{
    return volume.exclusions && !volume.exclusions->empty();
}

// Protected in a session, or with exclusions the write filter lists.
std::vector<std::wstring> ShownNames(const SessionConfig& config)
{
    std::vector<std::wstring> names;
    for (const VolumeConfig& volume : config.volumes)
        if (volume.isProtected || HasListedExclusions(volume))
            names.push_back(volume.name);
    return names;
}

std::vector<std::wstring> ListedExclusions(const VolumeConfig* volume)
{
    return volume && volume->exclusions ? *volume->exclusions : std::vector<std::wstring>();
}

void WriteTable(TextSink& sink, const Table& table)
{
    std::wstring text = table.RenderHeader();
    for (std::size_t row = 0; row < table.RowCount(); ++row)
        text += table.RenderRow(row);
    sink.Write(text);
}

class ProtectionTable {
public:
    void AddVolume(const std::wstring& name, const VolumeConfig* now, const VolumeConfig* later)
    {
        table.AddRow({name, VolumeCell(now), VolumeCell(later)});
        for (const std::wstring& path : Union(ListedExclusions(now), ListedExclusions(later)))
            table.AddRow({L"  " + path, ExclusionCell(now, path), ExclusionCell(later, path)});
    }

    void Write(TextSink& sink) const
    {
        WriteTable(sink, table);
        if (unlisted)
            sink.Write(L"?: the write filter lists no exclusions for a volume that it does not protect\n"
                       L"in that session.\n");
    }

private:
    static std::wstring VolumeCell(const VolumeConfig* volume)
    {
        return volume && volume->isProtected ? L"protected" : L"-";
    }

    std::wstring ExclusionCell(const VolumeConfig* volume, const std::wstring& path)
    {
        if (!volume || !volume->exclusions) {
            unlisted = true;
            return L"?";
        }
        return Holds(*volume->exclusions, path) ? L"excluded" : L"-";
    }

    Table table{{{L"Volume / exclusion"}, {L"Current session"}, {L"Next session"}}};
    bool unlisted = false;
};

void WriteText(TextSink& sink, const SessionConfig& current, const SessionConfig& next)
{
    auto state = [](bool on, const wchar_t* yes, const wchar_t* no) { return std::wstring(on ? yes : no); };
    Table settings({{L"Setting"}, {L"Current session"}, {L"Next session"}});
    settings.AddRow({L"Filter", state(current.settings.filterEnabled, L"enabled", L"disabled"),
                     state(next.settings.filterEnabled, L"enabled", L"disabled")});
    settings.AddRow({L"Cache threshold", ThresholdText(current.settings.cacheThreshold),
                     ThresholdText(next.settings.cacheThreshold)});
    settings.AddRow({L"Compression", state(current.settings.compression, L"on", L"off"),
                     state(next.settings.compression, L"on", L"off")});
    settings.AddRow({L"Pre-allocation", state(current.settings.preallocation, L"on", L"off"),
                     state(next.settings.preallocation, L"on", L"off")});
    WriteTable(sink, settings);
    sink.Write(L"\n");

    const std::vector<std::wstring> volumes = Union(ShownNames(current), ShownNames(next));
    if (volumes.empty()) {
        sink.Write(L"No volume is protected in either session.\n");
        return;
    }
    // A volume on one row, each of its exclusion paths indented below it.
    ProtectionTable protection;
    for (const std::wstring& name : volumes)
        protection.AddVolume(name, Find(current, name), Find(next, name));
    protection.Write(sink);
}

Json VolumesJson(const SessionConfig& config, bool isProtected)
{
    Json volumes = Json::array();
    for (const VolumeConfig& volume : config.volumes) {
        if (volume.isProtected != isProtected || (!isProtected && !HasListedExclusions(volume)))
            continue;
        volumes.push_back(
            {{"volume", JsonString(volume.name)}, {"exclusions", JsonStrings(ListedExclusions(&volume))}});
    }
    return volumes;
}

Json SessionJson(const SessionConfig& config)
{
    return {{"filterEnabled", config.settings.filterEnabled},
            {"cacheThresholdBytes", config.settings.cacheThreshold},
            {"compression", config.settings.compression},
            {"preallocation", config.settings.preallocation},
            {"volumes", VolumesJson(config, true)},
            // Volumes the session does not protect, with the exclusions the
            // write filter keeps for them.
            {"unprotectedVolumes", VolumesJson(config, false)}};
}

} // namespace

void RunDisplayConfig(CommandContext& context)
{
    FbwfApi& api = *context.api;
    const std::vector<std::wstring> candidates =
        Union(Union(api.GetProtectedVolumes(Session::Current), api.GetProtectedVolumes(Session::Next)), LocalDrives());
    const SessionConfig current = ReadSession(api, Session::Current, candidates);
    const SessionConfig next = ReadSession(api, Session::Next, candidates);
    if (!context.json) {
        WriteText(context.output.out, current, next);
        return;
    }
    context.output.out.Write(JsonText({{"ok", true}, {"current", SessionJson(current)}, {"next", SessionJson(next)}}));
}

} // namespace fbwfctl
