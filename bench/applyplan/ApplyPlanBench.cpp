// Planning of apply: "fbwfctl apply FILE --dry-run" of a document of 2,000,
// 20,000 and 60,000 exclusions on C:, against a simulated machine that
// already excludes 1,000 of them, each under another case, so that names
// are compared with the machine's. (The machine holds no more: the
// simulator writes its state file at every change.) Beside it, "fbwfctl
// export" of the same machine: the same reading of the write filter's
// lists without a plan. Seconds of one run as a user would start it (the
// faster of two); planning grows with the exclusions, not with their square.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "bench/support/BenchSupport.h"

namespace {

std::wstring TempFile(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kx-bench-applyplan-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

void WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok)
        bench::Fail("cannot write a file");
}

std::string ReadText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        bench::Fail("cannot read the tool's output");
    std::string text;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read);
    CloseHandle(file);
    return text;
}

// Runs fbwfctl.exe with `arguments`, its output into `output`; seconds taken.
double RunTool(const std::wstring& arguments, const std::wstring& output)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        bench::Fail("cannot create the tool's output");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    const std::wstring tool = bench::BinFolder() + L"fbwfctl.exe";
    std::wstring commandLine = L"\"" + tool + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const double start = bench::Seconds();
    if (!CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        bench::Fail("cannot start fbwfctl.exe");
    WaitForSingleObject(process.hProcess, INFINITE);
    const double seconds = bench::Seconds() - start;
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    if (exitCode != 0) {
        std::fprintf(stderr, "%s\n", ReadText(output).c_str());
        bench::Fail("fbwfctl failed");
    }
    return seconds;
}

std::string Exclusion(int i, bool upper)
{
    char path[64];
    std::snprintf(path, sizeof path, "\\\\Data\\\\dir%06d\\\\file.txt", i);
    std::string text = path;
    if (upper)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The exclusions of the document: every one; the machine's: the odd ones of
// the first 2,000, in upper case.
std::string Document(int exclusions, bool machine)
{
    std::string text = "{\"configurationFormat\": 1, \"filterEnabled\": true, \"volumes\": [{\"volume\": \"C:\", "
                       "\"exclusions\": [";
    bool first = true;
    for (int i = 0; i < exclusions; ++i) {
        if (machine && (i % 2 == 0 || i >= 2000))
            continue;
        text += (first ? "\n\"" : ",\n\"") + Exclusion(i, machine) + "\"";
        first = false;
    }
    return text + "]}]}\n";
}

} // namespace

int main()
{
    const std::wstring state = TempFile(L"state.txt");
    const std::wstring output = TempFile(L"output.txt");
    const std::wstring document = TempFile(L"document.json");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());

    const long long sizes[] = {2000, 20000, 60000};
    bench::ReportScaling(
        "apply --dry-run beside export of the same machine (goal: 60,000 exclusions in seconds)",
        "seconds of one run (today: apply, floor: export)", sizes, [&](long long exclusions) {
            const int count = static_cast<int>(exclusions);
            RunTool(L"sim reset", output);
            WriteText(document, Document(count, true));
            RunTool(L"apply \"" + document + L"\"", output);
            RunTool(L"sim restart", output);
            WriteText(document, Document(count, false));
            bench::Figures figures{1e300, 1e300};
            for (int run = 0; run < 2; ++run) {
                figures.today = std::min(figures.today, RunTool(L"apply \"" + document + L"\" --dry-run --json", output));
                const std::string planned = ReadText(output);
                if (planned.find("\"ok\": true") == std::string::npos)
                    bench::Fail("apply --dry-run did not plan");
                figures.floor = std::min(figures.floor, RunTool(L"export", output));
            }
            return figures;
        });
    DeleteFileW(document.c_str());
    DeleteFileW(state.c_str());
    DeleteFileW(output.c_str());
    return 0;
}
