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
} // namespace

TEST_CASE("a list of NUL-terminated names becomes a sorted set")
{
    struct Row {
        std::wstring buffer;
        Names expected;
    };
    const Row rows[] = {
        {std::wstring(L"C:\0D:\0\0", 7), {L"C:", L"D:"}},
        {std::wstring(L"d:\0C:\0\0", 7), {L"C:", L"d:"}},
        {std::wstring(L"C:\0c:\0\0", 7), {L"C:"}},
        {std::wstring(L"\0\0C:\0\0\0D:\0", 10), {L"C:", L"D:"}},
        {std::wstring(L"C:\0D:", 5), {L"C:"}},
        {std::wstring(L"\0\0\0", 3), {}},
        {std::wstring(L"abc", 3), {}},
        {std::wstring(), {}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.buffer.size());
        CHECK(Split(row.buffer) == row.expected);
    }
}
