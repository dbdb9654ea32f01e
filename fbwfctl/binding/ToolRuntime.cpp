#include "fbwfctl/binding/ToolRuntime.h"

#include "fbwfctl/binding/LoadedModule.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

hostclient::HostRuntime LoadToolRuntime()
{
    using Reason = hostclient::RuntimeUnavailable::Reason;
    try {
        return hostclient::HostRuntime(ExecutableFolder());
    } catch (const hostclient::RuntimeUnavailable& failure) {
        if (failure.Why() == Reason::Missing)
            throw Unavailable(L"cannot load the host runtime vara.dll: it is not next to fbwfctl.exe. On a machine "
                              L"without the runtime, copy the stand-in vara.dll next to fbwfctl.exe.");
        throw Unavailable(L"vara.dll lacks the host runtime's handle functions HxNewHandleClr and HxFreeHandle.");
    }
}

} // namespace fbwfctl
