#include "kx/strata/fbwf/FilterLists.h"

#include <winerror.h>

#include <cstdint>
#include <cstring>

#include "kx/orka/TaskMemory.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::fbwf {

namespace {

// A buffer for a list of `size` bytes. It covers every byte the filter may
// write, an odd last byte included, while only whole characters are split.
// A list too large for the address space is an allocation failure like any
// other that is too large to hold.
orka::TaskBlock<wchar_t> ListBuffer(std::uint32_t size)
{
    const std::uint64_t wanted = (std::uint64_t(size) / 2 + 1) * 2;
    if (wanted > SIZE_MAX)
        throw orka::BadAllocation();
    const std::size_t bytes = static_cast<std::size_t>(wanted);
    orka::TaskBlock<wchar_t> buffer(bytes);
    std::memset(buffer.Get(), 0, bytes); // a short answer never reads as stale names
    return buffer;
}

void SplitList(const wchar_t* buffer, std::uint32_t size, NameSet& names)
{
    const std::uint32_t characters = size / 2;
    if (characters)
        SplitMultiString(buffer, buffer + characters - 1, names);
}

// How often a list is asked for in all when it keeps growing between its
// size query and its fetch: a few more tries ride out other programs that
// are changing it, and a list that still grows is reported as answered.
constexpr int kListAttempts = 4;

// The list protocol: a size query, then the fetch of the reported size. A
// fetch that answers 234 (ERROR_MORE_DATA) found the list grown since the
// query, and both are made again.
template <class Query>
void ReadNameList(FbwfResultKind kind, void* sizeQueryBuffer, NameSet& names, Query query)
{
    for (int attempt = 1;; ++attempt) {
        std::uint32_t size = 0;
        const std::uint32_t result = query(sizeQueryBuffer, &size);
        if (result == 0)
            return;
        if (result != ERROR_MORE_DATA)
            ThrowIfFbwfError(result, kind);
        const std::uint32_t reported = size;
        orka::TaskBlock<wchar_t> buffer = ListBuffer(reported);
        const std::uint32_t fetched = query(buffer.Get(), &size);
        if (fetched == ERROR_MORE_DATA && attempt < kListAttempts)
            continue;
        ThrowIfFbwfError(fetched, kind);
        SplitList(buffer.Get(), reported, names);
        return;
    }
}

} // namespace

void ReadVolumeList(NameSet& volumes, std::uint32_t currentSession)
{
    ReadNameList(FbwfResultKind::GetVolumeList, nullptr, volumes, [&](void* buffer, std::uint32_t* size) {
        return util::GetFbwfLibHolder().FbwfGetVolumeList(currentSession, buffer, size);
    });
}

void ReadExclusionList(const wchar_t* volume, NameSet& exclusions, std::uint32_t currentSession)
{
    std::uint32_t scratch = 0; // the size query's buffer: a zero word, not null
    ReadNameList(FbwfResultKind::GetExclusionList, &scratch, exclusions, [&](void* buffer, std::uint32_t* size) {
        return util::GetFbwfLibHolder().FbwfGetExclusionList(volume, currentSession, buffer, size);
    });
}

} // namespace kx::strata::fbwf
