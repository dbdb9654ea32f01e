#include "kx/strata/fbwf/CacheEntryList.h"

#include <cstring>
#include <winerror.h>

#include "kx/orka/SafeInteger.h"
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

// A fetched record, with the size the filter reported for it.
struct Record {
    orka::TaskBlock<FilterCacheDetail> block;
    std::uint32_t reportedSize;
};

Record RecordBuffer(std::uint32_t reportedSize)
{
    const std::uint32_t bytes = (orka::SafeInteger(reportedSize) + orka::SafeInteger(2)).Value();
    Record record{orka::TaskBlock<FilterCacheDetail>(bytes), reportedSize};
    std::memset(record.block.Get(), 0, bytes); // bytes the filter leaves unwritten never read as old memory
    return record;
}

bool IsSizeAnswer(std::uint32_t result)
{
    return result == ERROR_MORE_DATA || result == ERROR_INSUFFICIENT_BUFFER;
}

// A record is read only within the size the filter reported: one too short
// for its fixed part, or whose name runs past that size, is refused rather
// than read or cut.
CacheEntry EntryOf(const Record& record, const orka::TaskWString& volume)
{
    if (record.reportedSize < util::kCacheDetailFixedBytes)
        throw exception::FBWFFindEntryFailure();
    const FilterCacheDetail& detail = *record.block.Get();
    if (detail.fileNameLength > record.reportedSize - util::kCacheDetailFixedBytes)
        throw exception::FBWFFindEntryFailure();
    const wchar_t* name = detail.fileName;
    return CacheEntry{volume, orka::TaskWString(name, name + detail.fileNameLength / 2), detail.cacheSize,
                      detail.openHandleCount};
}

} // namespace

void CollectCacheEntries(CacheEntryList& entries, const orka::TaskWString& volume)
{
    FilterCacheDetail scratch{};
    std::uint32_t size = 0;
    std::uint32_t result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), &scratch, &size);
    Enumeration enumeration(GetFbwfLibHolder().FbwfFindClose);
    if (result == ERROR_FILE_NOT_FOUND)
        return;
    if (!IsSizeAnswer(result))
        ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);

    Record first = RecordBuffer(size);
    result = GetFbwfLibHolder().FbwfFindFirst(volume.CStr(), first.block.Get(), &size);
    if (result == ERROR_FILE_NOT_FOUND)
        return;
    ThrowIfFbwfError(result, FbwfResultKind::FindFirstCacheEntry);
    entries.push_back(EntryOf(first, volume));

    for (;;) {
        size = 0;
        result = GetFbwfLibHolder().FbwfFindNext(&scratch, &size);
        if (result == ERROR_NO_MORE_FILES)
            return;
        if (!IsSizeAnswer(result))
            ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        Record next = RecordBuffer(size);
        result = GetFbwfLibHolder().FbwfFindNext(next.block.Get(), &size);
        if (result == ERROR_NO_MORE_FILES)
            return;
        ThrowIfFbwfError(result, FbwfResultKind::FindNextCacheEntry);
        entries.push_back(EntryOf(next, volume));
    }
}

} // namespace kx::strata::fbwf
