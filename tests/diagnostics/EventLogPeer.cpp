// Another process writing the shared event log, as a host program reports
// unexpected failures. Usage:
//   eventlog_peer START-EVENT THREADS ENTRIES CAPACITY TAG
// Starts THREADS threads, releases the semaphore START-EVENT.ready once each,
// and once START-EVENT is set the threads each write ENTRIES entries through
// the library's event log (the file named after this program, where the
// registry puts it), described TAG.<thread>.<n> with n counting from 1.
// Exits with 0, or 9999 for a command line it cannot read.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/orka/osdep/WriteEventLogEntry.h"

namespace {

using kx::orka::osdep::UniqueKernelHandle;
using kx::orka::osdep::UniqueLocalMemory;

constexpr int kUsage = 9999;

struct Writer {
    HANDLE start;
    std::string tag;
    std::uint32_t entries;
    std::uint32_t capacity;
};

DWORD WINAPI WriteEntries(void* argument)
{
    const Writer& writer = *static_cast<const Writer*>(argument);
    if (WaitForSingleObject(writer.start, 60000) != WAIT_OBJECT_0)
        return 1;
    for (std::uint32_t n = 1; n <= writer.entries; ++n)
        kx::orka::osdep::WriteEventLogEntry((writer.tag + "." + std::to_string(n)).c_str(), "peer", 1, writer.capacity);
    return 0;
}

int Run(int count, wchar_t** arguments)
{
    if (count != 6)
        return kUsage;
    const UniqueKernelHandle start(OpenEventW(SYNCHRONIZE, FALSE, arguments[1]));
    const UniqueKernelHandle ready(
        OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (std::wstring(arguments[1]) + L".ready").c_str()));
    const std::uint32_t threads = static_cast<std::uint32_t>(std::wcstoul(arguments[2], nullptr, 10));
    const std::uint32_t entries = static_cast<std::uint32_t>(std::wcstoul(arguments[3], nullptr, 10));
    const std::uint32_t capacity = static_cast<std::uint32_t>(std::wcstoul(arguments[4], nullptr, 10));
    const std::wstring tag(arguments[5]);
    if (!start || !ready || threads == 0 || threads > 16)
        return kUsage;
    std::vector<Writer> writers;
    for (std::uint32_t t = 1; t <= threads; ++t)
        writers.push_back(
            {start.Get(), std::string(tag.begin(), tag.end()) + "." + std::to_string(t), entries, capacity});
    std::vector<UniqueKernelHandle> running;
    for (Writer& writer : writers) {
        running.emplace_back(CreateThread(nullptr, 0, &WriteEntries, &writer, 0, nullptr));
        ReleaseSemaphore(ready.Get(), 1, nullptr);
    }
    for (const UniqueKernelHandle& thread : running) {
        DWORD code = 1;
        if (!thread || WaitForSingleObject(thread.Get(), 120000) != WAIT_OBJECT_0 ||
            !GetExitCodeThread(thread.Get(), &code) || code != 0)
            return kUsage;
    }
    return 0;
}

} // namespace

int main()
{
    int count = 0;
    const UniqueLocalMemory<wchar_t*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments)
        return kUsage;
    return Run(count, arguments.Get());
}
