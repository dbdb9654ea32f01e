#pragma once
// The changes that make a machine's next session match a document, each
// with what undoes it, in an order in which the write filter takes every
// one: it changes the cache's settings, volumes and exclusions only while it
// is on for the next session, and removes an exclusion only while it is on
// in the current one.
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyActions.h"
#include "fbwfctl/commands/DocumentTarget.h"
#include "fbwfctl/commands/SessionComparison.h"
#include "fbwfctl/model/Change.h"
#include "fbwfctl/model/Configuration.h"

namespace fbwfctl {

enum class StepKind { Enable, CacheSetting, Protect, Unprotect, RemoveExclusion, AddExclusion, Disable };

// A step's undo is worked out from its record when it is needed, against the
// machine as it is then (ApplyUndo.h).
struct Step {
    StepKind kind;
    Action change;
};

// The machine as apply finds it.
struct StartState {
    bool filterOnNow = false; // in the current session
    FilterKind kind = FilterKind::Fbwf;
    SessionConfig next;
};

// The changes of steps as records, in order.
std::vector<Change> Records(const std::vector<Step>& steps);

StartState ReadStartState(FbwfApi& api, const VolumeMap& map, const Target& target);
std::vector<Step> PlanSteps(const StartState& start, const Target& target);
// The steps up to and with the last protection: the filter, the cache and
// the volumes to protect, which the write filter can always undo. Once a
// volume is protected again, the exclusions it kept show, and the rest of the
// plan is made anew.
std::vector<Step> ProtectionSteps(const std::vector<Step>& steps);
// The volumes that the document protects with a list of exclusions while the
// next session does not protect them: the write filter keeps their
// exclusions unlisted, so a plan made before protecting them cannot be whole.
std::vector<Volume> VolumesWithUnlistedExclusions(const StartState& start, const Target& target);
// Throws PlanRefused when the document lists exclusions for a volume that
// the write filter protects but would not answer for (an unplugged drive):
// they cannot be compared, so no plan would be whole. Left out, they are
// left as they are, as export writes such a volume.
void CheckReachable(const StartState& start, const Target& target);
// Throws PlanRefused for the first step that the machine's state forbids.
void CheckPlan(const StartState& start, const std::vector<Step>& steps);

} // namespace fbwfctl
