/*
 * Tests the cache entry list. Capacity grows as 2c + 1. Stored names keep their address through
 * growth and a move, and entries share their volume by reference. GrownCapacity refuses counts
 * whose bytes pass 32 bits, and names of many lengths are kept whole across the list's name
 * blocks.
 */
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
    // Copies the characters between Begin and End; the text need not be NUL-terminated.
    return std::wstring(s.Begin(), s.End());
}
std::wstring Text(const kx::strata::fbwf::ListedName& name)
{
    return std::wstring(name.text, name.length);
}
} // namespace

TEST_CASE("the list grows to 2c + 1 entries; names stay where they were stored, and volumes are shared")
{
    CacheEntryList list;
    const ListedVolume& c = list.AddVolume(L"C:");
    const ListedVolume& d = list.AddVolume(L"D:");
    const wchar_t name[] = L"\\dir\\file0";
    std::vector<std::size_t> capacities;
    std::vector<const wchar_t*> stored; // where each name was kept: growth must not move it
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::wstring text = name;
        // Swaps the final '0' for the digit i, giving names "\dir\file0" to "\dir\file7".
        text.back() = static_cast<wchar_t>(L'0' + i);
        // Odd entries go to D: and even ones to C:; cache size is 4096 * i and the handle count is
        // i % 3.
        list.Append(i % 2 ? d : c, text.c_str(), static_cast<std::uint32_t>(text.size()), 4096ull * i, i % 3);
        capacities.push_back(list.capacity());
        stored.push_back(list[i].fileName.text);
    }
    // From 0 each growth gives 2c + 1: 1, 3, 7, 15. The eighth append finds size 7 equal to
    // capacity 7 and grows to 15.
    CHECK(capacities == std::vector<std::size_t>{1, 3, 3, 7, 7, 7, 7, 15});

    const CacheEntryList moved(std::move(list));
    CHECK(list.empty());
    REQUIRE(moved.size() == 8);
    std::uint32_t i = 0;
    for (const auto& entry : moved) {
        CAPTURE(i);
        CHECK(&entry.volume == (i % 2 ? &d : &c));
        CHECK(Text(entry.fileName) == std::wstring(L"\\dir\\file") + static_cast<wchar_t>(L'0' + i));
        // The same address recorded at append: neither growth nor the move copied the name text.
        CHECK(entry.fileName.text == stored[i]);
        CHECK(entry.cacheSize == 4096ull * i);
        CHECK(entry.openHandleCount == i % 3);
        ++i;
    }
    CHECK(Text(d.Name()) == L"D:");
    // A volume also keeps a narrow copy of its name.
    CHECK(std::string(d.AnsiName().CStr()) == "D:");
}

TEST_CASE("a capacity or its bytes beyond 32 bits is out of range")
{
    const struct {
        std::uint32_t capacity;
        std::uint32_t grown; // 0: refused
    } cases[] = {
        {0, 1},          {1, 3},          {7, 15}, {0x03FFFFFF, 0x07FFFFFF}, // 32 bytes an entry: 0xFFFFFFE0 bytes
        {0x04000000, 0},                                                     // the bytes overflow
        {0x7FFFFFFF, 0}, {0x80000000, 0},                                    // the doubling overflows
        {0xFFFFFFFF, 0},
    };
    // The byte figures in the cases assume 32-byte entries. For example, 0x04000000 would grow to
    // 0x08000001 entries, which is 0x100000020 bytes, past 32 bits.
    static_assert(sizeof(kx::strata::fbwf::CacheEntry) == 32);
    for (const auto& c : cases) {
        CAPTURE(c.capacity);
        // A grown value of 0 marks a capacity that must be refused with OutOfRange.
        if (c.grown)
            CHECK(CacheEntryList::GrownCapacity(c.capacity) == c.grown);
        else
            CHECK_THROWS_AS(CacheEntryList::GrownCapacity(c.capacity), kx::orka::exception::OutOfRange);
    }
}

TEST_CASE("names of any length are kept whole, whichever block holds them")
{
    // Lengths around a block of 16,384 characters: one that nearly fills a
    // block, one that no longer fits beside it, one longer than a block, an
    // empty one.
    const std::uint32_t lengths[] = {16000, 1000, 384, 20000, 0, 3};
    CacheEntryList list;
    const ListedVolume& volume = list.AddVolume(L"C:");
    std::vector<std::wstring> names;
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Each name repeats one letter, 'a' + i, as often as its length, so a name cut or mixed
        // across blocks fails the comparison.
        names.emplace_back(lengths[i], static_cast<wchar_t>(L'a' + i));
        list.Append(volume, names.back().c_str(), lengths[i], i, i);
    }
    for (std::uint32_t i = 0; i < 6; ++i) {
        CAPTURE(i);
        CHECK(Text(list[i].fileName) == names[i]);
    }
}
