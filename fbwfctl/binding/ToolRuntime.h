#pragma once
// The host runtime the tool plays the host with, loaded by its full path
// from the tool's own folder only, never by the search order: fbwfctl.exe
// ships its own, fbwfctlrt.dll (fbwfctl/runtime/), so that it needs no host
// product on a device and never touches the runtime one installed.
#include "hostclient/HostRuntime.h"

namespace fbwfctl {

// The module's name. fbwfctl.exe names its own runtime at start; until then
// it is the stand-in vara.dll, which the test programs that run the commands
// inside themselves link, to count the handles the commands leave.
void UseToolRuntime(const wchar_t* name);
const wchar_t* ToolRuntimeName();

// Throws Unavailable, with what to do, when the runtime cannot serve.
hostclient::HostRuntime LoadToolRuntime();

} // namespace fbwfctl
