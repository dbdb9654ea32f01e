#include "kx/strata/fbwf/FilterLists.h"

#include <cstdint>
#include <cstring>

#include "kx/orka/TaskMemory.h"
#include "kx/strata/fbwf/ThrowIfFbwfError.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::fbwf {

namespace {

constexpr std::uint32_t kMoreData = 234; // ERROR_MORE_DATA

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

} // namespace

void ReadVolumeList(NameSet& volumes, std::uint32_t currentSession)
{
    std::uint32_t size = 0;
    std::uint32_t result = util::GetFbwfLibHolder().FbwfGetVolumeList(currentSession, nullptr, &size);
    if (result == 0)
        return;
    if (result != kMoreData)
        ThrowIfFbwfError(result, FbwfResultKind::GetVolumeList);
    const std::uint32_t reported = size;
    orka::TaskBlock<wchar_t> buffer = ListBuffer(reported);
    result = util::GetFbwfLibHolder().FbwfGetVolumeList(currentSession, buffer.Get(), &size);
    ThrowIfFbwfError(result, FbwfResultKind::GetVolumeList);
    SplitList(buffer.Get(), reported, volumes);
}

void ReadExclusionList(const orka::TaskWString& volume, NameSet& exclusions, std::uint32_t currentSession)
{
    std::uint32_t size = 0;
    std::uint32_t scratch = 0;
    std::uint32_t result =
        util::GetFbwfLibHolder().FbwfGetExclusionList(volume.CStr(), currentSession, &scratch, &size);
    if (result == 0)
        return;
    if (result != kMoreData)
        ThrowIfFbwfError(result, FbwfResultKind::GetExclusionList);
    const std::uint32_t reported = size;
    orka::TaskBlock<wchar_t> buffer = ListBuffer(reported);
    result = util::GetFbwfLibHolder().FbwfGetExclusionList(volume.CStr(), currentSession, buffer.Get(), &size);
    ThrowIfFbwfError(result, FbwfResultKind::GetExclusionList);
    SplitList(buffer.Get(), reported, exclusions);
}

} // namespace kx::strata::fbwf
