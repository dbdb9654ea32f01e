// fbwfctl: a command-line host program over kxfbwfapi.dll.
#include <windows.h>

#include <string>
#include <vector>

#include "fbwfctl/binding/ToolRuntime.h"
#include "fbwfctl/commands/ApplyJournal.h"
#include "fbwfctl/commands/CommandLine.h"
#include "fbwfctl/commands/Dispatcher.h"
#include "fbwfctl/output/Output.h"

int wmain(int argc, wchar_t** argv)
{
    // A missing module is reported by the tool itself, not by a system box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    fbwfctl::UseToolRuntime(L"fbwfctlrt.dll");
    fbwfctl::StdHandleSink out(STD_OUTPUT_HANDLE);
    fbwfctl::StdHandleSink err(STD_ERROR_HANDLE);
    fbwfctl::Output output{out, err};
    // Before anything else, on standard error so that JSON output stays one
    // document: the machine may hold half a document.
    const std::vector<std::wstring> words(argv + 1, argv + argc);
    if (words.empty() || fbwfctl::CommandWord(words[0]) != L"recover")
        if (const std::wstring notice = fbwfctl::CutOffNotice(); !notice.empty())
            err.Write(notice);
    return fbwfctl::Run(words, output);
}
