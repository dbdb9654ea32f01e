#include "StateFile.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "FbwfSimControl.h"
#include "SimFailure.h"
#include "StatePathKey.h"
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

// One machine, one mutex, named by the machine's key: two state files never
// wait on each other.
std::wstring MutexName(const std::wstring& path)
{
    return L"VelmoraFbwfSimulator-" + StatePathKey(path);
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

// One version of the state file as the file system tells it. A write by the
// simulator always changes the generation in the file's first line; these
// catch the rest: a file written by hand, or put back from a copy.
struct FileVersion {
    BY_HANDLE_FILE_INFORMATION info;

    bool operator==(const FileVersion& other) const
    {
        const auto same = [](const FILETIME& a, const FILETIME& b) {
            return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
        };
        return info.dwVolumeSerialNumber == other.info.dwVolumeSerialNumber &&
               info.nFileIndexHigh == other.info.nFileIndexHigh && info.nFileIndexLow == other.info.nFileIndexLow &&
               info.nFileSizeHigh == other.info.nFileSizeHigh && info.nFileSizeLow == other.info.nFileSizeLow &&
               same(info.ftCreationTime, other.info.ftCreationTime) &&
               same(info.ftLastWriteTime, other.info.ftLastWriteTime);
    }
};

// The state file, open for reading; null when there is none.
UniqueKernelHandle OpenState(const std::wstring& path)
{
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw SimFailure(error);
    }
    return file;
}

FileVersion VersionOf(const UniqueKernelHandle& file)
{
    FileVersion version{};
    if (!GetFileInformationByHandle(file.Get(), &version.info))
        throw LastError();
    return version;
}

// A state larger than the limit is not one the simulator wrote: it is
// refused as damaged rather than read until memory runs out.
void CheckSize(const FileVersion& version)
{
    if (version.info.nFileSizeHigh != 0 || version.info.nFileSizeLow > FBWFSIM_STATE_LIMIT_BYTES)
        throw SimFailure(result::kFileCorrupt);
}

// Appends up to `most` bytes, fewer at the end of the file.
void ReadBytes(const UniqueKernelHandle& file, std::string& bytes, std::size_t most)
{
    char chunk[16384];
    while (bytes.size() < most) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof chunk, most - bytes.size()));
        if (!ReadFile(file.Get(), chunk, wanted, &read, nullptr))
            throw LastError();
        if (read == 0)
            return;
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

MachineState ParseMachine(const std::string& bytes)
{
    const std::optional<MachineState> machine = ParseState(FromUtf8(bytes));
    if (!machine)
        throw SimFailure(result::kFileCorrupt);
    MachineState known = *machine;
    KnowVolumesByDevice(known);
    return known;
}

// The machine as the file holds it, and the generation of that state;
// nothing for a state without one.
struct StoredMachine {
    MachineState machine;
    std::optional<std::uint64_t> generation;
};

// The machine this process read last, its generation and the file version it
// came from: a large overlay cache makes parsing the file the bulk of every
// call, so it is parsed again only when it changed. Only a state with a
// generation is kept: without one, a rewrite within the file system's time
// resolution could pass for the same file.
struct ReadState {
    std::wstring path;
    std::uint64_t generation;
    FileVersion version;
    MachineState machine;
};
CriticalSection lastReadSection;
std::optional<ReadState> lastRead;

StoredMachine ReadMachine(const std::wstring& path)
{
    const UniqueKernelHandle file = OpenState(path);
    if (!file)
        return {FreshMachine(), std::nullopt};
    const FileVersion version = VersionOf(file);
    CheckSize(version);
    std::string bytes;
    ReadBytes(file, bytes, kGenerationHeadBytes);
    const std::optional<std::uint64_t> generation = GenerationOf(bytes);
    if (generation) {
        ScopedLock lock(lastReadSection);
        if (lastRead && lastRead->path == path && lastRead->generation == *generation && lastRead->version == version)
            return {lastRead->machine, generation};
    }
    // One byte past the limit shows a file that grew since it was measured.
    ReadBytes(file, bytes, std::size_t(FBWFSIM_STATE_LIMIT_BYTES) + 1);
    if (bytes.size() > FBWFSIM_STATE_LIMIT_BYTES)
        throw SimFailure(result::kFileCorrupt);
    StoredMachine stored{ParseMachine(bytes), generation};
    if (generation) {
        ScopedLock lock(lastReadSection);
        lastRead = ReadState{path, *generation, version, stored.machine};
    }
    return stored;
}

// The generation after `previous`; after a state without one (none yet, a
// damaged one, one written by hand), the time, which no earlier generation
// of this machine is likely to have reached.
std::uint64_t NextGeneration(const std::optional<std::uint64_t>& previous)
{
    if (previous)
        return *previous + 1;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (std::uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000000; // seconds since 1601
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

// A state the simulator could not read back is never written.
void WriteMachine(const std::wstring& path, const MachineState& machine, const std::optional<std::uint64_t>& previous)
{
    const std::string bytes = ToUtf8(FormatState(machine, NextGeneration(previous)));
    if (bytes.size() > FBWFSIM_STATE_LIMIT_BYTES)
        throw SimFailure(ERROR_FILE_TOO_LARGE);
    ReplacementFile replacement(path);
    replacement.Write(bytes);
    replacement.Replace(path);
}

// The generation of the file as it stands, damaged or not.
std::optional<std::uint64_t> StoredGeneration(const std::wstring& path)
{
    const UniqueKernelHandle file = OpenState(path);
    if (!file)
        return std::nullopt;
    std::string head;
    ReadBytes(file, head, kGenerationHeadBytes);
    return GenerationOf(head);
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
    return ReadMachine(path).machine;
}

std::uint32_t ChangeMachine(const std::function<std::uint32_t(MachineState&)>& change)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    const StoredMachine before = ReadMachine(path);
    MachineState after = before.machine;
    const std::uint32_t result = change(after);
    if (result == result::kSuccess && after != before.machine)
        WriteMachine(path, after, before.generation);
    return result;
}

void StoreMachine(const MachineState& machine)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    WriteMachine(path, machine, StoredGeneration(path));
}

} // namespace fbwfsim
