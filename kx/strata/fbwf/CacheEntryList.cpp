/*
 * Lists the files a write filter caches on a volume. CollectCacheEntries asks the filter's library
 * for each record twice: first into a scratch record to learn its size, then into a RecordBuffer
 * fitted to that size. Each checked record is appended to a CacheEntryList, which holds entries in
 * a doubling array of plain bytes. The volumes and names those entries refer to sit in linked
 * nodes and shared character blocks that never move, so entries stay valid as the array grows.
 */
#include "kx/strata/fbwf/CacheEntryList.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <winerror.h>

#include "kx/orka/SafeInteger.h"
#include "kx/orka/osdep/WideToAnsi.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::fbwf {

namespace {

using util::FilterCacheDetail;
using util::GetFbwfLibHolder;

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
        // The sum is checked through SafeInteger. The block only grows: a report of 100 takes 102
        // bytes, and a later 50 reuses them and zeroes 52.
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
        // The size check comes first so that the subtraction below cannot wrap. fileNameLength
        // counts bytes, which AppendRecord halves into units.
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
    // Either code means the record did not fit and size now holds what it needs.
    return result == ERROR_MORE_DATA || result == ERROR_INSUFFICIENT_BUFFER;
}

void AppendRecord(CacheEntryList& entries, const ListedVolume& volume, const FilterCacheDetail& record)
{
    entries.Append(volume, record.fileName, record.fileNameLength / 2, record.cacheSize, record.openHandleCount);
}

} // namespace

const orka::TaskString& ListedVolume::AnsiName() const
{
    // Converted once and kept. If WideToAnsi throws, the flag stays false and the next call tries
    // again.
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

void WriteHostString(const ListedName& name, HostStrHandle* variable)
{
    WriteHostString(name.text, name.length, variable);
}

// Entries own nothing: the list copies and frees them as plain bytes.
static_assert(std::is_trivially_copyable_v<CacheEntry> && std::is_trivially_destructible_v<CacheEntry>);

struct CacheEntryList::VolumeNode {
    ListedVolume volume;
    VolumeNode* next;
};

// Names share blocks of this many characters; a longer one has its own.
constexpr std::uint32_t kNameBlockUnits = 16384;

struct CacheEntryList::NameBlock {
    NameBlock* next;
    std::uint32_t used;
    std::uint32_t room;
    // The characters follow the header in the same allocation, as StoreName sizes it.
    wchar_t* Text() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
};

CacheEntryList::CacheEntryList(CacheEntryList&& other) noexcept
    : entries(other.entries), count(other.count), room(other.room), volumes(other.volumes), names(other.names)
{
    other.entries = nullptr;
    other.count = other.room = 0;
    other.volumes = nullptr;
    other.names = nullptr;
}

CacheEntryList::~CacheEntryList()
{
    orka::TaskFree(entries);
    while (VolumeNode* node = volumes) {
        volumes = node->next;
        // Nodes were made by placement new, so each is destroyed by hand before its memory is
        // freed.
        node->~VolumeNode();
        orka::TaskFree(node);
    }
    while (NameBlock* block = names) {
        names = block->next;
        orka::TaskFree(block);
    }
}

const ListedVolume& CacheEntryList::AddVolume(const orka::TaskWString& name)
{
    // The block holds the memory until the node is built, so a throwing copy of the name frees it;
    // Release then hands the memory to the list.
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
    // If storing the name throws, no entry is built and count stays as it was.
    new (entries + count) CacheEntry{volume, StoreName(fileName, length), cacheSize, openHandleCount};
    ++count;
}

ListedName CacheEntryList::StoreName(const wchar_t* text, std::uint32_t length)
{
    // A name longer than the newest block's remaining room starts a new block in front, leaving
    // the old block's rest unused. A name of 20000 units gets a block of exactly that size.
    if (!names || names->room - names->used < length) {
        const std::uint32_t units = length > kNameBlockUnits ? length : kNameBlockUnits;
        const std::uint32_t bytes = (orka::SafeInteger(sizeof(NameBlock)) + orka::SafeInteger(units).Doubled()).Value();
        names = new (orka::TaskAlloc(bytes)) NameBlock{names, 0, units};
    }
    wchar_t* const stored = names->Text() + names->used;
    std::memcpy(stored, text, length * sizeof(wchar_t));
    names->used += length;
    return ListedName{stored, length};
}

std::uint32_t CacheEntryList::GrownCapacity(std::uint32_t capacity)
{
    // Capacity runs 0, 1, 3, 7, 15. The byte count is checked as well, so Grow's multiplication
    // cannot wrap.
    const orka::SafeInteger grown = orka::SafeInteger(capacity).Doubled() + orka::SafeInteger(1);
    (grown * orka::SafeInteger(sizeof(CacheEntry))).Value(); // its bytes must be counted in 32 bits too
    return grown.Value();
}

void CacheEntryList::Grow()
{
    const std::uint32_t grown = GrownCapacity(room);
    auto* copied = static_cast<CacheEntry*>(orka::TaskAlloc(grown * sizeof(CacheEntry)));
    if (count)
        std::memcpy(static_cast<void*>(copied), entries, count * sizeof(CacheEntry));
    orka::TaskFree(entries);
    entries = copied;
    room = grown;
}

void CollectCacheEntries(CacheEntryList& entries, const orka::TaskWString& volume)
{
    FilterCacheDetail scratch{};
    std::uint32_t size = 0;
    // The first call, into the scratch record with size 0, is expected to answer with the size.
    // ERROR_FILE_NOT_FOUND ends the listing before any volume is added.
    std::uint32_t result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), &scratch, &size);
    // Built after the first call, so the enumeration is closed on every return and throw below.
    Enumeration enumeration(GetFbwfLibHolder().FbwfFindClose);
    if (result == ERROR_FILE_NOT_FOUND)
        return;
    if (!IsSizeAnswer(result))
        ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);

    RecordBuffer buffer;
    // Fetches the first record into the fitted buffer.
    result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), buffer.Fit(size), &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return;
    ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);
    const FilterCacheDetail& first = buffer.Record();
    // The volume is listed only once its first record has passed the checks.
    const ListedVolume& listed = entries.AddVolume(volume);
    AppendRecord(entries, listed, first);

    for (;;) {
        // Each further record takes the same two calls: a size query with size reset to 0, then
        // the fetch.
        size = 0;
        result = GetFbwfLibHolder().FbwfFindNext(&scratch, &size);
        if (result == ERROR_NO_MORE_FILES)
            return;
        if (!IsSizeAnswer(result))
            ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        result = GetFbwfLibHolder().FbwfFindNext(buffer.Fit(size), &size);
        if (result == ERROR_NO_MORE_FILES)
            return;
        ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        AppendRecord(entries, listed, buffer.Record());
    }
}

} // namespace kx::strata::fbwf
