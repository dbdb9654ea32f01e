#include "StateFile.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "SimFailure.h"
#include "StateText.h"
#include "WriteFilter.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;
using kx::orka::osdep::UniqueKernelHandle;

CriticalSection pathSection;
std::wstring pathOverride;

std::wstring EnvironmentPath()
{
    const DWORD needed = GetEnvironmentVariableW(L"FBWFSIM_STATE", nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_STATE", &value[0], needed);
    value.resize(length < needed ? length : 0);
    return value;
}

void CreateFolder(const std::wstring& folder)
{
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw LastError();
}

std::wstring DefaultPath()
{
    wchar_t appData[MAX_PATH];
    const HRESULT found =
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData);
    if (FAILED(found))
        throw SimFailure(HRESULT_CODE(found));
    std::wstring folder = std::wstring(appData) + L"\\Velmora";
    CreateFolder(folder);
    folder += L"\\FbwfSimulator";
    CreateFolder(folder);
    return folder + L"\\state.txt";
}

// One machine, one mutex: the name comes from the file's full path, so two
// spellings of one path share it and two state files never wait on each
// other. Mutex names may not hold backslashes, hence the hash.
std::wstring MutexName(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    full.resize(length && length < full.size() ? length : 0);
    if (full.empty())
        full = path;
    std::wstring upper(full.size(), L'\0');
    if (!full.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()), &upper[0],
                     static_cast<int>(upper.size()));
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (wchar_t c : upper) {
        hash = (hash ^ (c & 0xFF)) * 16777619u;
        hash = (hash ^ (c >> 8)) * 16777619u;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"VelmoraFbwfSimulator-%08lX", static_cast<unsigned long>(hash));
    return name;
}

// Holds the machine's mutex for one read-modify-write.
class MachineLock {
public:
    explicit MachineLock(const std::wstring& path) : mutex(CreateMutexW(nullptr, FALSE, MutexName(path).c_str()))
    {
        if (!mutex)
            throw LastError();
        // An abandoned mutex is ours now; the state it guards is whole, since
        // every write replaces the file in one step.
        const DWORD waited = WaitForSingleObject(mutex.Get(), INFINITE);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
            throw LastError();
    }
    ~MachineLock() { ReleaseMutex(mutex.Get()); }
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

private:
    UniqueKernelHandle mutex;
};

std::optional<std::string> ReadBytes(const std::wstring& path)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw SimFailure(error);
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr))
            throw LastError();
        if (read == 0)
            return bytes;
        bytes.append(chunk, read);
    }
}

std::wstring FromUtf8(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        throw SimFailure(result::kFileCorrupt);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

std::string ToUtf8(const std::wstring& text)
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        throw LastError();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    return bytes;
}

MachineState ReadMachine(const std::wstring& path)
{
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes)
        return FreshMachine();
    const std::optional<MachineState> machine = ParseState(FromUtf8(*bytes));
    if (!machine)
        throw SimFailure(result::kFileCorrupt);
    MachineState known = *machine;
    KnowVolumesByDevice(known);
    return known;
}

constexpr DWORD kReplacePatienceMs = 2000;
constexpr DWORD kReplaceRetryMs = 10;

// The new state, written beside the old one; removed again unless it has
// taken the old one's place.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::wstring& statePath) : path(statePath + L".new") {}
    ~ReplacementFile()
    {
        if (!placed)
            DeleteFileW(path.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void Write(const std::string& bytes)
    {
        UniqueKernelHandle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            throw LastError();
        DWORD written = 0;
        if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            throw LastError();
        if (!FlushFileBuffers(file.Get()))
            throw LastError();
    }

    // A file that anyone holds open cannot be replaced, however it was
    // opened; readers outside the machine's lock (a viewer, a backup, a virus
    // scanner) let go soon, so a replace they block is tried again for a while.
    void Replace(const std::wstring& statePath)
    {
        const DWORD start = GetTickCount();
        while (!MoveFileExW(path.c_str(), statePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            const bool blocked = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            if (!blocked || GetTickCount() - start >= kReplacePatienceMs)
                throw SimFailure(error);
            Sleep(kReplaceRetryMs);
        }
        placed = true;
    }

private:
    std::wstring path;
    bool placed = false;
};

void WriteMachine(const std::wstring& path, const MachineState& machine)
{
    ReplacementFile replacement(path);
    replacement.Write(ToUtf8(FormatState(machine)));
    replacement.Replace(path);
}

} // namespace

void SetStatePathOverride(const wchar_t* path)
{
    ScopedLock lock(pathSection);
    pathOverride = path ? path : L"";
}

std::wstring StatePath()
{
    {
        ScopedLock lock(pathSection);
        if (!pathOverride.empty())
            return pathOverride;
    }
    std::wstring path = EnvironmentPath();
    return path.empty() ? DefaultPath() : path;
}

MachineState LoadMachine()
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    return ReadMachine(path);
}

std::uint32_t ChangeMachine(const std::function<std::uint32_t(MachineState&)>& change)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    const MachineState before = ReadMachine(path);
    MachineState after = before;
    const std::uint32_t result = change(after);
    if (result == result::kSuccess && after != before)
        WriteMachine(path, after);
    return result;
}

void StoreMachine(const MachineState& machine)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    WriteMachine(path, machine);
}

} // namespace fbwfsim
