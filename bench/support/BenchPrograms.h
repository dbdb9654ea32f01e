#pragma once
// Benchmarks that time whole programs of the bin folder, as a user starts
// them: their files in the temporary folder, and a run with its output kept.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/support/BenchSupport.h"

namespace bench {

// A file of this benchmark's own in the temporary folder.
inline std::wstring TempFile(const wchar_t* benchmark, const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kx-bench-" + std::wstring(benchmark) + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + name;
}

inline void WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        Fail("cannot write a file");
}

inline std::string ReadText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail("cannot read the tool's output");
    std::string text;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    return text;
}

// Runs a program of the bin folder with `arguments`, its output into
// `output`; seconds taken. Another exit code than `expected` stops the
// benchmark.
inline double RunProgram(const wchar_t* program, const std::wstring& arguments, const std::wstring& output,
                         DWORD expected = 0)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        Fail("cannot create the tool's output");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    const std::wstring tool = BinFolder() + program;
    std::wstring commandLine = L"\"" + tool + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const double start = Seconds();
    if (!CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        Fail("cannot start a program");
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = Seconds() - start;
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    if (exitCode != expected) {
        std::fprintf(stderr, "%s\n", ReadText(output).c_str());
        Fail("a program failed");
    }
    return seconds;
}

} // namespace bench
