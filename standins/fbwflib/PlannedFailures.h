// Failures planned for the next calls of a write-filter function, answered
// by whichever process makes those calls: the plans belong to the simulated
// machine and live in a file beside its state file (<state>.failures), so a
// plan made by one program (fbwfctl sim fail) meets the calls of another.
#pragma once
#include <cstdint>
#include <optional>

namespace fbwfsim {

// The next `times` calls of `function` (one of the 24 management functions,
// in any case) answer `code`; times 0 drops the function's plan. Throws
// SimFailure 87 for another name or a code of 0.
void PlanFailures(const char* function, std::uint32_t code, std::uint32_t times);

// The code this call of `function` answers, when a plan has one left for
// it; the call uses it up.
std::optional<std::uint32_t> TakePlannedFailure(const char* function);

// A fresh machine has no plans.
void ForgetPlannedFailures();

} // namespace fbwfsim
