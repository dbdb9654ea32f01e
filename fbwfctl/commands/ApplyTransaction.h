#pragma once
// apply's changes as one: made in order, and at a refusal or an
// interruption undone, newest first, back to the state apply found, so that
// a machine never keeps half a document.
#include <functional>
#include <string>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyInterruption.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

class ApplyTransaction {
public:
    // `made` hears of each change once the write filter took it, `undone`
    // of each undo.
    ApplyTransaction(FbwfApi& api, const VolumeMap& map, const StartState& start, InterruptionWatch& watch,
                     std::function<void(const Change&)> made, std::function<void(const Change&)> undone);

    // Makes the steps in order; `later` are the changes planned after them.
    // At a refusal it undoes every step made so far, this call's and earlier
    // ones', and throws ApplyStopped; at an interruption it finishes the
    // step in flight, undoes likewise and throws ApplyInterrupted.
    void Make(const std::vector<Step>& steps, const std::vector<Change>& later = {});
    // The last change is made: an interruption that came before it undoes
    // them all and throws ApplyInterrupted.
    void Settle();
    // Undoes every step made so far, newest first (ApplyUndo.h).
    UndoReport UndoAll();
    const std::vector<Change>& Made() const { return made; }

private:
    FbwfApi& api;
    const VolumeMap& map;
    const StartState& start;
    InterruptionWatch& watch;
    std::function<void(const Change&)> notifyMade;
    std::function<void(const Change&)> notifyUndone;
    std::vector<Change> made;
};

} // namespace fbwfctl
