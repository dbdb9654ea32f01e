// The simulated write filter with 1,000, 5,000 and 20,000 cached files, its
// state in a file and no scripts: seconds for building the overlay with one
// "fbwfctl sim cache --from" and for listing it with "fbwfctl overlaydetail",
// each a run of the tool as a user would start it. A listing that reads the
// state file once per volume grows in proportion to the files; one that read
// it for every file would grow with their square.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/support/BenchSupport.h"

namespace {

std::wstring TempFile(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kx-bench-simlisting-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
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

// Runs fbwfctl with `arguments`, its output into `output`; seconds taken.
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
        bench::Fail("fbwfctl.exe failed");
    }
    return seconds;
}

std::string CacheList(int files)
{
    std::string list;
    char line[128];
    for (int i = 0; i < files; ++i) {
        std::snprintf(line, sizeof line, "C:\t\\Program Files\\Product\\data\\file%06d.dat\t%d\t%d\n", i,
                      4096 * (i % 10), i % 3);
        list += line;
    }
    return list;
}

struct Figures {
    double build;
    double list;
};

Figures Measure(int files, const std::wstring& output)
{
    const std::wstring list = TempFile(L"files.txt");
    WriteText(list, CacheList(files));
    // The largest cache, which the files must fit: a write past it is refused.
    for (const wchar_t* step : {L"sim reset", L"enable", L"addvolume C:", L"setthreshold 1024", L"sim restart"})
        RunTool(step, output);
    const double build = RunTool(L"sim cache --from \"" + list + L"\"", output);
    const double listing = RunTool(L"overlaydetail --json", output);
    if (ReadText(output).find("\"fileCount\": " + std::to_string(files) + ",") == std::string::npos)
        bench::Fail("overlaydetail did not list every file");
    DeleteFileW(list.c_str());
    return {build, listing};
}

} // namespace

int main()
{
    const std::wstring state = TempFile(L"state.txt");
    const std::wstring output = TempFile(L"output.txt");
    SetEnvironmentVariableW(L"FBWFSIM_STATE", state.c_str());

    std::printf("simulated overlay cache, seconds of one run of fbwfctl (goal: 20,000 files listed in 5 s)\n");
    std::printf("  %8s  %22s  %14s  %14s\n", "files", "sim cache --from FILE", "overlaydetail", "ms per file");
    const int sizes[] = {1000, 5000, 20000};
    Figures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = Measure(sizes[i], output);
        std::printf("  %8s  %22.2f  %14.2f  %14.3f\n", bench::Grouped(sizes[i]).c_str(), figures[i].build,
                    figures[i].list, 1e3 * figures[i].list / sizes[i]);
        std::fflush(stdout);
    }
    const auto growth = [&](double Figures::*step) { return (figures[2].*step / 20000) / (figures[1].*step / 5000); };
    std::printf("  scaling 20,000/5,000 per file: building %.2f, listing %.2f (1.00 is linear)\n",
                growth(&Figures::build), growth(&Figures::list));
    DeleteFileW(state.c_str());
    DeleteFileW(output.c_str());
    return 0;
}
