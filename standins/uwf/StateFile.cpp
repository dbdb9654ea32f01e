#include "StateFile.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "SimFailure.h"
#include "StateLocation.h"
#include "StatePathKey.h"
#include "Utf8Text.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace uwfsim {

namespace {

using kx::orka::osdep::UniqueKernelHandle;

standins::StateLocation stateLocation(L"UWFSIM_STATE", L"UwfSimulator");

// How long a replace of the state waits for another holder of the file.
constexpr int kReplaceAttempts = 100;
constexpr DWORD kReplacePauseMs = 20;

// A state larger than this is not one the simulator wrote.
constexpr DWORD kStateLimitBytes = 64u * 1024u * 1024u;

std::wstring FromUtf8(const std::string& bytes)
{
    std::optional<std::wstring> text = standins::FromUtf8(bytes.data(), bytes.size());
    if (!text)
        throw SimFailure(ERROR_FILE_CORRUPT);
    return std::move(*text);
}

std::string ToUtf8(const std::wstring& text)
{
    std::optional<std::string> bytes = standins::ToUtf8(text);
    if (!bytes)
        throw LastError();
    return std::move(*bytes);
}

std::string ReadWhole(const std::wstring& path, bool& exists)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    exists = static_cast<bool>(file);
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        throw SimFailure(error);
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        throw LastError();
    if (high != 0 || size > kStateLimitBytes)
        throw SimFailure(ERROR_FILE_CORRUPT);
    std::string bytes(size, '\0');
    DWORD read = 0;
    if (size && (!ReadFile(file.Get(), &bytes[0], size, &read, nullptr)))
        throw LastError();
    bytes.resize(read);
    return bytes;
}

void WriteWhole(const std::wstring& path, const std::string& bytes)
{
    UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw LastError();
    DWORD written = 0;
    if (!bytes.empty() && !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw LastError();
    if (written != bytes.size())
        throw SimFailure(ERROR_WRITE_FAULT);
    if (!FlushFileBuffers(file.Get()))
        throw LastError();
}

} // namespace

void SetStatePathOverride(const wchar_t* path)
{
    stateLocation.Override(path);
}

std::wstring StatePath()
{
    std::wstring path;
    if (const DWORD error = stateLocation.Find(path))
        throw SimFailure(error);
    return path;
}

Machine LoadMachine()
{
    // Under the machine's lock, so that no change replaces the file while it
    // is open here; the lock is the thread's own again inside ChangeMachine.
    MachineLock lock;
    bool exists = false;
    const std::string bytes = ReadWhole(StatePath(), exists);
    if (!exists)
        return Machine();
    const std::optional<Machine> machine = ParseMachine(FromUtf8(bytes));
    if (!machine)
        throw SimFailure(ERROR_FILE_CORRUPT);
    return *machine;
}

void StoreMachine(const Machine& machine)
{
    const std::wstring path = StatePath();
    const std::wstring fresh = path + L".new";
    WriteWhole(fresh, ToUtf8(FormatMachine(machine)));
    // Another program that holds the state open (a reader of its own, a
    // virus scanner) blocks the replace for a while.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == kReplaceAttempts) {
            DeleteFileW(fresh.c_str());
            throw SimFailure(error);
        }
        Sleep(kReplacePauseMs);
    }
}

// One machine, one mutex, named by the machine's key: two state files never
// wait on each other.
MachineLock::MachineLock()
    : mutex(CreateMutexW(nullptr, FALSE, (L"VelmoraUwfSimulator-" + fbwfsim::StatePathKey(StatePath())).c_str()))
{
    if (!mutex)
        throw LastError();
    // An abandoned mutex is ours now; the state it guards is whole, since
    // every write replaces the file in one step.
    const DWORD waited = WaitForSingleObject(mutex.Get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        throw LastError();
}

MachineLock::~MachineLock()
{
    ReleaseMutex(mutex.Get());
}

} // namespace uwfsim
