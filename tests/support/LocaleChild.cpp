#include "support/LocaleChild.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

namespace {

constexpr const wchar_t* kDoneVariable = L"KX_LOCALE_CHILD_DONE";
constexpr DWORD kTimeoutMs = 120000;

// Wine's own conversions between its paths and the Unix ones; their results
// live on the process heap.
std::string UnixPath(const std::wstring& path)
{
    typedef char*(__cdecl * ToUnix)(const wchar_t*);
    const auto toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    const bool wine = toUnix != nullptr;
    REQUIRE_MESSAGE(wine, "a locale of its own needs Wine");
    char* converted = toUnix(path.c_str());
    REQUIRE(converted);
    const std::string copy = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return copy;
}

std::wstring DosPath(const char* unixPath)
{
    typedef wchar_t*(__cdecl * ToDos)(const char*);
    const auto toDos =
        reinterpret_cast<ToDos>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    const bool wine = toDos != nullptr;
    REQUIRE_MESSAGE(wine, "a locale of its own needs Wine");
    wchar_t* converted = toDos(unixPath);
    REQUIRE(converted);
    const std::wstring copy = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return copy;
}

std::wstring Widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Waits for the file that the shell writes once the child has ended; a Unix
// process gives Wine no handle to wait on.
bool AwaitFile(const std::wstring& path)
{
    for (DWORD waited = 0; waited < kTimeoutMs; waited += 50) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace

bool RunChildCaseInLocale(const char* unixLocale, const char* name)
{
    // Both go into the shell's command in single quotes.
    REQUIRE(std::strchr(name, '\'') == nullptr);
    REQUIRE(std::strchr(unixLocale, '\'') == nullptr);
    ScratchDirectory scratch;
    const std::wstring marker = scratch.File(L"done");
    const std::wstring exitCode = scratch.File(L"exit-code");
    wchar_t program[MAX_PATH];
    REQUIRE(GetModuleFileNameW(nullptr, program, MAX_PATH) != 0);

    // The exit code lands under its final name only when it is whole.
    const std::string code = UnixPath(exitCode);
    const std::string script = std::string("LANG='") + unixLocale + "' LC_ALL='" + unixLocale + "' wine '" +
                               UnixPath(program) + "' --no-skip '--test-case=" + name + "'; echo $? > '" + code +
                               ".part' && mv '" + code + ".part' '" + code + "'";
    std::wstring line = L"sh -c \"" + Widened(script) + L"\"";
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');

    SetEnvironmentVariableW(kDoneVariable, marker.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(DosPath("/bin/sh").c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kDoneVariable, nullptr);
    REQUIRE(started);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    INFO("child case \"" << std::string(name) << "\" under " << std::string(unixLocale));
    const bool ended = AwaitFile(exitCode);
    // A process that starts in another locale rewrites the user's locale
    // settings in the registry, and so does the next one in the runner's
    // locale; started here, that one puts them back for this program and
    // those after it.
    RunProcess(L"cmd.exe /c exit");
    REQUIRE_MESSAGE(ended, "the child did not end in time");
    const int status = std::atoi(ReadFileBytes(exitCode).c_str());
    CHECK(status == 0);
    const bool done = ReadFileBytes(marker) == "done";
    CHECK_MESSAGE(done, "the child case did not run to its end");
    return status == 0 && done;
}

void MarkLocaleChildDone()
{
    wchar_t marker[MAX_PATH];
    REQUIRE(GetEnvironmentVariableW(kDoneVariable, marker, MAX_PATH) > 0);
    WriteFileBytes(marker, "done");
}

} // namespace testsupport
