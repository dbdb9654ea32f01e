#pragma once
// The host runtime of the bin folder, loaded for the rest of the process, as
// a host keeps its runtime.
#include "bench/support/BenchSupport.h"
#include "hostclient/HostRuntime.h"

namespace bench {

inline const hostclient::HostRuntime& Runtime()
{
    static const hostclient::HostRuntime& runtime = *new hostclient::HostRuntime(BinFolder());
    return runtime;
}

} // namespace bench
