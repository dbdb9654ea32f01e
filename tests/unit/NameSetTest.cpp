#include <doctest/doctest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"
#include "kx/strata/fbwf/NameSet.h"

using kx::strata::fbwf::NameSet;
using kx::strata::fbwf::SplitMultiString;

namespace {
std::vector<std::wstring> Split(const std::wstring& buffer)
{
    NameSet names;
    if (!buffer.empty())
        SplitMultiString(buffer.data(), buffer.data() + buffer.size() - 1, names);
    std::vector<std::wstring> out;
    for (const auto& name : names)
        out.emplace_back(name.Begin(), name.End());
    return out;
}
using Names = std::vector<std::wstring>;
std::int32_t Compare(const std::wstring& a, const std::wstring& b)
{
    return kx::orka::osdep::CompareTextNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}
std::int32_t CompareOrdinal(const std::wstring& a, const std::wstring& b)
{
    return kx::orka::osdep::CompareTextOrdinalNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}
// A literal with its inner NULs, without the terminator the compiler adds.
template <size_t N>
std::wstring Buffer(const wchar_t (&text)[N])
{
    return std::wstring(text, N - 1);
}
} // namespace

TEST_CASE("a list of NUL-terminated names becomes a sorted set")
{
    struct Row {
        std::wstring buffer;
        Names expected;
    };
    const Row rows[] = {
        {Buffer(L"C:\0D:\0\0"), {L"C:", L"D:"}},
        {Buffer(L"d:\0C:\0\0"), {L"C:", L"d:"}},
        {Buffer(L"C:\0c:\0\0"), {L"C:"}},
        // Equal in case alone is one name, spelled as first seen.
        {Buffer(L"\\Ab\0\\aB\0\\AB\0"), {L"\\Ab"}},
        // Names the locale's comparison calls equal but that differ beyond
        // case are different names: a soft hyphen, sharp s against ss, a
        // precomposed letter against its combining form. Such a pair keeps
        // the order of its upper-case code units.
        {Buffer(L"\\a\u00adb\0\\ab\0"), {L"\\ab", L"\\a\u00adb"}},
        {Buffer(L"\\stra\u00dfe\0\\STRASSE\0"), {L"\\STRASSE", L"\\stra\u00dfe"}},
        {Buffer(L"\\e\u0301\0\\\u00e9\0"), {L"\\e\u0301", L"\\\u00e9"}},
        {Buffer(L"\\ab\u00ad\0\\ab\0"), {L"\\ab", L"\\ab\u00ad"}},
        // Otherwise the locale's order stands, not the code units'.
        {Buffer(L"co-op\0coop\0"), {L"coop", L"co-op"}},
        {Buffer(L"\0\0C:\0\0\0D:\0"), {L"C:", L"D:"}},
        {Buffer(L"C:\0D:"), {L"C:"}},
        {Buffer(L"\0\0\0"), {}},
        {Buffer(L"abc"), {}},
        {std::wstring(), {}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.buffer.size());
        CHECK(Split(row.buffer) == row.expected);
    }
}

TEST_CASE("names without a sort key take their place by the comparison")
{
    // An empty name and a name holding a NUL have no key; they meet keyed
    // names in every order of insertion. The model: the comparison, then the
    // upper-case code units, the first spelling of a name kept.
    const std::wstring names[] = {
        L"b",        L"",   L"A", std::wstring(L"a\0b", 3), L"a", std::wstring(L"A\0B", 3), L"\u00ad", L"B",
        L"a\u00adb", L"ab", L"-"};
    const auto same = [](const std::wstring& a, const std::wstring& b) {
        return Compare(a, b) == 0 && CompareOrdinal(a, b) == 0;
    };
    std::mt19937 random(7u);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::wstring> order(std::begin(names), std::end(names));
        std::shuffle(order.begin(), order.end(), random);
        NameSet set;
        Names expected;
        for (const std::wstring& name : order) {
            set.insert(kx::orka::TaskWString(name.data(), name.data() + name.size()));
            if (std::none_of(expected.begin(), expected.end(), [&](const std::wstring& e) { return same(e, name); }))
                expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
            const std::int32_t order = Compare(a, b);
            return order ? order < 0 : CompareOrdinal(a, b) < 0;
        });
        Names got;
        for (const auto& name : set)
            got.emplace_back(name.Begin(), name.End());
        CHECK(got == expected);
    }
}
