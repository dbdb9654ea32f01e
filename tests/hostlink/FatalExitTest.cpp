/*
 * Runs child programs in scenarios where a host call cannot be served, and checks that each child
 * ends with exit code 1 and writes the expected message box record to a log file. RunChild passes
 * the scenario, the log path and the scratch folder on the child's command line, then reads the
 * log back once the child has ended. MessageBoxLog builds the record's exact expected text, and
 * CannotResolve builds the text for a function that no runtime could serve.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <string>

#include "support/Process.h"
#include "support/TestSupport.h"

namespace {

struct ChildOutcome {
    DWORD exitCode;
    std::string log;
};

ChildOutcome RunChild(const wchar_t* program, const wchar_t* scenario, const testsupport::ScratchDirectory& folder)
{
    const std::wstring log = folder.File(L"messagebox.log");
    const std::wstring child = testsupport::ProgramFile(program);
    const DWORD exitCode = testsupport::RunProcess(testsupport::CommandLine({child, scenario, log, folder.Path()}));
    return {exitCode, testsupport::ReadFileBytes(log)};
}

std::string MessageBoxLog(const std::string& text, int completedCalls)
{
    // The record is compared byte for byte, so the field order, the newline after each field and
    // the completed call count must all match what the child writes.
    return "owner=00000000\ncaption=Fatal Error\ntext=" + text +
           "\nstyle=0x2010\ncompleted=" + std::to_string(completedCalls) + "\n";
}

std::string CannotResolve(const std::string& name)
{
    return "dirudizu.vaz was unable to locate a suitable location to resolve \"" + name +
           "\". This may happen when too many instances of Quillon have been loaded into the same process.";
}

} // namespace

TEST_CASE("a host call that cannot be served shows a fatal message box and ends the process with 1")
{
    struct Row {
        const wchar_t* program;
        const wchar_t* scenario;
        std::string expectedLog;
    };
    const Row rows[] = {
        {L"hostlink_child.exe", L"no-runtime", MessageBoxLog("dirudizu.vaz was not called from a Quillon process.", 0)},
        // Eight runtimes of eight versions hold all entries; the ninth is refused.
        {L"hostlink_child.exe", L"nine-runtimes", MessageBoxLog(CannotResolve("HxGetOneErrorCode"), 8)},
        // An executable that exports either marker is the runtime, ahead of a
        // loaded vara.dll; it lacks HxFreeHandle.
        {L"hostlink_child_zone.exe", L"exe-runtime", MessageBoxLog(CannotResolve("HxFreeHandle"), 1)},
        {L"hostlink_child_version.exe", L"exe-runtime", MessageBoxLog(CannotResolve("HxFreeHandle"), 1)},
    };
    for (const Row& row : rows) {
        // The wide names are narrowed character by character, which keeps these ASCII names
        // readable in the report.
        CAPTURE(std::string(row.program, row.program + wcslen(row.program)));
        CAPTURE(std::string(row.scenario, row.scenario + wcslen(row.scenario)));
        // A fresh folder for each row keeps one row's log file from being read by another.
        const testsupport::ScratchDirectory folder;
        const ChildOutcome outcome = RunChild(row.program, row.scenario, folder);
        CHECK(outcome.exitCode == 1);
        CHECK(outcome.log == row.expectedLog);
    }
}
