/*
 * Tests the rules TaskString and TaskWString keep: every string, even an empty one, owns a block
 * terminated after its last unit, and lengths count embedded NULs. Appends grow the block to twice
 * the needed length, while assigns shrink it only when it is more than twice too large; searches
 * and substrings clamp to the text. Copies get a block of their own and moves hand theirs over.
 * Text copies a string's units into a std::string for comparison.
 */
#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "kx/orka/TaskString.h"

using kx::orka::TaskString;
using kx::orka::TaskWString;

namespace {
std::string Text(const TaskString& s)
{
    return std::string(s.Begin(), s.End());
}
} // namespace

TEST_CASE("an empty string still owns a terminated block")
{
    const TaskString empty;
    REQUIRE(empty.Begin() != nullptr);
    CHECK(empty.Length() == 0);
    // Capacity 0 yet a real block, so End can always be read for its terminator.
    CHECK(empty.Capacity() == 0);
    CHECK(*empty.End() == '\0');
    const TaskWString fromNull(static_cast<const wchar_t*>(nullptr));
    CHECK(fromNull.Empty());
    CHECK(*fromNull.CStr() == L'\0');
}

TEST_CASE("texts may hold NULs and stay terminated")
{
    const char bytes[] = {'a', '\0', 'b'};
    const TaskString s(bytes, bytes + 3);
    CHECK(s.Length() == 3);
    CHECK(s[1] == '\0');
    CHECK(s.End()[0] == '\0');
    CHECK(s.Find('b') == 2);
}

TEST_CASE("appending a string to itself doubles it")
{
    TaskString s("abc");
    s.Append(s);
    CHECK(Text(s) == "abcabc");
    s.Append(s.Begin() + 1, 2); // a part of itself, across a reallocation
    CHECK(Text(s) == "abcabcbc");
    s.Append(3, 'x');
    CHECK(Text(s) == "abcabcbcxxx");
    CHECK(*s.End() == '\0');
}

TEST_CASE("appending grows to twice the required length")
{
    TaskString s("ab");
    s.Append("cde");
    // Worked: ab plus cde needs 5 units, so the block grows to 2 × 5 = 10.
    CHECK(s.Capacity() == 10);
}

TEST_CASE("assigning shrinks a block only when it is more than twice too large")
{
    TaskString s(100, 'x');
    CHECK(s.Capacity() == 100);
    const std::string sixty(60, 'y');
    s.Assign(sixty.data(), 60);
    // 100 is not more than twice 60, which is 120, so the block is kept.
    CHECK(s.Capacity() == 100);
    CHECK(Text(s) == sixty);
    s.Assign("abc", 3);
    // 100 is more than twice 3, so the block shrinks to exactly 3.
    CHECK(s.Capacity() == 3);
    CHECK(Text(s) == "abc");
    s.Assign(s.Begin(), 3); // its own text: nothing happens
    CHECK(Text(s) == "abc");
}

TEST_CASE("find, find-last and substrings stay inside the text")
{
    const TaskString s("a\\b\\c");
    CHECK(s.Find('\\') == 1);
    CHECK(s.Find('\\', 2) == 3);
    CHECK(s.Find('\\', 5) == -1);
    CHECK(s.Find('z') == -1);
    CHECK(s.FindLast("\\", 1) == 3);
    // With a start of 2 the search looks back from index 2 and finds the backslash at 1; below, a
    // start of 99 is clamped to the length 5.
    CHECK(s.FindLast("\\", 1, 2) == 1);
    CHECK(s.FindLast("", 0, 99) == 5);
    CHECK(s.FindLast("abcdefg", 7) == -1);
    CHECK(Text(s.Substr(2, 2)) == "b\\");
    // A count past the end is cut to the text, and a start past the end gives an empty string.
    CHECK(Text(s.Substr(4, 100)) == "c");
    CHECK(s.Substr(9).Empty());
}

TEST_CASE("concatenation and copies are exact and independent")
{
    const TaskWString a(L"ab");
    const TaskWString sum = a + TaskWString(L"cd");
    CHECK(sum == TaskWString(L"abcd"));
    // Concatenation allocates exactly the sum, 2 + 2 = 4, with no growth slack.
    CHECK(sum.Capacity() == 4);
    TaskWString copy = sum;
    copy.Append(L"e");
    CHECK(sum == TaskWString(L"abcd"));
    CHECK(copy.Begin() != sum.Begin());
}

TEST_CASE("a move hands the block over; the string moved from takes a new text")
{
    static_assert(std::is_nothrow_move_constructible_v<TaskWString>);
    static_assert(std::is_nothrow_move_assignable_v<TaskWString>);
    for (const char* text : {"", "xy"}) {
        CAPTURE(text);
        TaskString source("abc");
        const char* block = source.Begin();
        TaskString moved(std::move(source));
        CHECK(moved.Begin() == block);
        CHECK(Text(moved) == "abc");
        source.Assign(text, static_cast<std::uint32_t>(std::strlen(text)));
        CHECK(Text(source) == text);
        CHECK(*source.End() == '\0');

        TaskString assigned(std::move(moved));
        moved = source; // a copy into a string moved from
        CHECK(Text(moved) == text);
        source = std::move(assigned);
        CHECK(source.Begin() == block);
    }
}
