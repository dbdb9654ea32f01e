#pragma once
// apply's changes as one: made in order, and at a refusal undone, newest
// first, back to the state apply found, so that a machine never keeps half a
// document.
#include <functional>
#include <string>
#include <vector>

#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/commands/ToolError.h"

namespace fbwfctl {

class ApplyTransaction {
public:
    // `made` hears of each change once the write filter took it.
    ApplyTransaction(FbwfApi& api, std::function<void(const Change&)> made);

    // Makes the steps in order. At a refusal it undoes every step made so
    // far, this call's and earlier ones', and throws ApplyStopped.
    void Make(const std::vector<Step>& steps);
    // Undoes every step made so far, newest first; an undo the write filter
    // refuses is reported, and the others still made.
    UndoReport UndoAll();
    std::vector<Change> Made() const;

private:
    FbwfApi& api;
    std::function<void(const Change&)> notify;
    std::vector<Step> made;
};

} // namespace fbwfctl
