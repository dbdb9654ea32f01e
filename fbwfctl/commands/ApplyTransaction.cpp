#include "fbwfctl/commands/ApplyTransaction.h"

namespace fbwfctl {

ApplyTransaction::ApplyTransaction(FbwfApi& api, std::function<void(const Change&)> made)
    : api(api), notify(std::move(made))
{
}

void ApplyTransaction::Make(const std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        try {
            steps[i].change.make(api);
        } catch (const ApiFailure& refusal) {
            std::vector<Change> applied = Made();
            std::vector<Change> rest;
            for (std::size_t j = i + 1; j < steps.size(); ++j)
                rest.push_back(steps[j].change.record);
            UndoReport undo = UndoAll();
            throw ApplyStopped(refusal, std::move(applied), steps[i].change.record, std::move(rest),
                               std::move(undo));
        }
        made.push_back(steps[i]);
        notify(steps[i].change.record);
    }
}

UndoReport ApplyTransaction::UndoAll()
{
    UndoReport report;
    for (auto step = made.rbegin(); step != made.rend(); ++step)
        for (const Action& undo : step->undo()) {
            try {
                undo.make(api);
                report.undone.push_back(undo.record);
            } catch (const ToolError& failure) {
                report.failed.push_back({undo.record, failure.Message()});
            }
        }
    made.clear();
    return report;
}

std::vector<Change> ApplyTransaction::Made() const
{
    return Records(made);
}

} // namespace fbwfctl
