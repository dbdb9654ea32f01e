#include "fbwfctl/commands/ApplyPlan.h"

#include <memory>

#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

const wchar_t* OnOff(bool on)
{
    return on ? L"on" : L"off";
}

Change SettingChange(std::wstring description, const char* setting, ChangeValue kind, std::uint64_t before,
                     std::uint64_t after)
{
    return {std::move(description), "set", setting, {}, {}, kind, before, after};
}

Change FlagChange(std::wstring description, const char* setting, bool before, bool after)
{
    return SettingChange(std::move(description), setting, ChangeValue::Flag, before, after);
}

Change VolumeChange(std::wstring description, const char* action, const Volume& volume, const std::wstring& path,
                    bool before)
{
    return {std::move(description), action, nullptr, volume.Shown(), path, ChangeValue::Flag, before, !before};
}

Action EnableAction()
{
    return {FlagChange(L"enable the write filter", "filterEnabled", false, true), [](FbwfApi& api) { api.Enable(); }};
}

Action DisableAction()
{
    return {FlagChange(L"disable the write filter", "filterEnabled", true, false), [](FbwfApi& api) { api.Disable(); }};
}

// The write filter reports bytes and takes megabytes: a threshold that is not
// whole megabytes cannot be set again.
Action ThresholdAction(std::uint64_t before, std::uint64_t bytes)
{
    const Change change = SettingChange(L"set the cache threshold to " + ThresholdText(bytes), "cacheThresholdBytes",
                                        ChangeValue::Bytes, before, bytes);
    if (bytes % kMegabyte != 0 || bytes / kMegabyte > 0xFFFF)
        return {change, [=](FbwfApi&) {
                    throw ToolError(L"the write filter takes the threshold in megabytes: it cannot be set to " +
                                    std::to_wstring(bytes) + L" bytes.");
                }};
    const std::uint16_t megabytes = static_cast<std::uint16_t>(bytes / kMegabyte);
    return {change, [=](FbwfApi& api) { api.SetCacheThreshold(megabytes); }};
}

Action CompressionAction(bool on)
{
    return {FlagChange(std::wstring(L"turn compression ") + OnOff(on), "compression", !on, on),
            [=](FbwfApi& api) { api.SetCompression(on); }};
}

Action PreallocationAction(bool on)
{
    return {FlagChange(std::wstring(L"turn pre-allocation ") + OnOff(on), "preallocation", !on, on),
            [=](FbwfApi& api) { api.SetPreallocation(on); }};
}

Action ProtectAction(const Volume& volume)
{
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"protect " + volume.Shown(), "protect", volume, {}, false),
            [=](FbwfApi& api) { api.AddVolume(name); }};
}

// The actions' names are those of removevolume's records.
Action UnprotectAction(const Volume& volume, bool dropExclusions)
{
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"unprotect " + volume.Shown() +
                             (dropExclusions ? L" and drop its exclusions" : L", keeping its exclusions"),
                         dropExclusions ? "unprotectAndDropExclusions" : "unprotect", volume, {}, true),
            [=](FbwfApi& api) { api.RemoveVolume(name, dropExclusions); }};
}

Action ExcludeAction(const Volume& volume, const std::wstring& path)
{
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"exclude " + path + L" on " + volume.Shown(), "addExclusion", volume, path, false),
            [=](FbwfApi& api) { api.AddExclusion(name, path); }};
}

Action StopExcludingAction(const Volume& volume, const std::wstring& path)
{
    const std::wstring name = volume.Argument();
    return {VolumeChange(L"stop excluding " + path + L" on " + volume.Shown(), "removeExclusion", volume, path, true),
            [=](FbwfApi& api) { api.RemoveExclusion(name, path); }};
}

Undo Undoes(std::vector<Action> actions)
{
    return [actions = std::move(actions)] { return actions; };
}

std::vector<Step> CacheSteps(const GlobalSettings& now, const DesiredConfig& desired)
{
    std::vector<Step> steps;
    if (desired.thresholdMegabytes && *desired.thresholdMegabytes * kMegabyte != now.cacheThreshold)
        steps.push_back({StepKind::CacheSetting,
                         ThresholdAction(now.cacheThreshold, *desired.thresholdMegabytes * kMegabyte),
                         Undoes({ThresholdAction(*desired.thresholdMegabytes * kMegabyte, now.cacheThreshold)})});
    if (desired.compression && *desired.compression != now.compression)
        steps.push_back({StepKind::CacheSetting, CompressionAction(*desired.compression),
                         Undoes({CompressionAction(now.compression)})});
    if (desired.preallocation && *desired.preallocation != now.preallocation)
        steps.push_back({StepKind::CacheSetting, PreallocationAction(*desired.preallocation),
                         Undoes({PreallocationAction(now.preallocation)})});
    return steps;
}

// The volume under the write filter's own name where it lists it.
Volume Known(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* known = FindVolume(next, volume);
    return known ? known->volume : volume;
}

std::vector<std::wstring> ListedExclusions(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* known = FindVolume(next, volume);
    return known && known->exclusions ? *known->exclusions : std::vector<std::wstring>();
}

bool IsProtected(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* known = FindVolume(next, volume);
    return known && known->isProtected;
}

// Protect before unprotect. Unprotecting drops a volume's exclusions too, so
// that none come back unasked when a later document protects it again; its
// undo protects it again with the exclusions it had.
std::vector<Step> VolumeSteps(const SessionConfig& next, const std::vector<TargetVolume>& targets)
{
    std::vector<Step> steps;
    std::vector<Volume> wanted;
    for (const TargetVolume& target : targets) {
        wanted.push_back(target.volume);
        if (!IsProtected(next, target.volume)) {
            const Volume volume = Known(next, target.volume);
            steps.push_back({StepKind::Protect, ProtectAction(volume), Undoes({UnprotectAction(volume, false)})});
        }
    }
    for (const VolumeConfig& config : next.volumes) {
        if (!config.isProtected || HoldsVolume(wanted, config.volume))
            continue;
        std::vector<Action> undo{ProtectAction(config.volume)};
        for (const std::wstring& path : config.exclusions.value_or(std::vector<std::wstring>()))
            undo.push_back(ExcludeAction(config.volume, path));
        steps.push_back({StepKind::Unprotect, UnprotectAction(config.volume, true), Undoes(std::move(undo))});
    }
    return steps;
}

// Removing the exclusion undoes its addition, but only while the filter is
// on in the current session. Otherwise the volume is unprotected with its
// exclusions and protected again with those it had before: the additions
// come when every volume they concern is protected and its exclusions are
// listed, so `before` is all it had.
// `kept` only grows: its first `before` names are those the volume had.
Undo AdditionUndo(const Volume& volume, const std::wstring& path,
                  const std::shared_ptr<const std::vector<std::wstring>>& kept, std::size_t before, bool filterOnNow)
{
    if (filterOnNow)
        return Undoes({StopExcludingAction(volume, path)});
    return [=] {
        std::vector<Action> undo{UnprotectAction(volume, true), ProtectAction(volume)};
        for (std::size_t i = 0; i < before; ++i)
            undo.push_back(ExcludeAction(volume, (*kept)[i]));
        return undo;
    };
}

// The exclusions of a volume that the next session does not protect yet are
// taken as none: the write filter lists none for it.
void AddExclusionSteps(const StartState& start, const TargetVolume& target, std::vector<Step>& removals,
                       std::vector<Step>& additions)
{
    const Volume volume = Known(start.next, target.volume);
    const std::vector<std::wstring> now = ListedExclusions(start.next, volume);
    const std::vector<std::wstring>& wanted = *target.exclusions;
    const NameSet inDocument(wanted), onMachine(now);
    const auto kept = std::make_shared<std::vector<std::wstring>>();
    for (const std::wstring& path : now) {
        if (inDocument.Holds(path))
            kept->push_back(path);
        else
            removals.push_back(
                {StepKind::RemoveExclusion, StopExcludingAction(volume, path), Undoes({ExcludeAction(volume, path)})});
    }
    for (const std::wstring& path : wanted) {
        if (onMachine.Holds(path))
            continue;
        additions.push_back({StepKind::AddExclusion, ExcludeAction(volume, path),
                             AdditionUndo(volume, path, kept, kept->size(), start.filterOnNow)});
        kept->push_back(path);
    }
}

void Append(std::vector<Step>& steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
}

} // namespace

std::vector<Volume> NamedVolumes(const Target& target)
{
    std::vector<Volume> named;
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes)
            named.push_back(volume.volume);
    return named;
}

std::vector<Change> Records(const std::vector<Step>& steps)
{
    std::vector<Change> records;
    for (const Step& step : steps)
        records.push_back(step.change.record);
    return records;
}

StartState ReadStartState(FbwfApi& api, const VolumeMap& map, const Target& target)
{
    StartState start;
    start.filterOnNow = api.GetGlobalSettings(Session::Current).filterEnabled;
    start.next = ReadSession(api, map, Session::Next, NamedVolumes(target));
    return start;
}

// Enables the filter first when it is off for the next session and any
// change needs it on, and disables it last when the document wants it off.
std::vector<Step> PlanSteps(const StartState& start, const Target& target)
{
    const GlobalSettings& now = start.next.settings;
    std::vector<Step> changes = CacheSteps(now, target.settings);
    std::vector<Step> removals, additions;
    if (target.volumes) {
        Append(changes, VolumeSteps(start.next, *target.volumes));
        for (const TargetVolume& volume : *target.volumes)
            if (volume.exclusions)
                AddExclusionSteps(start, volume, removals, additions);
    }
    Append(changes, removals);
    Append(changes, additions);

    const bool enabled = target.settings.filterEnabled.value_or(now.filterEnabled);
    const bool enableFirst = !now.filterEnabled && (enabled || !changes.empty());
    const bool disableLast = !enabled && (now.filterEnabled || enableFirst);
    std::vector<Step> steps;
    if (enableFirst)
        steps.push_back({StepKind::Enable, EnableAction(), Undoes({DisableAction()})});
    Append(steps, changes);
    if (disableLast)
        steps.push_back({StepKind::Disable, DisableAction(), Undoes({EnableAction()})});
    return steps;
}

std::vector<Step> ProtectionSteps(const std::vector<Step>& steps)
{
    std::vector<Step> first;
    for (const Step& step : steps)
        if (step.kind == StepKind::Enable || step.kind == StepKind::CacheSetting || step.kind == StepKind::Protect)
            first.push_back(step);
    for (const Step& step : first)
        if (step.kind == StepKind::Protect)
            return first;
    return {};
}

void CheckPlan(const StartState& start, const std::vector<Step>& steps)
{
    for (const Step& step : steps)
        if (step.kind == StepKind::RemoveExclusion && !start.filterOnNow)
            throw PlanRefused(L"\"" + step.change.record.description +
                              L"\" needs the write filter on in the current session, and it is off. Run \"fbwfctl "
                              L"enable\", restart the machine, then apply the document again.");
}

} // namespace fbwfctl
