#include "kx/orka/osdep/SortKeyNoCase.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kx/orka/osdep/NoCaseOrder.h"

namespace kx::orka::osdep {

namespace {

// Ample for the keys of most names, so that few need a size query.
constexpr std::uint32_t kFirstRoom = 256;

// The key's length in bytes, 0 when it does not fit or cannot be made; with
// no room, the length it needs.
int MapSortKey(const wchar_t* text, std::size_t units, unsigned char* key, std::uint32_t room) noexcept
{
    return MapNoCaseSortKey(text, static_cast<int>(units), key, static_cast<int>(room));
}

} // namespace

bool SortKeyNoCase::Build(const wchar_t* begin, const wchar_t* end)
{
    length = 0;
    const std::size_t units = static_cast<std::size_t>(end - begin);
    if (units == 0 || units > INT_MAX || std::find(begin, end, L'\0') != end)
        return false;
    int bytes = room ? MapSortKey(begin, units, buffer.Get(), room) : 0;
    if (bytes <= 0) {
        const int needed = MapSortKey(begin, units, nullptr, 0);
        if (needed <= 0)
            return false;
        const std::uint32_t larger = std::max(static_cast<std::uint32_t>(needed), kFirstRoom);
        buffer = TaskBlock<unsigned char>(larger);
        room = larger;
        bytes = MapSortKey(begin, units, buffer.Get(), room);
        if (bytes <= 0)
            return false;
    }
    length = static_cast<std::uint32_t>(bytes);
    return true;
}

std::int32_t CompareSortKeys(const unsigned char* a, std::uint32_t aLength, const unsigned char* b,
                             std::uint32_t bLength) noexcept
{
    if (const int order = std::memcmp(a, b, std::min(aLength, bLength)))
        return order < 0 ? -1 : 1;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

} // namespace kx::orka::osdep
