#pragma once
// The tool's commands run inside the test process, where the stand-ins'
// controls of this process can watch and shape what the commands meet.
#include <string>
#include <vector>

#include "fbwfctl/commands/Dispatcher.h"
#include "fbwfctl/output/Output.h"

namespace fbwfctltest {

struct InProcessRun {
    int exitCode;
    std::wstring out;
    std::wstring err;
};

// Standard error as a console, where a person watches the progress line.
class ConsoleSink : public fbwfctl::StringSink {
public:
    bool IsConsole() const override { return true; }
};

template <class ErrorSink = fbwfctl::StringSink>
InProcessRun RunInProcess(const std::vector<std::wstring>& words)
{
    fbwfctl::StringSink out;
    ErrorSink err;
    fbwfctl::Output output{out, err};
    const int exitCode = fbwfctl::Run(words, output);
    return {exitCode, out.Text(), err.Text()};
}

} // namespace fbwfctltest
