// fbwfctl: a command-line host program over kxfbwfapi.dll.
#include <windows.h>

#include <string>
#include <vector>

#include "fbwfctl/commands/Dispatcher.h"
#include "fbwfctl/output/Output.h"

int wmain(int argc, wchar_t** argv)
{
    // A missing module is reported by the tool itself, not by a system box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    fbwfctl::StdHandleSink out(STD_OUTPUT_HANDLE);
    fbwfctl::StdHandleSink err(STD_ERROR_HANDLE);
    fbwfctl::Output output{out, err};
    return fbwfctl::Run(std::vector<std::wstring>(argv + 1, argv + argc), output);
}
