// displayconfig: the current and the next session side by side, with the
// exclusions of every volume that the write filter lists them for.
#include <algorithm>

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"
#include "fbwfctl/output/Warnings.h"

namespace fbwfctl {

namespace {

// A missing exclusion list means the write filter listed none for the volume. A present but empty
// list means it listed zero. Both return false here.
bool HasListedExclusions(const VolumeConfig& volume)
{
    return volume.exclusions && !volume.exclusions->empty();
}

// Protected in a session, or with exclusions the write filter lists.
void AddShown(std::vector<Volume>& shown, const SessionConfig& config)
{
    // A volume is added once across both calls, in the order first seen, because HoldsVolume skips
    // volumes already collected.
    for (const VolumeConfig& volume : config.volumes)
        if ((volume.isProtected || HasListedExclusions(volume)) && !HoldsVolume(shown, volume.volume))
            shown.push_back(volume.volume);
}

std::vector<std::wstring> ListedExclusions(const VolumeConfig* volume)
{
    // A missing volume and a missing list both read as an empty list. ExclusionCell tells the two
    // apart through the VolumeConfig pointer.
    return volume && volume->exclusions ? *volume->exclusions : std::vector<std::wstring>();
}

void WriteTable(TextSink& sink, const Table& table)
{
    // The header and every row are joined into one string, so the table reaches the sink in a
    // single Write.
    std::wstring text = table.RenderHeader();
    for (std::size_t row = 0; row < table.RowCount(); ++row)
        text += table.RenderRow(row);
    sink.Write(text);
}

// Builds one row per volume followed by rows for its exclusion paths. While building, it records
// whether any cell was a "?" for an unlisted volume and whether any volume was unavailable, so
// Write can add only the legend lines that the table needs.
class ProtectionTable {
public:
    void AddVolume(const Volume& volume, const VolumeConfig* now, const VolumeConfig* later)
    {
        table.AddRow({volume.Shown(), VolumeCell(now), VolumeCell(later)});
        // Once set, the flag stays set: one unavailable volume in either session is enough to
        // print the legend.
        for (const VolumeConfig* config : {now, later})
            unavailable = unavailable || (config && !config->unavailable.empty());
        // NameSet answers the per-path lookups. Union gives every path listed in either session,
        // so a path excluded in only one session still gets a row.
        const NameSet nowExcluded(ListedExclusions(now)), laterExcluded(ListedExclusions(later));
        for (const std::wstring& path : Union(ListedExclusions(now), ListedExclusions(later)))
            table.AddRow(
                {L"  " + path, ExclusionCell(now, nowExcluded, path), ExclusionCell(later, laterExcluded, path)});
    }

    void Write(TextSink& sink) const
    {
        WriteTable(sink, table);
        // Each legend line is printed only when its mark appears in the table.
        if (unlisted)
            sink.Write(L"?: the write filter lists no exclusions for a volume that it does not protect\n"
                       L"in that session.\n");
        if (unavailable)
            sink.Write(L"unavailable: protected, but the write filter would not answer for the volume\n"
                       L"(an unplugged drive?); its exclusions are unknown.\n");
    }

private:
    static std::wstring VolumeCell(const VolumeConfig* volume)
    {
        // Unavailable wins over protection: a protected volume the filter would not answer for
        // shows "unavailable", not "protected".
        if (volume && !volume->unavailable.empty())
            return L"unavailable";
        return volume && volume->isProtected ? L"protected" : L"-";
    }

    // Not static, because it sets unlisted. An unavailable volume gives "?" without setting
    // unlisted, since the unavailable legend already explains it.
    std::wstring ExclusionCell(const VolumeConfig* volume, const NameSet& excluded, const std::wstring& path)
    {
        if (volume && !volume->unavailable.empty())
            return L"?";
        // E.g. a volume protected only in the next session, whose current session has no list: its
        // current column shows "?" and the unlisted legend is written.
        if (!volume || !volume->exclusions) {
            unlisted = true;
            return L"?";
        }
        return excluded.Holds(path) ? L"excluded" : L"-";
    }

    // Three columns, matching the three cells every AddRow above passes.
    Table table{{{L"Volume / exclusion"}, {L"Current session"}, {L"Next session"}}};
    bool unlisted = false;
    bool unavailable = false;
};

void WriteText(TextSink& sink, FilterKind kind, const SessionConfig& current, const SessionConfig& next)
{
    sink.Write(L"Write filter: " + FilterKindTitle(kind) + L"\n\n");
    auto state = [](bool on, const wchar_t* yes, const wchar_t* no) { return std::wstring(on ? yes : no); };
    Table settings({{L"Setting"}, {L"Current session"}, {L"Next session"}});
    settings.AddRow({L"Filter", state(current.settings.filterEnabled, L"enabled", L"disabled"),
                     state(next.settings.filterEnabled, L"enabled", L"disabled")});
    settings.AddRow({L"Cache threshold", ThresholdText(current.settings.cacheThreshold),
                     ThresholdText(next.settings.cacheThreshold)});
    // UWF has neither setting: "off" would claim a choice nobody can make.
    const bool cacheOptions = HasCompressionAndPreallocation(kind);
    // Where the filter lacks these options, both session columns read "n/a" whatever the stored
    // flags hold.
    auto option = [&](bool on) { return cacheOptions ? state(on, L"on", L"off") : std::wstring(L"n/a"); };
    settings.AddRow({L"Compression", option(current.settings.compression), option(next.settings.compression)});
    settings.AddRow({L"Pre-allocation", option(current.settings.preallocation), option(next.settings.preallocation)});
    WriteTable(sink, settings);
    sink.Write(L"\n");

    std::vector<Volume> volumes;
    AddShown(volumes, current);
    AddShown(volumes, next);
    // stable_sort keeps the first-seen order among volumes that VolumeBefore ranks equal.
    std::stable_sort(volumes.begin(), volumes.end(), VolumeBefore);
    // Returns with only the settings table written: there is no protection table and no legend.
    if (volumes.empty()) {
        sink.Write(L"No volume is protected in either session.\n");
        return;
    }
    // A volume on one row, each of its exclusion paths indented below it.
    ProtectionTable protection;
    for (const Volume& volume : volumes)
        protection.AddVolume(volume, FindVolume(current, volume), FindVolume(next, volume));
    protection.Write(sink);
}

Json VolumesJson(const SessionConfig& config, bool isProtected)
{
    Json volumes = Json::array();
    for (const VolumeConfig& volume : config.volumes) {
        // With isProtected true, every protected volume is kept. With false, only unprotected
        // volumes with listed exclusions are kept. E.g. an unprotected D: with an empty list
        // appears in neither array.
        if (volume.isProtected != isProtected || (!isProtected && !HasListedExclusions(volume)))
            continue;
        const bool available = volume.unavailable.empty();
        volumes.push_back({{"volume", JsonString(volume.volume.Shown())},
                           {"filterName", JsonString(volume.volume.Argument())},
                           {"available", available},
                           {"exclusions", available ? JsonStrings(ListedExclusions(&volume)) : Json()}});
    }
    return volumes;
}

Json SessionJson(FilterKind kind, const SessionConfig& config)
{
    const bool cacheOptions = HasCompressionAndPreallocation(kind);
    // Compression and preallocation are null for a filter without them, matching the "n/a" of the
    // text table.
    return {{"filterEnabled", config.settings.filterEnabled},
            {"cacheThresholdBytes", config.settings.cacheThreshold},
            {"compression", cacheOptions ? Json(config.settings.compression) : Json()},
            {"preallocation", cacheOptions ? Json(config.settings.preallocation) : Json()},
            {"volumes", VolumesJson(config, true)},
            // Volumes the session does not protect, with the exclusions the
            // write filter keeps for them.
            {"unprotectedVolumes", VolumesJson(config, false)}};
}

} // namespace

void RunDisplayConfig(CommandContext& context)
{
    FbwfApi& api = *context.api;
    const VolumeMap map;
    // The write filter may keep the exclusions of a volume that neither
    // session protects; the local drives are where such volumes can be.
    // Each is asked for by the write filter's own name where it has one.
    std::vector<Volume> candidates;
    // Candidates are the volumes either session protects, as identified from the filter's names,
    // then each local drive not already among them.
    for (const Session session : {Session::Current, Session::Next})
        for (const std::wstring& name : api.GetProtectedVolumes(session))
            candidates.push_back(map.Identify(name));
    for (const Volume& drive : map.LocalDrives())
        if (!HoldsVolume(candidates, drive))
            candidates.push_back(drive);
    // Both sessions are read for the same candidates, so every volume can be looked up in each.
    const SessionConfig current = ReadSession(api, map, Session::Current, candidates);
    const SessionConfig next = ReadSession(api, map, Session::Next, candidates);
    std::vector<std::wstring> warnings = SessionWarnings(current, L"the current session");
    for (std::wstring& warning : SessionWarnings(next, L"the next session"))
        warnings.push_back(std::move(warning));
    // In text mode the tables go to standard output and the warnings to standard error after them.
    // In JSON mode the warnings are a field of the one object.
    if (!context.json) {
        WriteText(context.output.out, api.GetFilterKind(), current, next);
        WriteWarnings(context.output.err, warnings);
        return;
    }
    context.output.out.Write(JsonText({{"ok", true},
                                       {"filterKind", JsonString(FilterKindName(api.GetFilterKind()))},
                                       {"current", SessionJson(api.GetFilterKind(), current)},
                                       {"next", SessionJson(api.GetFilterKind(), next)},
                                       {"warnings", JsonStrings(warnings)}}));
}

} // namespace fbwfctl
