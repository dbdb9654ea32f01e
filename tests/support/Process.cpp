#include "support/Process.h"

#include <stdexcept>

namespace testsupport {

namespace {

// How long an ended process may take to go.
constexpr DWORD kEndingMs = 10000;

// Quoting that the C runtime's argument parser undoes exactly.
std::wstring Quoted(const std::wstring& word)
{
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos)
        return word;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

} // namespace

Process::Process(const std::wstring& commandLine, const std::wstring& currentFolder)
{
    Start(commandLine, currentFolder, nullptr);
}

Process::Process(const std::wstring& commandLine, const std::wstring& currentFolder, const Output& output)
{
    Start(commandLine, currentFolder, &output);
}

void Process::Start(const std::wstring& commandLine, const std::wstring& currentFolder, const Output* output)
{
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output->out;
        startup.hStdError = output->err;
        startup.hStdInput = output->in;
    }
    if (output) {
        // Wine starts its desktop process for the first program of a prefix
        // that needs one (WMI's own provider does), and that process keeps
        // the program's standard handles: were it a child whose output is
        // read here, its pipes would never close. This process starts the
        // desktop first, with handles nobody waits on.
        GetDesktopWindow();
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, output ? CREATE_NO_WINDOW : 0,
                        nullptr, currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &started))
        throw std::runtime_error("cannot start a process");
    process.Reset(started.hProcess);
    thread.Reset(started.hThread);
}

DWORD Process::Finish(DWORD timeoutMs)
{
    DWORD code = kNotEnded;
    if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.Get(), &code);
    else
        End();
    return code;
}

// A process of Unix, which Wine starts for a Unix program, gives no handle
// to wait on: only one that is known to run is ended.
void Process::End() noexcept
{
    if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.Get(), kNotEnded);
        WaitForSingleObject(process.Get(), kEndingMs);
    }
}

DWORD RunProcess(const std::wstring& commandLine, DWORD timeoutMs)
{
    return Process(commandLine).Finish(timeoutMs);
}

std::wstring CommandLine(const std::vector<std::wstring>& words)
{
    std::wstring line;
    for (const std::wstring& word : words)
        line += (line.empty() ? L"" : L" ") + Quoted(word);
    return line;
}

} // namespace testsupport
