#include "kx/strata/fbwf/CacheEntryList.h"

#include <cstring>
#include <new>
#include <utility>

#include "kx/orka/SafeInteger.h"
#include "kx/orka/osdep/WideToAnsi.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::fbwf {

namespace {

using util::FilterCacheDetail;
using util::GetFbwfLibHolder;

constexpr std::uint32_t kFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kNoMoreFiles = 18;        // ERROR_NO_MORE_FILES
constexpr std::uint32_t kInsufficientBuffer = 122; // ERROR_INSUFFICIENT_BUFFER
constexpr std::uint32_t kMoreData = 234;          // ERROR_MORE_DATA

// The filter keeps the enumeration open until FbwfFindClose.
class Enumeration {
public:
    explicit Enumeration(util::FbwfNoArgumentFn close) : close(close) {}
    ~Enumeration() { close(); }
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;

private:
    util::FbwfNoArgumentFn close;
};

// One buffer for every record of an enumeration, replaced only by a larger
// one when a record needs more room.
class RecordBuffer {
public:
    // Room for a record of the reported size plus 2 bytes, zeroed, so that
    // bytes the filter leaves unwritten never read as an earlier record.
    FilterCacheDetail* Fit(std::uint32_t size)
    {
        const std::uint32_t bytes = (orka::SafeInteger(size) + orka::SafeInteger(2)).Value();
        if (bytes > held) {
            block = orka::TaskBlock<FilterCacheDetail>(bytes);
            held = bytes;
        }
        std::memset(block.Get(), 0, bytes);
        reportedSize = size;
        return block.Get();
    }

    // The fetched record is read only within the size the filter reported:
    // one too short for its fixed part, or whose name runs past that size, is
    // refused rather than read or cut.
    const FilterCacheDetail& Record() const
    {
        if (reportedSize < util::kCacheDetailFixedBytes)
            throw exception::FBWFFindEntryFailure();
        const FilterCacheDetail& detail = *block.Get();
        if (detail.fileNameLength > reportedSize - util::kCacheDetailFixedBytes)
            throw exception::FBWFFindEntryFailure();
        return detail;
    }

private:
    orka::TaskBlock<FilterCacheDetail> block;
    std::uint32_t held = 0;
    std::uint32_t reportedSize = 0;
};

bool IsSizeAnswer(std::uint32_t result)
{
    return result == kMoreData || result == kInsufficientBuffer;
}

void AppendRecord(CacheEntryList& entries, const ListedVolume& volume, const FilterCacheDetail& record)
{
    entries.Append(volume, record.fileName, record.fileNameLength / 2, record.cacheSize, record.openHandleCount);
}

} // namespace

const orka::TaskString& ListedVolume::AnsiName() const
{
    if (!converted) {
        ansiName = orka::osdep::WideToAnsi(name, "");
        converted = true;
    }
    return ansiName;
}

void WriteHostString(const ListedVolume& volume, HostStrHandle* variable)
{
    const orka::TaskString& ansi = volume.AnsiName();
    WriteHostBytes(ansi.Begin(), ansi.Length(), variable);
}

struct CacheEntryList::VolumeNode {
    ListedVolume volume;
    VolumeNode* next;
};

CacheEntryList::CacheEntryList(CacheEntryList&& other) noexcept
    : entries(other.entries), count(other.count), room(other.room), volumes(other.volumes)
{
    other.entries = nullptr;
    other.count = other.room = 0;
    other.volumes = nullptr;
}

CacheEntryList::~CacheEntryList()
{
    for (std::uint32_t i = 0; i < count; ++i)
        entries[i].~CacheEntry();
    orka::TaskFree(entries);
    while (VolumeNode* node = volumes) {
        volumes = node->next;
        node->~VolumeNode();
        orka::TaskFree(node);
    }
}

const ListedVolume& CacheEntryList::AddVolume(const orka::TaskWString& name)
{
    orka::TaskBlock<VolumeNode> block(sizeof(VolumeNode));
    volumes = new (block.Get()) VolumeNode{ListedVolume(name), volumes};
    block.Release();
    return volumes->volume;
}

void CacheEntryList::Append(const ListedVolume& volume, const wchar_t* fileName, std::uint32_t length,
                            std::uint64_t cacheSize, std::uint64_t openHandleCount)
{
    if (count == room)
        Grow();
    new (entries + count) CacheEntry{volume, orka::TaskWString(fileName, fileName + length), cacheSize,
                                     openHandleCount};
    ++count;
}

std::uint32_t CacheEntryList::GrownCapacity(std::uint32_t capacity)
{
    const orka::SafeInteger grown = orka::SafeInteger(capacity).Doubled() + orka::SafeInteger(1);
    (grown * orka::SafeInteger(sizeof(CacheEntry))).Value(); // its bytes must be counted in 32 bits too
    return grown.Value();
}

void CacheEntryList::Grow()
{
    const std::uint32_t grown = GrownCapacity(room);
    auto* moved = static_cast<CacheEntry*>(orka::TaskAlloc(grown * sizeof(CacheEntry)));
    for (std::uint32_t i = 0; i < count; ++i) {
        new (moved + i) CacheEntry(std::move(entries[i]));
        entries[i].~CacheEntry();
    }
    orka::TaskFree(entries);
    entries = moved;
    room = grown;
}

void CollectCacheEntries(CacheEntryList& entries, const orka::TaskWString& volume)
{
    FilterCacheDetail scratch{};
    std::uint32_t size = 0;
    std::uint32_t result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), &scratch, &size);
    Enumeration enumeration(GetFbwfLibHolder().FbwfFindClose);
    if (result == kFileNotFound)
        return;
    if (!IsSizeAnswer(result))
        ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);

    RecordBuffer buffer;
    result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), buffer.Fit(size), &size);
    if (result == kFileNotFound)
        return;
    ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);
    const FilterCacheDetail& first = buffer.Record();
    const ListedVolume& listed = entries.AddVolume(volume);
    AppendRecord(entries, listed, first);

    for (;;) {
        size = 0;
        result = GetFbwfLibHolder().FbwfFindNext(&scratch, &size);
        if (result == kNoMoreFiles)
            return;
        if (!IsSizeAnswer(result))
            ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        result = GetFbwfLibHolder().FbwfFindNext(buffer.Fit(size), &size);
        if (result == kNoMoreFiles)
            return;
        ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        AppendRecord(entries, listed, buffer.Record());
    }
}

} // namespace kx::strata::fbwf
