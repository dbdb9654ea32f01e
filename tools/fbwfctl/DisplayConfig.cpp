// displayconfig: the current and the next session side by side.
#include <windows.h>

#include <algorithm>

#include "Commands.h"
#include "JsonWriter.h"
#include "Table.h"

namespace fbwfctl {

namespace {

// One session's protected volume, with its exclusion paths in the order the API gives them.
struct ProtectedVolume {
    std::wstring name;
    std::vector<std::wstring> exclusions;
};

struct SessionConfig {
    GlobalSettings settings;
    std::vector<ProtectedVolume> volumes;
};

SessionConfig ReadSession(FbwfApi& api, Session session)
{
    // The global settings are read first, then one GetExclusions call is made for each protected
    // volume.
    SessionConfig config;
    config.settings = api.GetGlobalSettings(session);
    for (std::wstring& volume : api.GetProtectedVolumes(session)) {
        std::vector<std::wstring> exclusions = api.GetExclusions(session, volume);
        config.volumes.push_back({std::move(volume), std::move(exclusions)});
    }
    return config;
}

// Names of volumes and paths compare as the write filter sorts them.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    // The comparison ignores case and uses the user's locale. Lengths of -1 mean both strings are
    // null-terminated.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

bool NameBefore(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
}

// The names of both lists, each once, in order.
std::vector<std::wstring> Union(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    // A name from b is added only if no name already present matches it ignoring case, so the
    // first spelling wins. For example, a {"D:", "C:"} and b {"c:", "E:"} give {"D:", "C:", "E:"},
    // which sorts to {"C:", "D:", "E:"}.
    std::vector<std::wstring> names = a;
    for (const std::wstring& name : b)
        if (std::none_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameName(n, name); }))
            names.push_back(name);
    std::stable_sort(names.begin(), names.end(), NameBefore);
    return names;
}

const ProtectedVolume* FindVolume(const SessionConfig& config, const std::wstring& name)
{
    // Returns the first volume whose name matches ignoring case, or null when the session does not
    // protect it.
    for (const ProtectedVolume& volume : config.volumes)
        if (SameName(volume.name, name))
            return &volume;
    return nullptr;
}

bool HasExclusion(const ProtectedVolume* volume, const std::wstring& path)
{
    // A null volume, one that is not protected in that session, has no exclusions.
    return volume && std::any_of(volume->exclusions.begin(), volume->exclusions.end(),
                                 [&](const std::wstring& p) { return SameName(p, path); });
}

std::vector<std::wstring> VolumeNames(const SessionConfig& config)
{
    std::vector<std::wstring> names;
    for (const ProtectedVolume& volume : config.volumes)
        names.push_back(volume.name);
    return names;
}

std::vector<std::wstring> ExclusionsOf(const ProtectedVolume* volume)
{
    return volume ? volume->exclusions : std::vector<std::wstring>();
}

void WriteTable(TextSink& sink, const Table& table)
{
    std::wstring text = table.RenderHeader();
    for (std::size_t row = 0; row < table.RowCount(); ++row)
        text += table.RenderRow(row);
    sink.Write(text);
}

// The write filter reports the threshold in bytes; it is set in megabytes.
std::wstring Threshold(std::uint64_t bytes)
{
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    // For example, 536870912 bytes is 512 × 1048576 and shows as "512 MB". 1000000 is not a whole
    // number of megabytes, so it is shown in grouped bytes.
    if (bytes % kMegabyte == 0)
        return GroupedNumber(bytes / kMegabyte) + L" MB";
    return GroupedNumber(bytes) + L" bytes";
}

void WriteText(TextSink& sink, const SessionConfig& current, const SessionConfig& next)
{
    auto state = [](bool on, const wchar_t* yes, const wchar_t* no) { return std::wstring(on ? yes : no); };
    Table settings({{L"Setting"}, {L"Current session"}, {L"Next session"}});
    settings.AddRow({L"Filter", state(current.settings.filterEnabled, L"enabled", L"disabled"),
                     state(next.settings.filterEnabled, L"enabled", L"disabled")});
    settings.AddRow({L"Cache threshold", Threshold(current.settings.cacheThreshold),
                     Threshold(next.settings.cacheThreshold)});
    settings.AddRow({L"Compression", state(current.settings.compression, L"on", L"off"),
                     state(next.settings.compression, L"on", L"off")});
    settings.AddRow({L"Pre-allocation", state(current.settings.preallocation, L"on", L"off"),
                     state(next.settings.preallocation, L"on", L"off")});
    WriteTable(sink, settings);
    sink.Write(L"\n");

    const std::vector<std::wstring> volumes = Union(VolumeNames(current), VolumeNames(next));
    // The settings table has already been written before this early return.
    if (volumes.empty()) {
        sink.Write(L"No volume is protected in either session.\n");
        return;
    }
    // A volume on one row, each of its exclusion paths indented below it.
    Table protection({{L"Volume / exclusion"}, {L"Current session"}, {L"Next session"}});
    for (const std::wstring& name : volumes) {
        const ProtectedVolume* now = FindVolume(current, name);
        const ProtectedVolume* later = FindVolume(next, name);
        // A "-" marks a session in which the volume is not protected.
        protection.AddRow({name, now ? L"protected" : L"-", later ? L"protected" : L"-"});
        // The exclusions from both sessions are merged and sorted under the volume. A null side
        // makes HasExclusion false, so it shows "-".
        for (const std::wstring& path : Union(ExclusionsOf(now), ExclusionsOf(later)))
            protection.AddRow({L"  " + path, HasExclusion(now, path) ? L"excluded" : L"-",
                               HasExclusion(later, path) ? L"excluded" : L"-"});
    }
    WriteTable(sink, protection);
}

void WriteSessionJson(JsonWriter& json, const SessionConfig& config)
{
    json.BeginObject();
    json.Key(L"filterEnabled").Bool(config.settings.filterEnabled);
    // JSON gives the raw byte count, while the text output converts it to megabytes when it
    // divides evenly.
    json.Key(L"cacheThresholdBytes").Number(config.settings.cacheThreshold);
    json.Key(L"compression").Bool(config.settings.compression);
    json.Key(L"preallocation").Bool(config.settings.preallocation);
    json.Key(L"volumes").BeginArray();
    for (const ProtectedVolume& volume : config.volumes) {
        // Volumes and paths go out in API order. Unlike the text output, nothing here is merged or
        // sorted.
        json.BeginObject().Key(L"volume").String(volume.name).Key(L"exclusions").BeginArray();
        for (const std::wstring& path : volume.exclusions)
            json.String(path);
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
}

} // namespace

void RunDisplayConfig(CommandContext& context)
{
    // Both sessions are read in full before any output is written.
    const SessionConfig current = ReadSession(*context.api, Session::Current);
    const SessionConfig next = ReadSession(*context.api, Session::Next);
    if (!context.json) {
        WriteText(context.output.out, current, next);
        return;
    }
    JsonWriter json;
    // This produces {"ok":true,"current":{...},"next":{...}}. Each Key must be followed by exactly
    // one value, which is an object written by WriteSessionJson.
    json.BeginObject().Key(L"ok").Bool(true);
    json.Key(L"current");
    WriteSessionJson(json, current);
    json.Key(L"next");
    WriteSessionJson(json, next);
    json.EndObject();
    context.output.out.Write(json.Text());
}

} // namespace fbwfctl
