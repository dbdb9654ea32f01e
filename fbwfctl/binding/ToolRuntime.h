#pragma once
// The host runtime the tool plays the host with: vara.dll from the tool's own
// folder only.
#include "hostclient/HostRuntime.h"

namespace fbwfctl {

// Throws Unavailable, with what to do, when the runtime cannot serve.
hostclient::HostRuntime LoadToolRuntime();

} // namespace fbwfctl
