#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/fbwf/CacheEntryList.h"

using kx::orka::TaskWString;
using kx::strata::fbwf::CacheEntryList;
using kx::strata::fbwf::ListedVolume;

namespace {
std::wstring Text(const TaskWString& s)
{
    return std::wstring(s.Begin(), s.End());
}
} // namespace

TEST_CASE("the list grows to 2c + 1 entries, moving its entries, and names each entry's volume")
{
    CacheEntryList list;
    const ListedVolume& c = list.AddVolume(L"C:");
    const ListedVolume& d = list.AddVolume(L"D:");
    const wchar_t name[] = L"\\dir\\file0";
    std::vector<std::size_t> capacities;
    std::vector<const wchar_t*> blocks; // the name blocks, which growth must move, not copy
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::wstring text = name;
        text.back() = static_cast<wchar_t>(L'0' + i);
        list.Append(i % 2 ? d : c, text.c_str(), static_cast<std::uint32_t>(text.size()), 4096ull * i, i % 3);
        capacities.push_back(list.capacity());
        blocks.push_back(list[i].fileName.Begin());
    }
    CHECK(capacities == std::vector<std::size_t>{1, 3, 3, 7, 7, 7, 7, 15});

    const CacheEntryList moved(std::move(list));
    CHECK(list.empty());
    REQUIRE(moved.size() == 8);
    std::uint32_t i = 0;
    for (const auto& entry : moved) {
        CAPTURE(i);
        CHECK(&entry.volume == (i % 2 ? &d : &c));
        CHECK(Text(entry.fileName) == std::wstring(L"\\dir\\file") + static_cast<wchar_t>(L'0' + i));
        CHECK(entry.fileName.Begin() == blocks[i]);
        CHECK(entry.cacheSize == 4096ull * i);
        CHECK(entry.openHandleCount == i % 3);
        ++i;
    }
    CHECK(Text(d.Name()) == L"D:");
    CHECK(std::string(d.AnsiName().CStr()) == "D:");
    CHECK(&d.AnsiName() == &d.AnsiName()); // converted once
}

TEST_CASE("a capacity or its bytes beyond 32 bits is out of range")
{
    const struct {
        std::uint32_t capacity;
        std::uint32_t grown; // 0: refused
    } cases[] = {
        {0, 1},
        {1, 3},
        {7, 15},
        {0x03FFFFFF, 0x07FFFFFF}, // 32 bytes an entry: 0xFFFFFFE0 bytes
        {0x04000000, 0},          // the bytes overflow
        {0x7FFFFFFF, 0},
        {0x80000000, 0}, // the doubling overflows
        {0xFFFFFFFF, 0},
    };
    static_assert(sizeof(kx::strata::fbwf::CacheEntry) == 32);
    for (const auto& c : cases) {
        CAPTURE(c.capacity);
        if (c.grown)
            CHECK(CacheEntryList::GrownCapacity(c.capacity) == c.grown);
        else
            CHECK_THROWS_AS(CacheEntryList::GrownCapacity(c.capacity), kx::orka::exception::OutOfRange);
    }
}
