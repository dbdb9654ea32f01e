#include "support/ChildCase.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/Process.h"
#include "support/TestSupport.h"

namespace testsupport {

namespace {

constexpr const wchar_t* kDoneVariable = L"KX_CHILD_CASE_DONE";
constexpr DWORD kTimeoutMs = 120000;

// The file in which a child marks its end, named to the children started
// while it lives through the environment.
class DoneMarker {
public:
    DoneMarker() : path(folder.File(L"done")), named(kDoneVariable, path.c_str()) {}

    const ScratchDirectory& Folder() const { return folder; }

    // Whether the child ended well and ran to its end.
    bool Check(DWORD exitCode) const
    {
        INFO("child exit code " << exitCode);
        CHECK(exitCode == 0);
        const bool done = ReadFileBytes(path) == "done";
        CHECK_MESSAGE(done, "the child case did not run to its end");
        return exitCode == 0 && done;
    }

private:
    ScratchDirectory folder;
    std::wstring path;
    ScopedEnvironment named;
};

std::wstring Widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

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

bool RunChildCase(const std::wstring& folder, const char* name, const std::wstring& currentFolder)
{
    const DoneMarker marker;
    const std::wstring program = ProgramPath();
    const std::wstring copy = folder + program.substr(program.find_last_of(L'\\'));
    Process child(CommandLine({copy, L"--no-skip", L"--test-case=" + Widened(name)}),
                  currentFolder.empty() ? folder : currentFolder);
    return marker.Check(child.Finish(kTimeoutMs));
}

bool RunChildCaseInLocale(const char* unixLocale, const char* name)
{
    // Both go into the shell's command in single quotes.
    REQUIRE(std::strchr(name, '\'') == nullptr);
    REQUIRE(std::strchr(unixLocale, '\'') == nullptr);
    const DoneMarker marker;
    const std::wstring exitCode = marker.Folder().File(L"exit-code");

    // The exit code lands under its final name only when it is whole.
    const std::string code = UnixPath(exitCode);
    const std::string script = std::string("LANG='") + unixLocale + "' LC_ALL='" + unixLocale + "' wine '" +
                               UnixPath(ProgramPath()) + "' --no-skip '--test-case=" + name + "'; echo $? > '" + code +
                               ".part' && mv '" + code + ".part' '" + code + "'";
    const Process shell(CommandLine({DosPath("/bin/sh"), L"-c", Widened(script)}));

    INFO("child case \"" << std::string(name) << "\" under " << std::string(unixLocale));
    const bool ended = AwaitFile(exitCode);
    // A process that starts in another locale rewrites the user's locale
    // settings in the registry, and so does the next one in the runner's
    // locale; started here, that one puts them back for this program and
    // those after it.
    RunProcess(L"cmd.exe /c exit");
    REQUIRE_MESSAGE(ended, "the child did not end in time");
    return marker.Check(static_cast<DWORD>(std::atoi(ReadFileBytes(exitCode).c_str())));
}

void MarkChildCaseDone()
{
    wchar_t marker[MAX_PATH];
    REQUIRE(GetEnvironmentVariableW(kDoneVariable, marker, MAX_PATH) > 0);
    WriteFileBytes(marker, "done");
}

} // namespace testsupport
