#pragma once
// The host link's way out when a host function cannot be reached: nothing can
// be reported to the caller, so the user is told and the process ends.

namespace hostlink {

[[noreturn]] void FatalExit(const char* text);

} // namespace hostlink
