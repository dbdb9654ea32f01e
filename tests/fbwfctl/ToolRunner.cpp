/*
 * Starts a program of the build as a child process, with its standard output and error on two
 * pipes, reads both to their end in parallel, and then waits for its exit code. SimulatedMachine
 * points FBWFSIM_STATE, and through its scoped members FBWFCTL_JOURNAL and UWFSIM_STATE, at files
 * in a scratch folder; children started during its life inherit these. The KX_FILTER variable
 * decides whether the helpers answer for the UWF or the FBWF simulation. The other helpers turn
 * wide text into UTF-8, parse JSON output and pick strings out of it.
 */
#include "fbwfctl/ToolRunner.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <stdexcept>

#include "kx/orka/osdep/UniqueHandle.h"
#include "support/Process.h"
#include "support/Race.h"

namespace fbwfctltest {

namespace {

using kx::orka::osdep::UniqueKernelHandle;

// A pipe whose write end a child inherits; the read end stays here.
class Pipe {
public:
    Pipe()
    {
        // Both ends are created inheritable, and the read end is then made non-inheritable, so
        // only the write end reaches the child.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(read.Receive(), write.Receive(), &inherit, 0))
            throw std::runtime_error("cannot create a pipe");
        SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
    }

    HANDLE Write() const { return write.Get(); }
    void CloseWrite() { write.Reset(); }
    std::string ReadAll() const
    {
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        // The loop ends when ReadFile fails or reads nothing, which happens once every write end
        // has been closed.
        while (ReadFile(read.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        return bytes;
    }

private:
    UniqueKernelHandle read;
    UniqueKernelHandle write;
};

} // namespace

ToolRun RunFbwfctl(const std::vector<std::wstring>& words, const std::wstring& folder,
                   const std::wstring& currentFolder)
{
    return RunProgram(L"fbwfctl.exe", words, folder, currentFolder);
}

ToolRun RunProgram(const wchar_t* name, const std::vector<std::wstring>& words, const std::wstring& folder,
                   const std::wstring& currentFolder)
{
    // The program's full path in the folder comes first, followed by the words.
    std::vector<std::wstring> line{folder + L"\\" + name};
    line.insert(line.end(), words.begin(), words.end());

    Pipe out, err;
    // An empty currentFolder runs the child in the program's own folder.
    testsupport::Process tool(testsupport::CommandLine(line), currentFolder.empty() ? folder : currentFolder,
                              {out.Write(), err.Write()});
    // Only the child may hold the write ends now, so reading ends when it does.
    out.CloseWrite();
    err.CloseWrite();

    // Both pipes are read at once, so that neither fills and stalls the tool.
    ToolRun run;
    {
        testsupport::Race readers;
        readers.Add([&] { run.err = err.ReadAll(); });
        readers.Add([&] { run.out = out.ReadAll(); });
        readers.Run();
    }
    // Waiting starts only after both pipes are drained, with 60000 ms (one minute) passed to
    // Finish; its result becomes the exit code.
    run.exitCode = tool.Finish(60000);
    return run;
}

// Members are built in declaration order, so folder exists before statePath, journalPath and the
// two scoped variables are made from it. journalPath is also built before journal, which uses it.
SimulatedMachine::SimulatedMachine()
    : statePath(folder.File(L"state.txt")), journalPath(folder.File(L"apply-journal.json")),
      journal(L"FBWFCTL_JOURNAL", journalPath.c_str()), uwfState(L"UWFSIM_STATE", folder.File(L"uwf-state.txt").c_str())
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_STATE", value, 1024);
    // Only a value that fits in 1024 characters is saved. A missing or longer value leaves
    // previous empty, and the destructor then removes the variable.
    if (length > 0 && length < 1024)
        previous.assign(value, length);
    SetEnvironmentVariableW(L"FBWFSIM_STATE", statePath.c_str());
}

SimulatedMachine::~SimulatedMachine()
{
    // Passing nullptr deletes the variable instead of setting it to an empty value.
    SetEnvironmentVariableW(L"FBWFSIM_STATE", previous.empty() ? nullptr : previous.c_str());
}

bool UnderUwf()
{
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(L"KX_FILTER", value, 8);
    // A value of 8 or more characters is not taken as uwf. The comparison ignores case, so "UWF"
    // counts.
    return length > 0 && length < 8 && _wcsicmp(value, L"uwf") == 0;
}

std::wstring FilterStatePath(const SimulatedMachine& machine)
{
    if (!UnderUwf())
        return machine.StatePath();
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(L"UWFSIM_STATE", value, 1024);
    // Under UWF the variable must be set, which SimulatedMachine's uwfState member does.
    REQUIRE((length > 0 && length < 1024));
    return std::wstring(value, length);
}

std::string CheckedService()
{
    return UnderUwf() ? "UWF" : "FBWF";
}

std::int64_t FreshThresholdBytes()
{
    // FBWF gives 64 * 1024 * 1024 = 67108864 bytes, and UWF gives 1024 * 1024 * 1024 = 1073741824
    // bytes.
    return std::int64_t{UnderUwf() ? 1024 : 64} * 1024 * 1024;
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // Empty text returns early. Otherwise the first call, with no output buffer, gives the byte
    // count, and the second call writes the bytes.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], bytes, nullptr, nullptr);
    return result;
}

JsonValue ParseJson(const std::string& text)
{
    return fbwfctl::json::Parse(text).root;
}

JsonValue ToolRun::Json() const
{
    return ParseJson(out);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Strings(const JsonValue& array)
{
    std::vector<std::string> strings;
    for (const JsonValue& value : array)
        strings.push_back(value.get<std::string>());
    return strings;
}

std::vector<std::string> Descriptions(const JsonValue& records)
{
    std::vector<std::string> descriptions;
    for (const JsonValue& record : records)
        descriptions.push_back(record["description"].get<std::string>());
    return descriptions;
}

std::string Unwrapped(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

ToolRun Succeeds(const std::vector<std::wstring>& words)
{
    const ToolRun run = RunFbwfctl(words);
    INFO("stdout: " << run.out << "\nstderr: " << run.err);
    // A non-zero exit stops the test, and the INFO above shows both outputs.
    REQUIRE(run.exitCode == 0);
    return run;
}

} // namespace fbwfctltest
