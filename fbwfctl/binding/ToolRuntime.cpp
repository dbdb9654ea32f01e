/*
 * Keeps the host runtime's module name process-wide and loads it from the executable's folder,
 * turning each load failure into Unavailable with what to do.
 */
#include "fbwfctl/binding/ToolRuntime.h"

#include "fbwfctl/binding/LoadedModule.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

// UseToolRuntime stores the pointer, not a copy, so the string it is given must outlive later
// loads.
const wchar_t* runtimeName = L"vara.dll";

} // namespace

void UseToolRuntime(const wchar_t* name)
{
    runtimeName = name;
}

const wchar_t* ToolRuntimeName()
{
    return runtimeName;
}

hostclient::HostRuntime LoadToolRuntime()
{
    using Reason = hostclient::RuntimeUnavailable::Reason;
    // A copy, so the messages can append to it.
    const std::wstring name = runtimeName;
    try {
        return hostclient::HostRuntime(ExecutableFolder(), runtimeName);
    } catch (const hostclient::RuntimeUnavailable& failure) {
        // Only Missing means the file is absent; every other reason is reported as the handle
        // functions lacking.
        if (failure.Why() == Reason::Missing)
            throw Unavailable(L"cannot load the host runtime " + name +
                              L": it is not next to fbwfctl.exe. Copy the whole folder fbwfctl of the package, "
                              L"which holds it, onto the device.");
        throw Unavailable(name + L" lacks the host runtime's handle functions HxNewHandleClr and HxFreeHandle.");
    }
}

} // namespace fbwfctl
