// Names are ordered by their sort keys; the keys must order them exactly as
// the case-insensitive comparison does, its ties included.
#include <doctest/doctest.h>

#include <cstdio>
#include <random>
#include <string>

#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/SortKeyNoCase.h"

using namespace kx::orka::osdep;

namespace {

// Case, accents precomposed and combining, ligatures, sharp s, soft hyphens
// (ignored), hyphens and apostrophes (weighed apart from letters but not
// ignored), digits, full-width and kana forms, dotted and dotless i.
// clang-format off
const wchar_t* const kTrickyNames[] = {
    L"a",          L"A",          L"b",         L"ab",          L"aB",       L"a\u00adb",    L"ab\u00ad",
    L"\u00ad",     L"co-op",      L"coop",      L"co'op",       L"Co-Op",    L"co\u2010op",  L"-",
    L"'",          L"\u00e9",     L"e\u0301",   L"E\u0301",     L"\u00c9",   L"e",           L"f",
    L"\u00e6",     L"ae",         L"AE",        L"\u00c6",      L"\u0153",   L"oe",          L"stra\u00dfe",
    L"STRASSE",    L"strasse",    L"\u1e9e",    L"ss",          L"SS",       L"\u00df",      L"n\u0303",
    L"\u00f1",     L"\u00d1",     L"file2",     L"file10",      L"file02",   L"0",           L"9",
    L"\uff10",     L"\uff21",     L"\u0131",    L"I",           L"\u0130",   L"i",           L"a b",
    L"a_b",        L"a.b",        L"a~b",       L"\u3042",      L"\u30a2",   L"C:",          L"c:",
    L"\\Program Files\\Product", L"\\PROGRAM FILES\\product", L"\\Program-Files",
};
// clang-format on

// The alphabet of the random names: the tricky units above, one by one.
const wchar_t kUnits[] = L"aAbBeEsSzZ09-' ._~\u00ad\u00e9\u00c9\u0301\u00df\u1e9e\u00e6\u00c6\u0153\u00f1\u00d1"
                         L"\u0303\u00fc\u0308\u0131\u0130\u2010\uff21\u3042\u30a2";

// The code units in hex, for the report of a failing pair.
std::string Units(const std::wstring& text)
{
    std::string units;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x ", static_cast<unsigned>(c));
        units += unit;
    }
    return units;
}

int Sign(std::int32_t value)
{
    return (value > 0) - (value < 0);
}

std::string KeyOf(const std::wstring& text)
{
    SortKeyNoCase key;
    REQUIRE(key.Build(text.data(), text.data() + text.size()));
    return std::string(reinterpret_cast<const char*>(key.Bytes()), key.Length());
}

void CheckSameOrder(const std::wstring& a, const std::wstring& b)
{
    const std::string keyA = KeyOf(a), keyB = KeyOf(b);
    const auto* bytesA = reinterpret_cast<const unsigned char*>(keyA.data());
    const auto* bytesB = reinterpret_cast<const unsigned char*>(keyB.data());
    const std::string unitsA = Units(a), unitsB = Units(b);
    CAPTURE(unitsA);
    CAPTURE(unitsB);
    CHECK(Sign(CompareSortKeys(bytesA, static_cast<std::uint32_t>(keyA.size()), bytesB,
                               static_cast<std::uint32_t>(keyB.size()))) ==
          Sign(CompareTextNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())));
}

} // namespace

TEST_CASE("sort keys order texts as the case-insensitive comparison does")
{
    SUBCASE("every pair of a table of tricky names")
    {
        for (const wchar_t* a : kTrickyNames)
            for (const wchar_t* b : kTrickyNames)
                CheckSameOrder(a, b);
    }
    SUBCASE("seeded random pairs, many of them alike")
    {
        std::mt19937 random(20240511u);
        std::uniform_int_distribution<std::size_t> unit(0, sizeof kUnits / sizeof kUnits[0] - 2);
        std::uniform_int_distribution<int> length(1, 6);
        const auto name = [&] {
            std::wstring text;
            for (int n = length(random); n > 0; --n)
                text += kUnits[unit(random)];
            return text;
        };
        for (int pair = 0; pair < 20000; ++pair) {
            const std::wstring a = name();
            std::wstring b = a;
            if (pair % 3 == 0)
                b[random() % b.size()] = kUnits[unit(random)]; // one unit apart
            else
                b = name();
            CheckSameOrder(a, b);
        }
    }
    SUBCASE("an empty text and a text holding a NUL have no key")
    {
        SortKeyNoCase key;
        const std::wstring nul(L"a\0b", 3);
        CHECK_FALSE(key.Build(nul.data(), nul.data() + nul.size()));
        CHECK_FALSE(key.Build(nul.data(), nul.data()));
        CHECK(key.Length() == 0);
    }
    SUBCASE("a key longer than the first buffer")
    {
        const std::wstring longName(3000, L'x');
        CheckSameOrder(longName, longName + L"y");
        CheckSameOrder(longName + L"Y", longName + L"y");
    }
}
