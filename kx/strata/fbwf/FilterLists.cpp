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

// The list protocol: a size query, then the fetch of the reported size.
// A list that grows in between makes the fetch fail, and that is reported.
template <class Query>
void ReadNameList(FbwfResultKind kind, void* sizeQueryBuffer, NameSet& names, Query query)
{
    std::uint32_t size = 0;
    const std::uint32_t result = query(sizeQueryBuffer, &size);
    if (result == 0)
        return;
    if (result != ERROR_MORE_DATA)
        ThrowIfFbwfError(result, kind);
    const std::uint32_t reported = size;
    orka::TaskBlock<wchar_t> buffer = ListBuffer(reported);
    ThrowIfFbwfError(query(buffer.Get(), &size), kind);
    SplitList(buffer.Get(), reported, names);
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
