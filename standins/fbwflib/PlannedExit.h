// A process that dies at a chosen write-filter call, as when its user kills
// it or the power goes: FBWFSIM_EXIT_AT_CALL=N ends the process at its Nth
// call of any of the 24 management functions, before that call does
// anything. Counting its own calls makes the moment the same on every run.
#pragma once

namespace fbwfsim {

// What the process exits with, so that a test tells this end from any other.
constexpr unsigned kPlannedExitCode = 86;

// Counts this call; ends the process without another word when it is the
// planned one.
void CountCallTowardsPlannedExit() noexcept;

} // namespace fbwfsim
