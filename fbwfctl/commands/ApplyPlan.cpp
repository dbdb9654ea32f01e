/*
 * Works out the steps that make the next session match a document, and refuses a plan the machine
 * cannot take. ReadStartState takes one reading of the machine, and every other function here
 * works from that StartState rather than asking the write filter again. PlanSteps sorts the
 * differences from CompareWithSession into groups and joins them in a fixed order, between an
 * optional enable and an optional disable. ProtectionSteps takes the front of that plan, while
 * CheckReachable and CheckPlan throw PlanRefused before any step is made.
 */
#include "fbwfctl/commands/ApplyPlan.h"

#include "fbwfctl/binding/SessionReader.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// Only "cacheThresholdBytes" keeps the machine's old value next to the document's. Any other name
// is taken as pre-allocation, because PlanSteps keeps "filterEnabled" from reaching here. A
// non-zero document value means on.
Step CacheStep(const Difference& setting)
{
    const std::string name = setting.setting;
    if (name == "cacheThresholdBytes")
        return {StepKind::CacheSetting, ThresholdAction(setting.onMachine, setting.inDocument)};
    if (name == "compression")
        return {StepKind::CacheSetting, CompressionAction(setting.inDocument != 0)};
    return {StepKind::CacheSetting, PreallocationAction(setting.inDocument != 0)};
}

// Protect before unprotect. Unprotecting drops a volume's exclusions too, so
// that none come back unasked when a later document protects it again.
Step VolumeStep(const Difference& volume)
{
    // onlyInDocument means the document protects a volume that the next session does not.
    return volume.onlyInDocument ? Step{StepKind::Protect, ProtectAction(volume.volume)}
                                 : Step{StepKind::Unprotect, UnprotectAction(volume.volume, true)};
}

// The exclusions of a volume that the next session does not protect yet are
// taken as none: the write filter lists none for it.
Step ExclusionStep(const Difference& exclusion)
{
    // onlyInDocument means the document lists a path that the next session does not.
    return exclusion.onlyInDocument
               ? Step{StepKind::AddExclusion, ExcludeAction(exclusion.volume, exclusion.path)}
               : Step{StepKind::RemoveExclusion, StopExcludingAction(exclusion.volume, exclusion.path)};
}

void Append(std::vector<Step>& steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
}

} // namespace

std::vector<Change> Records(const std::vector<Step>& steps)
{
    std::vector<Change> records;
    for (const Step& step : steps)
        records.push_back(step.change.record);
    return records;
}

// The next session is read only for the volumes the target names. The filter's state is taken from
// the current session, because CheckPlan needs it.
StartState ReadStartState(FbwfApi& api, const VolumeMap& map, const Target& target)
{
    StartState start;
    start.filterOnNow = api.GetGlobalSettings(Session::Current).filterEnabled;
    start.kind = api.GetFilterKind();
    start.next = ReadSession(api, map, Session::Next, NamedVolumes(target));
    return start;
}

// Enables the filter first when it is off for the next session and any
// change needs it on, and disables it last when the document wants it off.
// In between: the cache's settings, the volumes to protect, those to
// unprotect, the exclusions to remove, then those to add.
std::vector<Step> PlanSteps(const StartState& start, const Target& target)
{
    // This is the next session, not the current one. `enabled` starts from it and changes only
    // when the document differs on "filterEnabled".
    const GlobalSettings& now = start.next.settings;
    bool enabled = now.filterEnabled;
    std::vector<Step> settings, protections, unprotections, removals, additions;
    // "filterEnabled" never becomes a step of its own here. It only decides the enable and disable
    // steps that wrap the plan.
    for (const Difference& difference : CompareWithSession(target, start.next).differences) {
        if (difference.kind == DifferenceKind::Setting && difference.setting == std::string("filterEnabled"))
            enabled = difference.inDocument != 0;
        else if (difference.kind == DifferenceKind::Setting)
            settings.push_back(CacheStep(difference));
        else if (difference.kind == DifferenceKind::Volume)
            (difference.onlyInDocument ? protections : unprotections).push_back(VolumeStep(difference));
        else
            (difference.onlyInDocument ? additions : removals).push_back(ExclusionStep(difference));
    }
    std::vector<Step> changes = settings;
    Append(changes, protections);
    Append(changes, unprotections);
    Append(changes, removals);
    Append(changes, additions);

    // For example, if the filter is off for the next session, the document wants it off and one
    // exclusion is added, the plan is Enable, AddExclusion, Disable. If it is off and nothing
    // differs, the plan is empty. If it is on, the document wants it off and nothing else differs,
    // the plan is just Disable.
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

// Because PlanSteps puts Enable, then cache settings, then protections first, keeping those kinds
// gives the front of the plan, and the Disable step is never kept. For Enable, Protect D:,
// AddExclusion, the result is Enable, Protect D:. For a plan with no Protect, the result is empty.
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
    return CompareWithSession(target, start.next).unlisted;
}

void CheckReachable(const StartState& start, const Target& target)
{
    // Only the first volume the write filter would not answer for is named, together with the
    // write filter's own reason for it.
    const std::vector<Volume> unavailable = CompareWithSession(target, start.next).unavailable;
    if (unavailable.empty())
        return;
    const VolumeConfig* known = FindVolume(start.next, unavailable.front());
    throw PlanRefused(L"the next session protects " + known->volume.Shown() +
                      L", but the write filter would not answer for it (an unplugged drive?): " + known->unavailable +
                      L" Its exclusions cannot be compared with the document's; connect the volume, or leave its "
                      L"\"exclusions\" out of the document to leave them as they are.");
}

namespace {

// Records of volume and exclusion changes carry no setting, so the null check keeps strcmp-style
// comparison off a null pointer.
bool ChangesSetting(const Step& step, const char* setting)
{
    return step.kind == StepKind::CacheSetting && step.change.record.setting &&
           std::string(step.change.record.setting) == setting;
}

// What the filter in use cannot take at all, or not in the session as it is.
void CheckFilterCanTake(const StartState& start, const Step& step)
{
    const std::wstring change = L"\"" + step.change.record.description + L"\"";
    if ((ChangesSetting(step, "compression") || ChangesSetting(step, "preallocation")) &&
        !HasCompressionAndPreallocation(start.kind))
        throw PlanRefused(change + L": the " + FilterKindTitle(start.kind) +
                          L" has no compression or pre-allocation; leave them off in the document.");
    // The threshold is refused only while the filter is on in the current session. The next
    // session's state does not matter here.
    if (ChangesSetting(step, "cacheThresholdBytes") && start.filterOnNow && !SetsThresholdWhileOn(start.kind))
        throw PlanRefused(change + L": the " + FilterKindTitle(start.kind) +
                          L" changes its overlay's maximum size only while it is off in the current session, and "
                          L"it is on. Run \"fbwfctl disable\", restart the machine, then apply the document again.");
}

} // namespace

void CheckPlan(const StartState& start, const std::vector<Step>& steps)
{
    // Every step's filter-kind check runs before any removal check, so a setting the filter cannot
    // take is reported ahead of an exclusion removal that needs the filter on.
    for (const Step& step : steps)
        CheckFilterCanTake(start, step);
    for (const Step& step : steps)
        if (step.kind == StepKind::RemoveExclusion && !start.filterOnNow && RemovesExclusionsOnlyWhileOn(start.kind))
            throw PlanRefused(L"\"" + step.change.record.description +
                              L"\" needs the write filter on in the current session, and it is off. Run \"fbwfctl "
                              L"enable\", restart the machine, then apply the document again.");
}

} // namespace fbwfctl
