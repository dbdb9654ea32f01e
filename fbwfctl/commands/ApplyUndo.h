#pragma once
// Putting a machine back as an apply found it, from the records of the
// changes it made. The undo is worked out against the machine as it is when
// the undo starts, so that it undoes only what the apply changed: a change
// the machine no longer shows is left alone, and an exclusion that someone
// else added meanwhile is kept. Each volume's added exclusions are undone at
// once, so that undoing N additions takes time in proportion to N.
#include <functional>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/model/Change.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

// Undoes `made` (in the order made), newest first; `undone` hears of each
// undo the write filter took. An undo it refuses is reported and the others
// still made; the report then says which changes the machine still shows.
UndoReport UndoChanges(FbwfApi& api, const VolumeMap& map, const StartState& start, const std::vector<Change>& made,
                       const std::function<void(const Change&)>& undone);

} // namespace fbwfctl
