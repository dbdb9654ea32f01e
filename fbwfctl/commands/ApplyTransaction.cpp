/*
 * Makes planned steps through the write filter one at a time and keeps the record of each in
 * `made`, across every call to Make. At a refusal or an interruption, UndoAll hands all of `made`
 * to UndoChanges. The exception then carries what was made, what was not, and the undo report.
 * Settle asks the watch one last time after the final Make.
 */
#include "fbwfctl/commands/ApplyTransaction.h"

#include "fbwfctl/commands/ApplyUndo.h"

namespace fbwfctl {

namespace {

// The changes of steps[from...] and then `later`.
std::vector<Change> NotMade(const std::vector<Step>& steps, std::size_t from, const std::vector<Change>& later)
{
    // The refused step is left out by the caller passing i + 1, so it is reported on its own.
    std::vector<Change> rest;
    for (std::size_t i = from; i < steps.size(); ++i)
        rest.push_back(steps[i].change.record);
    rest.insert(rest.end(), later.begin(), later.end());
    return rest;
}

} // namespace

ApplyTransaction::ApplyTransaction(FbwfApi& api, const VolumeMap& map, const StartState& start,
                                   InterruptionWatch& watch, std::function<void(const Change&)> made,
                                   std::function<void(const Change&)> undone)
    : api(api), map(map), start(start), watch(watch), notifyMade(std::move(made)), notifyUndone(std::move(undone))
{
}

void ApplyTransaction::Make(const std::vector<Step>& steps, const std::vector<Change>& later)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The watch is asked only between steps, so a step that has begun is finished before
        // anything is undone.
        if (watch.Requested()) {
            // This copy is taken before UndoAll clears `made`.
            std::vector<Change> applied = made;
            UndoReport undo = UndoAll();
            throw ApplyInterrupted(std::move(applied), NotMade(steps, i, later), std::move(undo));
        }
        try {
            steps[i].change.make(api);
        } catch (const ApiFailure& refusal) {
            std::vector<Change> applied = made;
            UndoReport undo = UndoAll();
            throw ApplyStopped(refusal, std::move(applied), steps[i].change.record, NotMade(steps, i + 1, later),
                               std::move(undo));
        }
        // The record is kept only after make returns, so a refused step is never undone.
        made.push_back(steps[i].change.record);
        notifyMade(steps[i].change.record);
    }
}

void ApplyTransaction::Settle()
{
    if (!watch.Settle())
        return;
    std::vector<Change> applied = made;
    UndoReport undo = UndoAll();
    throw ApplyInterrupted(std::move(applied), {}, std::move(undo));
}

UndoReport ApplyTransaction::UndoAll()
{
    UndoReport report = UndoChanges(api, map, start, made, notifyUndone);
    // Clearing `made` means a later UndoAll or Make cannot undo the same changes twice.
    made.clear();
    return report;
}

} // namespace fbwfctl
