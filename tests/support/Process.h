#pragma once
// Child processes of a test. A process still running when its owner goes (a
// failed check before its end, say) is ended then, so that no test leaves a
// process behind.
#include <windows.h>

#include <string>
#include <vector>

#include "kx/orka/osdep/UniqueHandle.h"

namespace testsupport {

class Process {
public:
    // What Finish gives for a process that did not end in time.
    static constexpr DWORD kNotEnded = 0xFFFFFFFF;

    // Standard output and error for a child that writes them into pipes:
    // inheritable handles; standard input too when given.
    struct Output {
        HANDLE out;
        HANDLE err;
        HANDLE in = nullptr;
    };

    // Starts the command line, whose first word names the program, in
    // `currentFolder` (by default this process's own). Throws when the
    // program cannot be started.
    explicit Process(const std::wstring& commandLine, const std::wstring& currentFolder = {});
    // The same, with the standard handles given and no console window.
    Process(const std::wstring& commandLine, const std::wstring& currentFolder, const Output& output);
    ~Process() { End(); }
    Process(Process&&) noexcept = default;
    Process& operator=(Process&&) = delete;

    HANDLE Get() const { return process.Get(); }

    // The exit code once the process has ended, or kNotEnded when it has not
    // within `timeoutMs`; it is ended then.
    DWORD Finish(DWORD timeoutMs);

private:
    void Start(const std::wstring& commandLine, const std::wstring& currentFolder, const Output* output);
    void End() noexcept;

    kx::orka::osdep::UniqueKernelHandle process;
    kx::orka::osdep::UniqueKernelHandle thread;
};

// Runs the command line to its end: the exit code, or Process::kNotEnded
// when it has not ended within `timeoutMs`.
DWORD RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// The words as one command line that the C runtime's argument parser (and
// CommandLineToArgvW) splits back into exactly these words.
std::wstring CommandLine(const std::vector<std::wstring>& words);

} // namespace testsupport
