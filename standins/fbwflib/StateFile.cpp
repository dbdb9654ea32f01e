#include "StateFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FbwfSimControl.h"
#include "SimFailure.h"
#include "StateLocation.h"
#include "StatePathKey.h"
#include "StateText.h"
#include "Utf8Text.h"
#include "WriteFilter.h"
#include "kx/orka/osdep/CriticalSection.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfsim {

namespace {

using kx::orka::osdep::CriticalSection;
using kx::orka::osdep::ScopedLock;
using kx::orka::osdep::UniqueKernelHandle;

standins::StateLocation stateLocation(L"FBWFSIM_STATE", L"FbwfSimulator");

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

// The state file as the file system tells it: which file it is, and how
// far it reaches. A write by the simulator either appends a change (the file
// grows) or writes the file whole under a new generation in its first lines;
// identity and times catch the rest: a file written by hand, or put back
// from a copy.
struct FileVersion {
    BY_HANDLE_FILE_INFORMATION info;

    std::uint64_t Size() const { return std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow; }
    bool SameFile(const FileVersion& other) const
    {
        return info.dwVolumeSerialNumber == other.info.dwVolumeSerialNumber &&
               info.nFileIndexHigh == other.info.nFileIndexHigh && info.nFileIndexLow == other.info.nFileIndexLow &&
               Same(info.ftCreationTime, other.info.ftCreationTime);
    }
    bool operator==(const FileVersion& other) const
    {
        return SameFile(other) && Size() == other.Size() && Same(info.ftLastWriteTime, other.info.ftLastWriteTime);
    }

private:
    static bool Same(const FILETIME& a, const FILETIME& b)
    {
        return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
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

void SeekTo(const UniqueKernelHandle& file, std::uint64_t offset)
{
    LONG high = static_cast<LONG>(offset >> 32);
    if (SetFilePointer(file.Get(), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        throw LastError();
}

// Appends up to `most` bytes, fewer at the end of the file; read straight
// into the text, in large pieces, since a state may be megabytes.
void ReadBytes(const UniqueKernelHandle& file, std::string& bytes, std::size_t most, std::size_t expected = 0)
{
    bytes.reserve(std::min(most, bytes.size() + expected));
    while (bytes.size() < most) {
        const std::size_t at = bytes.size();
        const std::size_t wanted = std::min<std::size_t>(std::max<std::size_t>(expected, 65536), most - at);
        bytes.resize(at + wanted);
        DWORD read = 0;
        if (!ReadFile(file.Get(), &bytes[at], static_cast<DWORD>(wanted), &read, nullptr)) {
            bytes.resize(at);
            throw LastError();
        }
        bytes.resize(at + read);
        if (read == 0)
            return;
    }
}

std::wstring FromUtf8(const std::string& bytes)
{
    std::optional<std::wstring> text = standins::FromUtf8(bytes.data(), bytes.size());
    if (!text)
        throw SimFailure(result::kFileCorrupt);
    return std::move(*text);
}

std::string ToUtf8(const std::wstring& text)
{
    std::optional<std::string> bytes = standins::ToUtf8(text);
    if (!bytes)
        throw LastError();
    return std::move(*bytes);
}

// The machine this process read last, where its file stands and how far it
// was read. Calls share it rather than copy it: a large overlay cache would
// make copying the bulk of every call. A change updates it in place and
// appends itself to the file, so the next call, in this process or another,
// reads only what was appended since. Only a state with a generation is
// kept: without one, a rewrite within the file system's time resolution
// could pass for the same file.
struct ReadState {
    std::wstring path;
    std::uint64_t baseGeneration = 0; // in the file's first lines
    std::uint64_t generation = 0;     // of the last change read
    FileVersion version{};            // the file as last seen
    std::uint64_t consumed = 0;       // bytes read into `machine`; a record cut short lies beyond
    std::uint64_t journalStart = 0;   // where the changes appended begin
    std::shared_ptr<MachineState> machine;
};
CriticalSection lastReadSection;
std::optional<ReadState> lastRead;

void ForgetLastRead()
{
    ScopedLock lock(lastReadSection);
    lastRead.reset();
}

// Where the overlay's lines lie in the state file the simulator wrote or
// appended to last, and what they use, kept beside it (<state>.index): a
// process reading that state afresh reads its settings and its journal but
// need not read and check 100,000 overlay lines to show the settings. It is
// trusted only for exactly that file (identity, size, times, generation);
// any other, a file edited by hand among them, is read and checked whole,
// and the index written anew.
struct StateIndex {
    std::uint64_t generation = 0;
    FileVersion version{};
    std::uint64_t journalStart = 0;
    std::uint64_t cacheBegin = 0;
    std::uint64_t cacheEnd = 0;
    CacheUsage usage;
};

std::wstring IndexPath(const std::wstring& path)
{
    return path + L".index";
}

constexpr const char* kIndexWord = "fbwfsim-index-1";
constexpr std::size_t kIndexNumbers = 15;

// Best effort: an index that is not written only makes the next process
// read the state whole.
void WriteIndex(const std::wstring& path, const StateIndex& index)
{
    const BY_HANDLE_FILE_INFORMATION& info = index.version.info;
    const std::uint64_t numbers[kIndexNumbers] = {index.generation,
                                                  info.dwVolumeSerialNumber,
                                                  info.nFileIndexHigh,
                                                  info.nFileIndexLow,
                                                  info.ftCreationTime.dwLowDateTime,
                                                  info.ftCreationTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime,
                                                  info.ftLastWriteTime.dwHighDateTime,
                                                  info.nFileSizeHigh,
                                                  info.nFileSizeLow,
                                                  index.journalStart,
                                                  index.cacheBegin,
                                                  index.cacheEnd,
                                                  index.usage.directoryStructure,
                                                  index.usage.fileData};
    std::string text = kIndexWord;
    for (const std::uint64_t number : numbers)
        text += " " + std::to_string(number);
    text += "\r\n";
    const UniqueKernelHandle file(
        CreateFileW(IndexPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file)
        WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::optional<StateIndex> ReadIndex(const std::wstring& path)
{
    const UniqueKernelHandle file(CreateFileW(IndexPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    char text[512];
    DWORD read = 0;
    if (!ReadFile(file.Get(), text, sizeof text - 1, &read, nullptr))
        return std::nullopt;
    text[read] = '\0';
    const std::size_t wordLength = std::strlen(kIndexWord);
    if (std::strncmp(text, kIndexWord, wordLength) != 0)
        return std::nullopt;
    std::uint64_t numbers[kIndexNumbers];
    const char* at = text + wordLength;
    for (std::uint64_t& number : numbers) {
        char* end = nullptr;
        if (*at != ' ')
            return std::nullopt;
        number = std::strtoull(at + 1, &end, 10);
        if (end == at + 1)
            return std::nullopt;
        at = end;
    }
    StateIndex index;
    BY_HANDLE_FILE_INFORMATION& info = index.version.info;
    index.generation = numbers[0];
    info.dwVolumeSerialNumber = static_cast<DWORD>(numbers[1]);
    info.nFileIndexHigh = static_cast<DWORD>(numbers[2]);
    info.nFileIndexLow = static_cast<DWORD>(numbers[3]);
    info.ftCreationTime = {static_cast<DWORD>(numbers[4]), static_cast<DWORD>(numbers[5])};
    info.ftLastWriteTime = {static_cast<DWORD>(numbers[6]), static_cast<DWORD>(numbers[7])};
    info.nFileSizeHigh = static_cast<DWORD>(numbers[8]);
    info.nFileSizeLow = static_cast<DWORD>(numbers[9]);
    index.journalStart = numbers[10];
    index.cacheBegin = numbers[11];
    index.cacheEnd = numbers[12];
    index.usage = {static_cast<std::uint32_t>(numbers[13]), static_cast<std::uint32_t>(numbers[14])};
    return index;
}

// The bytes [begin, end) of the state file.
std::string ReadRange(const UniqueKernelHandle& file, std::uint64_t begin, std::uint64_t end)
{
    std::string bytes;
    SeekTo(file, begin);
    ReadBytes(file, bytes, static_cast<std::size_t>(end - begin), static_cast<std::size_t>(end - begin));
    if (bytes.size() != end - begin)
        throw SimFailure(result::kFileCorrupt);
    return bytes;
}

// The machine of a state file the index describes: its settings and its
// journal read, its overlay's lines left where they are. Nothing when the
// index is not for this file.
std::optional<ReadState> ReadIndexed(const std::wstring& path, const UniqueKernelHandle& file,
                                     const FileVersion& version, std::uint64_t generation)
{
    const std::optional<StateIndex> index = ReadIndex(path);
    if (!index || index->generation != generation || !(index->version == version) ||
        !(index->cacheBegin < index->cacheEnd && index->cacheEnd <= index->journalStart &&
          index->journalStart <= version.Size()))
        return std::nullopt;
    const std::string head = ReadRange(file, 0, index->cacheBegin);
    const std::string tail = ReadRange(file, index->cacheEnd, version.Size());
    const std::size_t baseTail = static_cast<std::size_t>(index->journalStart - index->cacheEnd);
    if (tail.compare(0, 5, "end\r\n") != 0)
        return std::nullopt;
    std::optional<MachineState> parsed = ParseState(FromUtf8(head + tail.substr(0, baseTail)));
    if (!parsed)
        return std::nullopt;
    auto unread = std::make_shared<UnreadCache>();
    unread->begin = static_cast<std::size_t>(index->cacheBegin);
    unread->end = static_cast<std::size_t>(index->cacheEnd);
    unread->usage = index->usage;
    parsed->unreadCache = std::move(unread);
    ReadState read;
    read.path = path;
    read.baseGeneration = read.generation = generation;
    read.version = version;
    read.journalStart = index->journalStart;
    read.machine = std::make_shared<MachineState>(std::move(*parsed));
    std::size_t applied = 0;
    if (!ApplyJournal(tail.substr(baseTail), *read.machine, applied, read.generation))
        throw SimFailure(result::kFileCorrupt);
    read.consumed = read.journalStart + applied;
    KnowVolumesByDevice(*read.machine);
    return read;
}

// The machine read whole from the file, its journal applied.
ReadState ReadWhole(const std::wstring& path, const UniqueKernelHandle& file, const FileVersion& version,
                    std::string bytes)
{
    // One byte past the limit shows a file that grew since it was measured.
    ReadBytes(file, bytes, std::size_t(FBWFSIM_STATE_LIMIT_BYTES) + 1, static_cast<std::size_t>(version.Size()) + 1);
    if (bytes.size() > FBWFSIM_STATE_LIMIT_BYTES)
        throw SimFailure(result::kFileCorrupt);
    const std::size_t journalStart = JournalStart(bytes);
    const std::uint64_t baseGeneration = GenerationOf(bytes).value_or(0);
    const std::string journal = bytes.substr(journalStart);
    bytes.resize(journalStart);
    std::string& base = bytes;
    // The overlay's lines are checked now but read into files only when a
    // call asks for them.
    bool damaged = false;
    const std::optional<CacheLines> cacheLines = FindCacheLines(base, damaged);
    if (damaged)
        throw SimFailure(result::kFileCorrupt);
    std::shared_ptr<UnreadCache> unread;
    std::string settings;
    if (cacheLines) {
        settings = base.substr(0, cacheLines->begin) + base.substr(cacheLines->end);
        unread = std::make_shared<UnreadCache>();
        unread->text = std::move(base);
        unread->begin = cacheLines->begin;
        unread->end = cacheLines->end;
        unread->usage = cacheLines->usage;
    } else {
        settings = std::move(base);
    }
    std::optional<MachineState> parsed = ParseState(FromUtf8(settings));
    if (!parsed)
        throw SimFailure(result::kFileCorrupt);
    parsed->unreadCache = std::move(unread);
    ReadState read;
    read.path = path;
    read.baseGeneration = baseGeneration;
    read.generation = read.baseGeneration;
    read.version = version;
    read.journalStart = journalStart;
    read.machine = std::make_shared<MachineState>(std::move(*parsed));
    std::size_t applied = 0;
    if (!ApplyJournal(journal, *read.machine, applied, read.generation))
        throw SimFailure(result::kFileCorrupt);
    read.consumed = journalStart + applied;
    KnowVolumesByDevice(*read.machine);
    if (cacheLines && baseGeneration != 0)
        WriteIndex(path,
                   {baseGeneration, version, journalStart, cacheLines->begin, cacheLines->end, cacheLines->usage});
    return read;
}

// The machine with its cache's files read, when they were not yet.
// Called with the machine's lock held, right after the machine was found
// to be the one the file holds: its overlay's lines are still where they were.
void ReadCacheFiles(const std::wstring& path, std::shared_ptr<MachineState>& machine)
{
    if (!machine->unreadCache)
        return;
    // Whoever holds the machine now keeps the one it took.
    if (machine.use_count() > 1)
        machine = std::make_shared<MachineState>(*machine);
    const UnreadCache& unread = *machine->unreadCache;
    if (unread.text.empty()) {
        const UniqueKernelHandle file = OpenState(path);
        if (!file)
            throw SimFailure(ERROR_FILE_NOT_FOUND);
        machine->cache = ReadCacheLines(ReadRange(file, unread.begin, unread.end));
    } else {
        machine->cache = ReadCacheLines(unread.text.substr(unread.begin, unread.end - unread.begin));
    }
    machine->unreadCache.reset();
    KnowVolumesByDevice(*machine);
}

// The changes appended since this process read the file, applied to the
// machine it read; false when the file is no longer the one read.
bool ReadAppended(const UniqueKernelHandle& file, const FileVersion& version, ReadState& read)
{
    if (!read.version.SameFile(version) || version.Size() < read.consumed)
        return false;
    std::string bytes;
    SeekTo(file, read.consumed);
    ReadBytes(file, bytes, static_cast<std::size_t>(version.Size() - read.consumed));
    // Whoever holds the machine now shares it no more: a call that took it
    // before keeps the machine it took.
    if (read.machine.use_count() > 1)
        read.machine = std::make_shared<MachineState>(*read.machine);
    // What follows is no journal when the file was edited in place: then
    // it is read whole, and found damaged only if it is.
    std::size_t applied = 0;
    if (!ApplyJournal(bytes, *read.machine, applied, read.generation))
        return false;
    read.consumed += applied;
    read.version = version;
    return true;
}

// The machine as the file holds it now, as this process keeps it; the
// fresh machine when there is no file. Called with the machine's lock held.
ReadState ReadMachine(const std::wstring& path)
{
    const UniqueKernelHandle file = OpenState(path);
    if (!file) {
        ReadState fresh;
        fresh.machine = std::make_shared<MachineState>(FreshMachine());
        return fresh;
    }
    const FileVersion version = VersionOf(file);
    CheckSize(version);
    std::string head;
    ReadBytes(file, head, kGenerationHeadBytes);
    const std::optional<std::uint64_t> generation = GenerationOf(head);
    if (generation) {
        ScopedLock lock(lastReadSection);
        if (lastRead && lastRead->path == path && lastRead->baseGeneration == *generation) {
            if (lastRead->version == version)
                return *lastRead;
            ReadState known = std::move(*lastRead);
            lastRead.reset();
            if (ReadAppended(file, version, known)) {
                lastRead = known;
                return known;
            }
        }
    }
    std::optional<ReadState> indexed;
    if (generation)
        indexed = ReadIndexed(path, file, version, *generation);
    ReadState read = indexed ? std::move(*indexed) : ReadWhole(path, file, version, std::move(head));
    if (generation) {
        ScopedLock lock(lastReadSection);
        lastRead = read;
    } else {
        read.path.clear(); // never kept: see ReadState
    }
    return read;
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

bool IsBlocked(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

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

    // The file written, as it stands; a rename keeps all of it.
    FileVersion Write(const std::string& bytes)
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
        return VersionOf(file);
    }

    // A file that anyone holds open cannot be replaced, however it was
    // opened; readers outside the machine's lock (a viewer, a backup, a virus
    // scanner) let go soon, so a replace they block is tried again for a while.
    void Replace(const std::wstring& statePath)
    {
        const DWORD start = GetTickCount();
        while (!MoveFileExW(path.c_str(), statePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (!IsBlocked(error) || GetTickCount() - start >= kReplacePatienceMs)
                throw SimFailure(error);
            Sleep(kReplaceRetryMs);
        }
        placed = true;
    }

private:
    std::wstring path;
    bool placed = false;
};

// Writes the machine whole under the next generation, and keeps it as read.
// A state the simulator could not read back is never written.
void WriteMachine(const std::wstring& path, const std::shared_ptr<MachineState>& machine,
                  const std::optional<std::uint64_t>& previous)
{
    const std::uint64_t generation = NextGeneration(previous);
    const std::string bytes = ToUtf8(FormatState(*machine, generation));
    if (bytes.size() > FBWFSIM_STATE_LIMIT_BYTES)
        throw SimFailure(ERROR_FILE_TOO_LARGE);
    ReplacementFile replacement(path);
    ReadState written;
    replacement.Write(bytes);
    replacement.Replace(path);
    // The file as it stands in its place: a rename may touch its times.
    if (const UniqueKernelHandle placed = OpenState(path))
        written.version = VersionOf(placed);
    bool damaged = false;
    if (const std::optional<CacheLines> lines = FindCacheLines(bytes, damaged))
        WriteIndex(path, {generation, written.version, bytes.size(), lines->begin, lines->end, lines->usage});
    else
        DeleteFileW(IndexPath(path).c_str());
    written.path = path;
    written.baseGeneration = written.generation = generation;
    written.consumed = written.journalStart = bytes.size();
    written.machine = machine;
    ScopedLock lock(lastReadSection);
    lastRead = written;
}

// The changes appended since the state was written whole may grow to the
// size of the state itself, and at least this much, before it is written
// whole again: each change costs about the same, however large the state.
constexpr std::uint64_t kLeastJournalBytes = 256 * 1024;

// Appends a change to the state as read; false when the state should rather
// be written whole (no generation yet, or a journal grown large).
bool AppendChange(const std::wstring& path, ReadState read, const ChangeJournal& journal)
{
    // A record cut short lies beyond what was read: rather than write over
    // it, which another process could take for no change at all (the same
    // size within the same second), the state is written whole.
    if (read.path.empty() || read.version.Size() != read.consumed)
        return false;
    const std::string record = ToUtf8(FormatChange(read.generation + 1, journal.Lines()));
    const std::uint64_t journalBytes = read.consumed - read.journalStart + record.size();
    if (journalBytes > std::max(read.journalStart, kLeastJournalBytes) ||
        read.consumed + record.size() > FBWFSIM_STATE_LIMIT_BYTES)
        return false;
    // The right to delete as well as to write: a program holding the state
    // open without letting it be replaced holds off an append as it would a
    // replace, so a change behaves alike whichever way it is written.
    const DWORD start = GetTickCount();
    UniqueKernelHandle file;
    for (;;) {
        file = UniqueKernelHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            break;
        const DWORD error = GetLastError();
        if (!IsBlocked(error) || GetTickCount() - start >= kReplacePatienceMs)
            throw SimFailure(error);
        Sleep(kReplaceRetryMs);
    }
    if (!VersionOf(file).SameFile(read.version))
        return false;
    SeekTo(file, read.consumed);
    // One write: a program ended meanwhile leaves the record whole or cut
    // short, which readers pass over.
    DWORD written = 0;
    if (!WriteFile(file.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr) ||
        written != record.size())
        throw LastError();
    if (!FlushFileBuffers(file.Get()))
        throw LastError();
    const FileVersion appended = VersionOf(file);
    // The index follows the file it describes; the overlay's lines stay put.
    std::optional<StateIndex> index = ReadIndex(path);
    if (index && index->generation == read.baseGeneration && index->version == read.version) {
        index->version = appended;
        WriteIndex(path, *index);
    }
    read.version = appended;
    read.consumed += record.size();
    read.generation += 1;
    ScopedLock lock(lastReadSection);
    lastRead = read;
    return true;
}

// The latest generation of the file as it stands, damaged or not: its first
// lines', or its last change's.
std::optional<std::uint64_t> StoredGeneration(const std::wstring& path)
{
    const UniqueKernelHandle file = OpenState(path);
    if (!file)
        return std::nullopt;
    std::string bytes;
    ReadBytes(file, bytes, std::size_t(FBWFSIM_STATE_LIMIT_BYTES));
    std::optional<std::uint64_t> generation = GenerationOf(bytes);
    for (std::size_t at = bytes.find("\nchange "); generation && at != std::string::npos;
         at = bytes.find("\nchange ", at + 1)) {
        const std::uint64_t number = std::strtoull(bytes.c_str() + at + 8, nullptr, 10);
        generation = std::max(*generation, number);
    }
    return generation;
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

MachineView LoadMachine()
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    ReadState read = ReadMachine(path);
    if (!read.machine->unreadCache)
        return read.machine;
    ForgetLastRead();
    ReadCacheFiles(path, read.machine);
    if (!read.path.empty()) {
        ScopedLock keep(lastReadSection);
        lastRead = read;
    }
    return read.machine;
}

MachineView LoadSettings()
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    return ReadMachine(path).machine;
}

std::uint32_t ChangeMachineJournaled(const std::function<std::uint32_t(MachineState&, ChangeJournal&)>& change)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    ReadState read = ReadMachine(path);
    // The machine is changed where it is kept; a change that fails half way
    // or cannot be written leaves it to be read again.
    ForgetLastRead();
    if (read.machine.use_count() > 1)
        read.machine = std::make_shared<MachineState>(*read.machine);
    ReadCacheFiles(path, read.machine);
    ChangeJournal journal;
    const std::uint32_t result = change(*read.machine, journal);
    // A change refused leaves the machine as it was (WriteFilter.h).
    if (result != result::kSuccess || (journal.IsTold() && journal.Lines().empty())) {
        ScopedLock keep(lastReadSection);
        if (!read.path.empty())
            lastRead = read;
        return result;
    }
    if (!journal.IsTold() || !AppendChange(path, read, journal))
        WriteMachine(path, read.machine,
                     read.path.empty() ? StoredGeneration(path) : std::optional<std::uint64_t>(read.generation));
    return result;
}

std::uint32_t ChangeMachine(const std::function<std::uint32_t(MachineState&)>& change)
{
    return ChangeMachineJournaled([&](MachineState& machine, ChangeJournal&) { return change(machine); });
}

void StoreMachine(const MachineState& machine)
{
    const std::wstring path = StatePath();
    MachineLock lock(path);
    ForgetLastRead();
    WriteMachine(path, std::make_shared<MachineState>(machine), StoredGeneration(path));
}

} // namespace fbwfsim
