#include <doctest/doctest.h>

#include <string>
#include <vector>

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
