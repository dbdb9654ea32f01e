/*
 * Tests the conversions between narrow and UTF-16 text in the code page a locale name selects,
 * along with number formatting, case-insensitive comparisons and overflow-checked sizes. An empty
 * locale name selects code page 0, the system's ANSI code page, and the cases using it expect code
 * page 1252 behaviour, so they assume a machine whose ANSI code page is 1252. The conversions come
 * in three forms: returning a new string, filling a caller's buffer, and LocalWideText, which
 * keeps short results in a buffer of its own.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "kx/orka/SafeInteger.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/CompareTextNoCase.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"
#include "kx/orka/osdep/GetCodePageID.h"
#include "kx/orka/osdep/IntegerToString.h"
#include "kx/orka/osdep/LocalWideText.h"
#include "kx/orka/osdep/WideToAnsi.h"

using namespace kx::orka;
using namespace kx::orka::osdep;

namespace {
std::wstring Text(const TaskWString& s)
{
    return std::wstring(s.Begin(), s.End());
}
// n times the Shift-JIS bytes of one hiragana letter.
std::string Hiragana(std::uint32_t n)
{
    std::string bytes;
    for (std::uint32_t i = 0; i < n; ++i)
        bytes += "\x82\xa0";
    return bytes;
}
std::int32_t Compare(const std::wstring& a, const std::wstring& b)
{
    return CompareTextNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}
} // namespace

TEST_CASE("code pages by locale name, matched exactly")
{
    CHECK(GetCodePageID("") == 0);
    CHECK(GetCodePageID("US-ASCII") == 20127);
    CHECK(GetCodePageID("cp932") == 932);
    // Names are matched exactly, case included: cp932 is known, CP932 is not.
    CHECK_THROWS_AS(GetCodePageID("CP932"), exception::InvalidLocale);
    // An unknown name fails the conversion itself with InvalidLocale.
    CHECK_THROWS_AS(AnsiToWide("abc", 3, "latin1"), exception::InvalidLocale);
}

TEST_CASE("ANSI to UTF-16 and back")
{
    SUBCASE("embedded NULs convert like any other byte")
    {
        const char bytes[] = {'a', '\0', 'b'};
        const TaskWString wide = AnsiToWide(bytes, 3, "");
        CHECK(Text(wide) == std::wstring(L"a\0b", 3));
        // Three bytes give exactly three units, with no slack in the block.
        CHECK(wide.Capacity() == 3);
    }
    SUBCASE("an empty text is an empty string that owns a block")
    {
        const TaskWString wide = AnsiToWide("", 0, "");
        CHECK(wide.Empty());
        CHECK(wide.Begin() != nullptr);
        CHECK(WideToAnsi(wide, "").Empty());
    }
    SUBCASE("code page 1252 text round-trips")
    {
        const char text[] = "caf\xe9 \x80";
        const TaskWString wide = AnsiToWide(text, "");
        CHECK(Text(wide) == L"caf\u00e9 \u20ac");
        // Converting back gives the same bytes, so nothing is lost either way.
        CHECK(std::string(WideToAnsi(wide, "").CStr()) == text);
    }
    SUBCASE("characters the code page lacks become the default character, never a look-alike")
    {
        // A look-alike could name another, existing file: \dir\u0100 is not \dirA.
        const struct {
            const wchar_t* text;
            const char* locale;
            const char* narrow;
        } rows[] = {
            {L"a\u4e2db", "", "a?b"},
            {L"\\dir\u0100", "", "\\dir?"},
            {L"\uff21\u00c0", "", "?\xc0"},
            {L"x\u0100\u00e9", "US-ASCII", "x??"},
            {L"\u3042\u0100", "cp932", "\x82\xa0?"},
        };
        // In the third row the full-width A has no byte in code page 1252 and becomes ?, while À
        // keeps its own byte.
        for (const auto& row : rows) {
            CAPTURE(std::string(row.narrow));
            CHECK(std::string(WideToAnsi(TaskWString(row.text), row.locale).CStr()) == row.narrow);
        }
    }
    SUBCASE("Shift-JIS by name")
    {
        const TaskWString wide = AnsiToWide("\x82\xa0", "cp932");
        CHECK(Text(wide) == L"\u3042");
    }
}

TEST_CASE("conversions into a caller's buffer give the system's text, or 0 when it does not fit")
{
    struct Row {
        std::string narrow;
        std::wstring wide;
        const char* locale;
    };
    const Row rows[] = {
        {"C:\\Data", L"C:\\Data", ""},   {std::string("a\0b", 3), std::wstring(L"a\0b", 3), ""},
        {"caf\xE9", L"caf\u00E9", ""},   {"\x82\xa0x", L"\u3042x", "cp932"},
        {"\x7F~", L"\x7F~", "US-ASCII"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.narrow);
        const std::uint32_t bytes = static_cast<std::uint32_t>(row.narrow.size());
        const std::uint32_t units = static_cast<std::uint32_t>(row.wide.size());
        wchar_t wide[16] = {};
        // An exact fit succeeds: the buffer needs no room for a terminator, and the result is the
        // count of units written.
        CHECK(TryAnsiToWide(row.narrow.data(), bytes, wide, units, row.locale) == units);
        CHECK(std::wstring(wide, units) == row.wide);
        // One unit short gives 0, not a partial count; for the cp932 row, 3 bytes give 2 units, so
        // a room of 1 fails.
        CHECK(TryAnsiToWide(row.narrow.data(), bytes, wide, units - 1, row.locale) == 0);
        char narrow[16] = {};
        CHECK(TryWideToAnsi(row.wide.data(), units, narrow, bytes, row.locale) == bytes);
        CHECK(std::string(narrow, bytes) == row.narrow);
        CHECK(TryWideToAnsi(row.wide.data(), units, narrow, bytes - 1, row.locale) == 0);
    }
    wchar_t wide[4];
    char narrow[4];
    // Empty input also gives 0, the same result as a buffer that is too small.
    CHECK(TryAnsiToWide("x", 0, wide, 4, "") == 0);
    CHECK(TryWideToAnsi(L"x", 0, narrow, 4, "") == 0);
    CHECK_THROWS_AS(TryAnsiToWide("abc", 3, wide, 4, "latin1"), exception::InvalidLocale);
    CHECK_THROWS_AS(TryWideToAnsi(L"abc", 3, narrow, 4, "latin1"), exception::InvalidLocale);
}

TEST_CASE("text converted in its own buffer is the text AnsiToWide makes, at any length")
{
    const LocalWideText none;
    CHECK(none.Length() == 0);
    CHECK(std::wstring(none.CStr()) == L"");
    struct Row {
        std::string narrow;
        const char* locale;
    };
    // The boundary of LocalWideText's own buffer, counted in UTF-16 units.
    const std::uint32_t room = LocalWideText::kRoom;
    const Row rows[] = {
        {"", ""},
        {"C:", ""},
        {std::string("a\0b", 3), ""},        // a NUL inside converts like any byte
        {std::string(room - 1, '\xE9'), ""}, // fills the buffer with its terminator
        {std::string(room, '\xE9'), ""},     // one unit more: on the task allocator
        {std::string(3000, 'x'), ""},
        {Hiragana(room - 1), "cp932"}, // double-byte characters, one unit each
        {Hiragana(room), "cp932"},
    };
    // Each row must give AnsiToWide's text and a terminator, whichever buffer LocalWideText uses.
    for (const Row& row : rows) {
        CAPTURE(row.narrow.size());
        const std::uint32_t length = static_cast<std::uint32_t>(row.narrow.size());
        const LocalWideText local(row.narrow.data(), length, row.locale);
        const TaskWString expected = AnsiToWide(row.narrow.data(), length, row.locale);
        CHECK(std::wstring(local.CStr(), local.Length()) == Text(expected));
        CHECK(local.CStr()[local.Length()] == L'\0');
    }
    CHECK_THROWS_AS(LocalWideText("abc", 3, "latin1"), exception::InvalidLocale);
}

TEST_CASE("integers in any radix from 2 to 36")
{
    CHECK(Text(IntegerToString(0, 10)) == L"0");
    CHECK(Text(IntegerToString(4294967295u, 10)) == L"4294967295");
    // Digits above 9 are upper-case letters.
    CHECK(Text(IntegerToString(255, 16)) == L"FF");
    CHECK(Text(IntegerToString(35, 36)) == L"Z");
    // The largest value in base 2 is 32 ones.
    CHECK(Text(IntegerToString(static_cast<std::uint32_t>(-1), 2)) == std::wstring(32, L'1'));
    // Radix 0 and 1 fall below 2, and 37 falls just above 36.
    for (std::uint32_t radix : {0u, 1u, 37u})
        CHECK_THROWS_AS(IntegerToString(7, radix), exception::UnableToConvert);
}

TEST_CASE("case-insensitive comparison")
{
    CHECK(Compare(L"abc", L"ABC") == 0);
    CHECK(Compare(L"abc", L"abd") < 0);
    // Case is ignored, so d: sorts after C: as it would after c:.
    CHECK(Compare(L"d:", L"C:") > 0);
    CHECK(Compare(L"", L"a") < 0);
    SUBCASE("runs of NULs are compared unit by unit")
    {
        CHECK(Compare(std::wstring(L"a\0b", 3), std::wstring(L"A\0B", 3)) == 0);
        CHECK(Compare(std::wstring(L"a\0b", 3), std::wstring(L"a\0c", 3)) < 0);
        // At index 2 a NUL meets b, and NUL sorts first, so the text with two NULs is less.
        CHECK(Compare(std::wstring(L"a\0\0b", 4), std::wstring(L"a\0b", 3)) < 0);
    }
}

TEST_CASE("upper-case ordinal comparison: each unit as the invariant locale upper-cases it")
{
    // ASCII is mapped without asking the system; it must map as the system does.
    constexpr wchar_t kUnits = 0x180;
    // 0x180 units cover ASCII, Latin-1 and Latin Extended-A; the table holds the invariant upper
    // case of each.
    wchar_t upper[kUnits];
    for (wchar_t unit = 0; unit < kUnits; ++unit)
        REQUIRE(LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper[unit], 1) == 1);
    int wrong = 0;
    for (wchar_t a = 0; a < kUnits; ++a)
        for (wchar_t b = 0; b < kUnits; ++b) {
            const std::int32_t order = CompareTextOrdinalNoCase(&a, &a + 1, &b, &b + 1);
            // Signs are compared, not values; only the first five mismatches are reported, while
            // all are counted.
            if ((order > 0) - (order < 0) != (upper[a] > upper[b]) - (upper[a] < upper[b]) && ++wrong <= 5)
                FAIL_CHECK("units " << int(a) << " and " << int(b) << " compare " << order);
        }
    CHECK(wrong == 0);
    const std::wstring longer = L"abc", shorter = L"AB";
    // A shorter text that is a prefix of the other sorts first, whatever the case.
    CHECK(CompareTextOrdinalNoCase(shorter.data(), shorter.data() + 2, longer.data(), longer.data() + 3) < 0);
}

TEST_CASE("checked sizes refuse to wrap")
{
    // 0xFFFFFFFE + 1 reaches the largest 32-bit value exactly and is allowed.
    CHECK((SafeInteger(0xFFFFFFFEu) + SafeInteger(1)).Value() == 0xFFFFFFFFu);
    CHECK(SafeInteger(0x7FFFFFFFu).Doubled().Value() == 0xFFFFFFFEu);
    try {
        (void)(SafeInteger(0xFFFFFFFFu) + SafeInteger(1));
        FAIL("no overflow raised");
    } catch (const exception::OutOfRange& e) {
        CHECK(std::string(e.GetFile()) == "kx/orka/SafeInteger");
        CHECK(e.GetErrorCode() == -1967362041);
    }
    // 0x80000000 × 2 and 0x10000 × 0x10000 both equal 2^32, one past the range.
    CHECK_THROWS_AS(SafeInteger(0x80000000u).Doubled(), exception::OutOfRange);
    CHECK_THROWS_AS(SafeInteger(0x10000u) * SafeInteger(0x10000u), exception::OutOfRange);
}
