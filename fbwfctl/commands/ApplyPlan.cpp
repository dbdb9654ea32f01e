#include "fbwfctl/commands/ApplyPlan.h"

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

std::vector<Step> CacheSteps(const GlobalSettings& now, const DesiredConfig& desired)
{
    std::vector<Step> steps;
    if (desired.thresholdMegabytes && *desired.thresholdMegabytes * kMegabyte != now.cacheThreshold)
        steps.push_back(
            {StepKind::CacheSetting, ThresholdAction(now.cacheThreshold, *desired.thresholdMegabytes * kMegabyte)});
    if (desired.compression && *desired.compression != now.compression)
        steps.push_back({StepKind::CacheSetting, CompressionAction(*desired.compression)});
    if (desired.preallocation && *desired.preallocation != now.preallocation)
        steps.push_back({StepKind::CacheSetting, PreallocationAction(*desired.preallocation)});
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

// False for a volume the write filter lists but would not answer for.
bool Reachable(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* known = FindVolume(next, volume);
    return !known || known->unavailable.empty();
}

bool IsProtected(const SessionConfig& next, const Volume& volume)
{
    const VolumeConfig* known = FindVolume(next, volume);
    return known && known->isProtected;
}

// Protect before unprotect. Unprotecting drops a volume's exclusions too, so
// that none come back unasked when a later document protects it again.
std::vector<Step> VolumeSteps(const SessionConfig& next, const std::vector<TargetVolume>& targets)
{
    std::vector<Step> steps;
    std::vector<Volume> wanted;
    for (const TargetVolume& target : targets) {
        wanted.push_back(target.volume);
        if (!IsProtected(next, target.volume)) {
            const Volume volume = Known(next, target.volume);
            steps.push_back({StepKind::Protect, ProtectAction(volume)});
        }
    }
    for (const VolumeConfig& config : next.volumes) {
        if (!config.isProtected || HoldsVolume(wanted, config.volume))
            continue;
        steps.push_back({StepKind::Unprotect, UnprotectAction(config.volume, true)});
    }
    return steps;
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
    for (const std::wstring& path : now)
        if (!inDocument.Holds(path))
            removals.push_back({StepKind::RemoveExclusion, StopExcludingAction(volume, path)});
    for (const std::wstring& path : wanted)
        if (!onMachine.Holds(path))
            additions.push_back({StepKind::AddExclusion, ExcludeAction(volume, path)});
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
            if (volume.exclusions && Reachable(start.next, volume.volume))
                AddExclusionSteps(start, volume, removals, additions);
    }
    Append(changes, removals);
    Append(changes, additions);

    const bool enabled = target.settings.filterEnabled.value_or(now.filterEnabled);
    const bool enableFirst = !now.filterEnabled && (enabled || !changes.empty());
    const bool disableLast = !enabled && (now.filterEnabled || enableFirst);
    std::vector<Step> steps;
    if (enableFirst)
        steps.push_back({StepKind::Enable, EnableAction()});
    Append(steps, changes);
    if (disableLast)
        steps.push_back({StepKind::Disable, DisableAction()});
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

std::vector<Volume> VolumesWithUnlistedExclusions(const StartState& start, const Target& target)
{
    std::vector<Volume> unlisted;
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes) {
            const VolumeConfig* known = FindVolume(start.next, volume.volume);
            if (volume.exclusions && !(known && known->exclusions))
                unlisted.push_back(Known(start.next, volume.volume));
        }
    return unlisted;
}

void CheckReachable(const StartState& start, const Target& target)
{
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes)
            if (volume.exclusions && !Reachable(start.next, volume.volume)) {
                const VolumeConfig* known = FindVolume(start.next, volume.volume);
                throw PlanRefused(L"the next session protects " + known->volume.Shown() +
                                  L", but the write filter would not answer for it (an unplugged drive?): " +
                                  known->unavailable +
                                  L" Its exclusions cannot be compared with the document's; "
                                  L"connect the volume, or leave its \"exclusions\" out of the document to leave "
                                  L"them as they are.");
            }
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
