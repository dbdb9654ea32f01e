// export and apply: the next session's configuration as a document, and a
// machine's next session brought to match one, for rolling one configuration
// out to many devices.
#include <functional>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/input/InputFile.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

struct Change {
    std::wstring description;
    std::function<void(FbwfApi&)> make;
};

const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

const VolumeConfig* Find(const SessionConfig& session, const std::wstring& name)
{
    for (const VolumeConfig& volume : session.volumes)
        if (SameName(volume.name, name))
            return &volume;
    return nullptr;
}

bool IsProtected(const SessionConfig& session, const std::wstring& name)
{
    const VolumeConfig* volume = Find(session, name);
    return volume && volume->isProtected;
}

std::vector<Change> CacheChanges(const GlobalSettings& now, const DesiredConfig& desired)
{
    std::vector<Change> changes;
    if (desired.thresholdMegabytes && *desired.thresholdMegabytes * kMegabyte != now.cacheThreshold) {
        const std::uint16_t megabytes = *desired.thresholdMegabytes;
        changes.push_back({L"set the cache threshold to " + std::to_wstring(megabytes) + L" MB",
                           [=](FbwfApi& api) { api.SetCacheThreshold(megabytes); }});
    }
    if (desired.compression && *desired.compression != now.compression) {
        const bool on = *desired.compression;
        changes.push_back(
            {std::wstring(L"turn compression ") + OnOff(on), [=](FbwfApi& api) { api.SetCompression(on); }});
    }
    if (desired.preallocation && *desired.preallocation != now.preallocation) {
        const bool on = *desired.preallocation;
        changes.push_back(
            {std::wstring(L"turn pre-allocation ") + OnOff(on), [=](FbwfApi& api) { api.SetPreallocation(on); }});
    }
    return changes;
}

// Unprotecting drops a volume's exclusions too, so that none come back
// unasked when a later document protects it again.
std::vector<Change> VolumeChanges(const SessionConfig& next, const std::vector<DesiredVolume>& desired)
{
    std::vector<Change> changes;
    std::vector<std::wstring> names;
    for (const DesiredVolume& volume : desired)
        names.push_back(volume.name);
    for (const VolumeConfig& volume : next.volumes)
        if (volume.isProtected && !Holds(names, volume.name)) {
            const std::wstring name = volume.name;
            changes.push_back({L"unprotect " + name + L" and drop its exclusions",
                               [=](FbwfApi& api) { api.RemoveVolume(name, true); }});
        }
    for (const DesiredVolume& volume : desired)
        if (!IsProtected(next, volume.name)) {
            const std::wstring name = volume.name;
            changes.push_back({L"protect " + name, [=](FbwfApi& api) { api.AddVolume(name); }});
        }
    return changes;
}

// The exclusions a volume has; those of a volume the session does not
// protect, when the write filter does not list them, are taken as none.
std::vector<Change> ExclusionChanges(const SessionConfig& next, const DesiredVolume& desired)
{
    std::vector<Change> changes;
    const VolumeConfig* known = Find(next, desired.name);
    const std::wstring name = known ? known->name : desired.name;
    const std::vector<std::wstring> now = known && known->exclusions ? *known->exclusions : std::vector<std::wstring>();
    const std::vector<std::wstring>& wanted = *desired.exclusions;
    for (const std::wstring& path : now)
        if (!Holds(wanted, path))
            changes.push_back(
                {L"stop excluding " + path + L" on " + name, [=](FbwfApi& api) { api.RemoveExclusion(name, path); }});
    for (const std::wstring& path : wanted)
        if (!Holds(now, path))
            changes.push_back(
                {L"exclude " + path + L" on " + name, [=](FbwfApi& api) { api.AddExclusion(name, path); }});
    return changes;
}

// In an order the write filter takes: it changes the cache's settings only
// while it is to be enabled in the next session, so a filter that is to stay
// off is enabled for them and disabled again last; volumes are protected
// before their exclusions are set.
std::vector<Change> Plan(const SessionConfig& next, const DesiredConfig& desired)
{
    const GlobalSettings& now = next.settings;
    const std::vector<Change> cache = CacheChanges(now, desired);
    const bool enabled = desired.filterEnabled.value_or(now.filterEnabled);
    const bool enableFirst = !now.filterEnabled && (enabled || !cache.empty());
    const bool disableLast = !enabled && (now.filterEnabled || enableFirst);

    std::vector<Change> changes;
    if (enableFirst)
        changes.push_back({L"enable the write filter", [](FbwfApi& api) { api.Enable(); }});
    changes.insert(changes.end(), cache.begin(), cache.end());
    if (desired.volumes) {
        const std::vector<Change> volumes = VolumeChanges(next, *desired.volumes);
        changes.insert(changes.end(), volumes.begin(), volumes.end());
        for (const DesiredVolume& volume : *desired.volumes)
            if (volume.exclusions) {
                const std::vector<Change> exclusions = ExclusionChanges(next, volume);
                changes.insert(changes.end(), exclusions.begin(), exclusions.end());
            }
    }
    if (disableLast)
        changes.push_back({L"disable the write filter", [](FbwfApi& api) { api.Disable(); }});
    return changes;
}

SessionConfig ReadNextSession(FbwfApi& api, const DesiredConfig& desired)
{
    std::vector<std::wstring> names;
    for (const DesiredVolume& volume : desired.volumes.value_or(std::vector<DesiredVolume>()))
        names.push_back(volume.name);
    return ReadSession(api, Session::Next, names);
}

// Makes the changes in order, each written out as it is made; throws
// ApplyStopped at the first refusal.
void Make(CommandContext& context, const std::vector<Change>& changes, std::vector<std::wstring>& made)
{
    for (std::size_t i = 0; i < changes.size(); ++i) {
        try {
            changes[i].make(*context.api);
        } catch (const ApiFailure& refusal) {
            std::vector<std::wstring> rest;
            for (std::size_t j = i + 1; j < changes.size(); ++j)
                rest.push_back(changes[j].description);
            throw ApplyStopped(refusal, made, changes[i].description, rest);
        }
        made.push_back(changes[i].description);
        if (!context.json)
            context.output.out.Write(L"  " + changes[i].description + L"\n");
    }
}

std::wstring Changes(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" change" : L" changes");
}

void Report(CommandContext& context, const std::wstring& file, const std::vector<std::wstring>& changes, bool dryRun)
{
    const std::wstring path = file == L"-" ? L"standard input" : file;
    if (context.json) {
        context.output.out.Write(JsonText({{"ok", true}, {"dryRun", dryRun}, {"changes", JsonStrings(changes)}}));
        return;
    }
    TextSink& out = context.output.out;
    if (changes.empty()) {
        out.Write(L"The next session already has the configuration of " + path + L": nothing to do.\n");
    } else if (dryRun) {
        std::wstring text = Wrapped(L"A dry run: nothing is changed. The next session needs " +
                                    Changes(changes.size()) + L" to match " + path + L":");
        for (const std::wstring& change : changes)
            text += L"  " + change + L"\n";
        out.Write(text);
    } else {
        out.Write(L"Made " + Changes(changes.size()) + L"; they take effect when the machine next starts.\n");
    }
}

} // namespace

void RunExport(CommandContext& context)
{
    context.output.out.Write(WriteDocument(ReadSession(*context.api, SessionOption(context))));
}

void RunApply(CommandContext& context)
{
    const std::wstring& path = context.arguments[0];
    const DesiredConfig desired = ReadDocumentFile(context, path);
    const bool dryRun = HasOption(context, L"--dry-run");
    std::vector<Change> changes = Plan(ReadNextSession(*context.api, desired), desired);
    if (dryRun || changes.empty()) {
        std::vector<std::wstring> planned;
        for (const Change& change : changes)
            planned.push_back(change.description);
        Report(context, path, planned, dryRun);
        return;
    }
    if (!context.json)
        context.output.out.Write(L"Changes to the next session from " + (path == L"-" ? L"standard input" : path) +
                                 L":\n");
    std::vector<std::wstring> made;
    Make(context, changes, made);
    // Exclusions that the write filter kept for a volume, and did not list
    // while it was unprotected, show once it is protected again.
    Make(context, Plan(ReadNextSession(*context.api, desired), desired), made);
    Report(context, path, made, false);
}

} // namespace fbwfctl
