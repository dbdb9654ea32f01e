// The test programs' child processes: ended by their owner whatever fails,
// and given exactly the words they were started with.
#include <doctest/doctest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "kx/orka/osdep/UniqueHandle.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using kx::orka::osdep::UniqueKernelHandle;
using kx::orka::osdep::UniqueLocalMemory;
using testsupport::CommandLine;
using testsupport::Process;

namespace {

// The name of the skipped case below; a child is started with it so that it runs that case alone.
constexpr const char* kForEver = "child: waits for ever";

// This program, running only its skipped case `name`.
std::wstring RunThisCase(const std::string& name)
{
    // Widens each byte to one unit, which keeps the ASCII test names intact.
    const std::wstring testCase = L"--test-case=" + std::wstring(name.begin(), name.end());
    // --no-skip lets the child run the case even though it is marked skipped.
    return CommandLine({testsupport::ProgramPath(), L"--no-skip", testCase});
}

} // namespace

TEST_CASE(kForEver* doctest::skip())
{
    // Never returns, so the child ends only when its owner ends it.
    Sleep(INFINITE);
}

TEST_CASE("a process still running when its owner goes is ended then")
{
    // A handle of our own, so the child can still be waited on after ~Process has closed its
    // handle.
    UniqueKernelHandle watched;
    {
        const Process child(RunThisCase(kForEver));
        REQUIRE(DuplicateHandle(GetCurrentProcess(), child.Get(), GetCurrentProcess(), watched.Receive(), SYNCHRONIZE,
                                FALSE, 0));
        // Still running after 100 ms, so the end seen below comes from the destructor.
        CHECK(WaitForSingleObject(watched.Get(), 100) == WAIT_TIMEOUT);
    }
    // A zero wait already finds it ended: ~Process does not return before the child is gone.
    CHECK(WaitForSingleObject(watched.Get(), 0) == WAIT_OBJECT_0);

    Process late(RunThisCase(kForEver));
    // The child does not end by itself within 100 ms, yet Finish leaves it ended, as the next
    // check shows.
    CHECK(late.Finish(100) == Process::kNotEnded);
    CHECK(WaitForSingleObject(late.Get(), 0) == WAIT_OBJECT_0);
}

TEST_CASE("a command line splits back into exactly its words")
{
    const std::vector<std::vector<std::wstring>> lines = {
        {L"C:\\bin\\tool.exe", L"plain", L""},
        {L"C:\\Program Files\\tool.exe", L"two words", L"tab\there"},
        {L"tool", L"say \"hi\"", L"\\\"", L"ends in \\", L"C:\\folder\\", L"\\\\server\\share"},
    };
    for (const std::vector<std::wstring>& words : lines) {
        const std::wstring line = CommandLine(words);
        CAPTURE(std::string(line.begin(), line.end()));
        int count = 0;
        // The system's own splitting; the array it returns is held by split.
        const UniqueLocalMemory<wchar_t*> split(CommandLineToArgvW(line.c_str(), &count));
        REQUIRE(split);
        CHECK(std::vector<std::wstring>(split.Get(), split.Get() + count) == words);
    }
}
