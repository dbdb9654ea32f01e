#include "fbwfctl/ToolRunner.h"

#include <doctest/doctest.h>

#include <stdexcept>

namespace fbwfctltest {

namespace {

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

class Pipe {
public:
    Pipe()
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherit, 0))
            throw std::runtime_error("cannot create a pipe");
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    ~Pipe()
    {
        CloseWrite();
        CloseHandle(read);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    HANDLE Write() const { return write; }
    void CloseWrite()
    {
        if (write) {
            CloseHandle(write);
            write = nullptr;
        }
    }
    std::string ReadAll() const
    {
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        return bytes;
    }

private:
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

struct ErrorReader {
    const Pipe* pipe;
    std::string bytes;
};

DWORD WINAPI ReadErrors(void* parameter)
{
    auto* reader = static_cast<ErrorReader*>(parameter);
    reader->bytes = reader->pipe->ReadAll();
    return 0;
}

} // namespace

ToolRun RunFbwfctl(const std::vector<std::wstring>& words, const std::wstring& folder,
                   const std::wstring& currentFolder)
{
    return RunProgram(L"fbwfctl.exe", words, folder, currentFolder);
}

ToolRun RunProgram(const wchar_t* name, const std::vector<std::wstring>& words, const std::wstring& folder,
                   const std::wstring& currentFolder)
{
    const std::wstring program = folder + L"\\" + name;
    std::wstring line = Quoted(program);
    for (const std::wstring& word : words)
        line += L" " + Quoted(word);
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');

    Pipe out, err;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.Write();
    startup.hStdError = err.Write();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        (currentFolder.empty() ? folder : currentFolder).c_str(), &startup, &process))
        throw std::runtime_error("cannot start a program of the build");
    // Only the child may hold the write ends now, so reading ends when it does.
    out.CloseWrite();
    err.CloseWrite();

    ErrorReader errors{&err, {}};
    HANDLE errorThread = CreateThread(nullptr, 0, ReadErrors, &errors, 0, nullptr);
    ToolRun run;
    run.out = out.ReadAll();
    WaitForSingleObject(errorThread, INFINITE);
    CloseHandle(errorThread);
    run.err = errors.bytes;

    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0xFFFFFFFF);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

SimulatedMachine::SimulatedMachine() : statePath(folder.File(L"state.txt"))
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_STATE", value, 1024);
    if (length > 0 && length < 1024)
        previous.assign(value, length);
    SetEnvironmentVariableW(L"FBWFSIM_STATE", statePath.c_str());
}

SimulatedMachine::~SimulatedMachine()
{
    SetEnvironmentVariableW(L"FBWFSIM_STATE", previous.empty() ? nullptr : previous.c_str());
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], bytes, nullptr,
                        nullptr);
    return result;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Strings(const json::Value& array)
{
    std::vector<std::string> strings;
    for (const json::Value& value : array.array)
        strings.push_back(value.string);
    return strings;
}

ToolRun Succeeds(const std::vector<std::wstring>& words)
{
    const ToolRun run = RunFbwfctl(words);
    INFO("stdout: " << run.out << "\nstderr: " << run.err);
    REQUIRE(run.exitCode == 0);
    return run;
}

} // namespace fbwfctltest
