/*
 * Runs one skipped test case of this program in a child process and learns whether it finished:
 * the parent puts a marker path in KX_EXPORTS_CHILD_DONE, which the child inherits, and the
 * child's MarkChildCaseDone writes "done" there as its last step.
 */
#include "exports/ChildCase.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <vector>

#include "exports/ExportsHarness.h"
#include "support/TestSupport.h"

namespace exports {

namespace {
constexpr const wchar_t* kDoneVariable = L"KX_EXPORTS_CHILD_DONE";
}

bool RunChildCase(const std::wstring& folder, const char* name, const std::wstring& currentFolder)
{
    // Removed first so a marker left from an earlier run cannot pass this one.
    const std::wstring marker = folder + L"\\child-case-done";
    DeleteFileW(marker.c_str());
    SetEnvironmentVariableW(kDoneVariable, marker.c_str());

    // Starts the copy of this program that lies in folder; --no-skip lets doctest run a skipped
    // case, and --test-case selects it by name.
    std::wstring line = L"\"" + folder + L"\\" + ProgramPath().substr(ProgramPath().find_last_of(L'\\') + 1) +
                        L"\" --no-skip --test-case=\"";
    for (const char* c = name; *c; ++c)
        line.push_back(static_cast<wchar_t>(*c));
    line += L"\"";
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    REQUIRE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           (currentFolder.empty() ? folder : currentFolder).c_str(), &startup, &process));
    DWORD code = 0xFFFFFFFF;
    // After two minutes the child is killed and code keeps 0xFFFFFFFF, so the checks below fail.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableW(kDoneVariable, nullptr);
    INFO("child exit code " << code);
    CHECK(code == 0);
    // Both are needed: exit code 0 without the marker means the case did not reach
    // MarkChildCaseDone.
    const bool done = testsupport::ReadFileBytes(marker) == "done";
    DeleteFileW(marker.c_str());
    CHECK_MESSAGE(done, "the child case did not run to its end");
    return code == 0 && done;
}

void MarkChildCaseDone()
{
    wchar_t marker[MAX_PATH];
    REQUIRE(GetEnvironmentVariableW(kDoneVariable, marker, MAX_PATH) > 0);
    testsupport::WriteFileBytes(marker, "done");
}

void CopyInto(const std::wstring& source, const std::wstring& folder, const wchar_t* name)
{
    const std::wstring target = folder + L"\\" + name;
    INFO("copying to a scratch folder");
    REQUIRE(CopyFileW(source.c_str(), target.c_str(), FALSE));
}

} // namespace exports
