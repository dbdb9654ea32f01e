/*
 * Tests the HostHandles functions that read, write and resize the runtime's handle blocks.
 * VaraTest calls are used to make, inspect, free and fail blocks without counting host calls. Each
 * block starts with a 4-byte count, then holds that many bytes for a string, 4-byte string handles
 * for a string array, or 8-byte values for a number array, so n elements take 4 + n, 4 + 4n or 4 +
 * 8n bytes. RuntimeFixture zeroes the counters and checks that no handle leaks, and FailureOf
 * turns a thrown QNErrorException into fields that can be compared.
 */
#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "VaraControl.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/qn/QNErrorException.h"
#include "kx/strata/fbwf/HostHandles.h"

using kx::orka::TaskWString;
using kx::orka::qn::QNErrorException;
using namespace kx::strata::fbwf;

// Strings, arrays of strings and arrays of numbers are distinct handle types:
// one passed for another does not compile.
static_assert(!std::is_convertible_v<HostStringArrayHandle, HostStrHandle>);
static_assert(!std::is_convertible_v<HostNumberArrayHandle, HostStringArrayHandle>);
static_assert(!std::is_convertible_v<HostStrHandle, HostNumberArrayHandle>);

namespace {

// The runtime's handles seen from a test: made and read without host calls.
HostStrHandle NewText(const std::string& text)
{
    // The text is passed with its full size, NULs included, as the read cases need.
    return reinterpret_cast<HostStrHandle>(VaraTest_NewString(text.data(), static_cast<std::int32_t>(text.size())));
}

template <class Handle>
std::int32_t CountOf(Handle handle)
{
    // Every handle type starts with the count, so one template reads it for all of them; the
    // handle points to a pointer to the block.
    return (*handle)->count;
}

std::string TextOf(HostStrHandle handle)
{
    // The bytes carry no terminator, so exactly count of them are copied.
    const char* bytes = (*handle)->text;
    return std::string(bytes, bytes + CountOf(handle));
}

template <class Handle>
std::int32_t SizeOf(Handle handle)
{
    // The block size as the runtime reports it, which the tests compare against 4 + n, 4 + 4n or 4
    // + 8n.
    return VaraTest_HandleSize(reinterpret_cast<VaraHandle>(handle));
}

template <class Handle>
void Free(Handle handle)
{
    // A nonzero status from the release stops the test.
    REQUIRE(VaraTest_FreeHandle(reinterpret_cast<VaraHandle>(handle)) == 0);
}

// An array of string handles holding `texts`.
HostStringArrayHandle NewTextArray(const std::vector<std::string>& texts)
{
    const auto count = static_cast<std::int32_t>(texts.size());
    // One 4-byte count, then one 4-byte handle per text; two texts take 12 bytes. The count is set
    // before StringElement fills each slot.
    auto array = reinterpret_cast<HostStringArrayHandle>(VaraTest_NewHandle(4 + 4 * texts.size()));
    (*array)->count = count;
    for (std::int32_t i = 0; i < count; ++i)
        *StringElement(array, i) = NewText(texts[i]);
    return array;
}

// Relies on the stored count, so a test that damages it must restore it first. Every element is
// released before the array itself.
void FreeTextArray(HostStringArrayHandle array)
{
    for (std::int32_t i = 0; i < CountOf(array); ++i)
        Free(*StringElement(array, i));
    Free(array);
}

std::int32_t HostCalls()
{
    std::int32_t calls = 0;
    // Sums every function's counter up to VaraFunctionCount, so a total of zero proves that no
    // host call of any kind was made.
    for (std::int32_t f = 0; f < VaraFunctionCount; ++f)
        calls += VaraTest_CallCount(static_cast<VaraFunction>(f));
    return calls;
}

// Every test starts with fresh counters and ends with no handle leaked.
struct RuntimeFixture {
    // The live count is read before the reset. The destructor resets again, and a mismatch means a
    // handle made by the test was never freed.
    RuntimeFixture() : live(VaraTest_LiveHandles()) { VaraTest_Reset(); }
    ~RuntimeFixture()
    {
        VaraTest_Reset();
        CHECK(VaraTest_LiveHandles() == live);
    }
    std::int32_t live;
};

struct Failure {
    std::int32_t code;
    std::string text;
    std::uint32_t line;
    std::string file;
};

template <class Action>
Failure FailureOf(Action action)
{
    try {
        action();
    } catch (const QNErrorException& e) {
        // Only QNErrorException is caught; any other exception passes through. A null file is
        // stored as empty. If nothing is thrown, the result is code 0 with "nothing thrown", which
        // no expected row matches.
        return {e.GetErrorCode(), e.what(), e.GetLine(), e.GetFile() ? e.GetFile() : ""};
    }
    return {0, "nothing thrown", 0, ""};
}

} // namespace

TEST_CASE_FIXTURE(RuntimeFixture, "a text read from a handle is converted from the ANSI code page")
{
    // A null handle reads as an empty text rather than failing.
    CHECK(std::wstring(ReadHostString(nullptr).CStr()) == L"");
    struct Case {
        std::string bytes;
        const wchar_t* text; // null: refused
    };
    // Trailing NULs are dropped before conversion, but a NUL followed by any other byte is refused
    // with InvalidArgument2.
    const Case cases[] = {
        {"", L""},
        {"caf\xE9", L"caf\u00E9"},
        {std::string("caf\xE9\0\0", 6), L"caf\u00E9"}, // trailing NULs dropped
        {std::string("\0", 1), L""},
        // A NUL inside would cut the name the write filter sees.
        {std::string("caf\xE9\0x", 6), nullptr},
        {std::string("\0x", 2), nullptr},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bytes);
        const HostStrHandle text = NewText(c.bytes);
        if (c.text)
            CHECK(std::wstring(ReadHostString(text).CStr()) == c.text);
        else
            CHECK_THROWS_AS(ReadHostString(text), kx::orka::exception::InvalidArgument2);
        Free(text);
    }
    const HostStrHandle text = NewText("caf\xE9");
    (*text)->count = -4; // a damaged handle is refused, never read as empty
    CHECK_THROWS_AS(ReadHostString(text), kx::orka::exception::InvalidArgument2);
    Free(text);
}

TEST_CASE_FIXTURE(RuntimeFixture, "a written text replaces the handle's count and bytes, with no terminator")
{
    // Writing to a null variable creates a block of 4 bytes with count 0.
    HostStrHandle created = nullptr;
    WriteHostString(TaskWString(L""), &created);
    REQUIRE(created != nullptr);
    CHECK(CountOf(created) == 0);
    CHECK(SizeOf(created) == 4);

    HostStrHandle existing = NewText("longer text");
    const HostStrHandle before = existing;
    // Writing to an existing handle keeps the handle and resizes its block from 4 + 11 bytes to 4
    // + 3 = 7 bytes. The text is converted back to the ANSI code page.
    WriteHostString(TaskWString(L"\u00E9t\u00E9"), &existing);
    CHECK(existing == before);
    CHECK(TextOf(existing) == "\xE9t\xE9");
    CHECK(SizeOf(existing) == 7);

    Free(created);
    Free(existing);
}

TEST_CASE_FIXTURE(RuntimeFixture, "resizing an array of string handles")
{
    // doctest runs the test case once per SUBCASE from the top, so each subcase starts from a
    // fresh three-text array and FreeTextArray runs every time.
    HostStringArrayHandle array = NewTextArray({"zero", "one", "two"});
    const HostStrHandle zero = *StringElement(array, 0);
    const HostStrHandle one = *StringElement(array, 1);
    const HostStrHandle two = *StringElement(array, 2);

    SUBCASE("shrinking releases the dropped handles in ascending order")
    {
        // Shrinking from 3 to 1 frees "one" and then "two", leaving 4 + 4 = 8 bytes.
        ResizeHostStringArray(1, &array);
        CHECK(VaraTest_FreedCount() == 2);
        CHECK(VaraTest_FreedHandle(0) == reinterpret_cast<VaraHandle>(one));
        CHECK(VaraTest_FreedHandle(1) == reinterpret_cast<VaraHandle>(two));
        CHECK(CountOf(array) == 1);
        CHECK(SizeOf(array) == 8);
        CHECK(*StringElement(array, 0) == zero);
        CHECK(TextOf(zero) == "zero");
    }
    SUBCASE("growing keeps the elements and adds empty texts")
    {
        // Growing from 1 to 3 gives 4 + 4 * 3 = 16 bytes, and each added slot holds a new,
        // non-null empty text.
        ResizeHostStringArray(1, &array);
        ResizeHostStringArray(3, &array);
        CHECK(CountOf(array) == 3);
        CHECK(SizeOf(array) == 16);
        CHECK(*StringElement(array, 0) == zero);
        CHECK(TextOf(zero) == "zero");
        for (std::int32_t i = 1; i < 3; ++i) {
            const HostStrHandle added = *StringElement(array, i);
            REQUIRE(added != nullptr);
            CHECK(CountOf(added) == 0);
        }
    }
    SUBCASE("the same count makes no host call")
    {
        // With an equal count the resize returns without any runtime call.
        ResizeHostStringArray(3, &array);
        CHECK(HostCalls() == 0);
        CHECK(CountOf(array) == 3);
    }
    SUBCASE("the set's names land in the set's order, reusing the handles there")
    {
        // The set puts "C" between "b" and "d", so its order ignores case. Existing handles are
        // rewritten in place, as the checks at slots 0 and 2 show, and the array grows by one
        // slot.
        NameSet names;
        names.insert(TaskWString(L"b"));
        names.insert(TaskWString(L"C"));
        names.insert(TaskWString(L"a"));
        names.insert(TaskWString(L"d"));
        WriteHostStringArray(names, &array);
        REQUIRE(CountOf(array) == 4);
        CHECK(*StringElement(array, 0) == zero);
        CHECK(*StringElement(array, 2) == two);
        const char* expected[] = {"a", "b", "C", "d"};
        for (std::int32_t i = 0; i < 4; ++i)
            CHECK(TextOf(*StringElement(array, i)) == expected[i]);
    }
    FreeTextArray(array);
}

TEST_CASE_FIXTURE(RuntimeFixture, "a null array variable gets a new block")
{
    HostStringArrayHandle strings = nullptr;
    // A null variable gets a block even for 0 elements, 4 bytes. For numbers, 2 elements take 4 +
    // 8 * 2 = 20 bytes.
    ResizeHostStringArray(0, &strings);
    REQUIRE(strings != nullptr);
    CHECK(CountOf(strings) == 0);
    CHECK(SizeOf(strings) == 4);

    HostNumberArrayHandle numbers = nullptr;
    ResizeHostNumberArray(2, &numbers);
    REQUIRE(numbers != nullptr);
    CHECK(CountOf(numbers) == 2);
    CHECK(SizeOf(numbers) == 20);

    Free(strings);
    Free(numbers);
}

TEST_CASE_FIXTURE(RuntimeFixture, "8-byte numbers are packed right after the count")
{
    HostNumberArrayHandle numbers = nullptr;
    ResizeHostNumberArray(3, &numbers);
    for (std::int32_t i = 0; i < 3; ++i)
        StoreHostNumber(numbers, i, 0x1111111111111111ull * static_cast<std::uint64_t>(i + 1));
    const auto* block = reinterpret_cast<const unsigned char*>(*numbers);
    for (std::int32_t i = 0; i < 3; ++i) {
        std::uint64_t stored;
        // Values start at offset 4, so they are not 8-byte aligned and are read with memcpy.
        std::memcpy(&stored, block + 4 + 8 * i, 8);
        CHECK(stored == 0x1111111111111111ull * static_cast<std::uint64_t>(i + 1));
    }

    // Shrinking to 1 leaves 4 + 8 = 12 bytes and frees nothing, since a number array owns no
    // handles.
    ResizeHostNumberArray(1, &numbers);
    CHECK(CountOf(numbers) == 1);
    CHECK(SizeOf(numbers) == 12);
    CHECK(VaraTest_CallCount(VaraFreeHandle) == 0);
    // After regrowing to 2, the added value at offset 12 must read 0, although 0x2222222222222222
    // was stored at that offset before the shrink.
    ResizeHostNumberArray(2, &numbers);
    std::uint64_t added = 1;
    std::memcpy(&added, reinterpret_cast<const unsigned char*>(*numbers) + 12, 8);
    CHECK(added == 0);
    Free(numbers);
}

TEST_CASE_FIXTURE(RuntimeFixture, "the runtime's failures become host errors")
{
    // Each row makes one runtime function fail on its first call with the given status, then
    // checks the exception's code, text and throw site.
    HostStringArrayHandle array = NewTextArray({"zero", "one"});
    const std::string file = "kx/orka/qn/ThrowIfQNError";
    struct Row {
        const char* what;
        VaraFunction failing;
        std::int32_t code;
        void (*action)(HostStringArrayHandle&);
        Failure expected;
    };
    // clang-format off
    const Row rows[] = {
        {"no new handle", VaraNewHandleClr, 0,
         [](HostStringArrayHandle&) {
             // The new block is refused with status 0, yet the error still carries code 2.
             HostNumberArrayHandle fresh = nullptr;
             ResizeHostNumberArray(1, &fresh);
         },
         {2, "Error Code: 2 (00000002): Out of memory.", 75, file}},
        {"no resize", VaraSetHandleSizeClr, 3, [](HostStringArrayHandle& a) { ResizeHostStringArray(4, &a); },
         {3, "Error Code: 3 (00000003): Invalid handle.", 75, file}},
        {"no release", VaraFreeHandle, -7, [](HostStringArrayHandle& a) { ResizeHostStringArray(1, &a); },
         {-7, "Error Code: -7 (fffffff9): Unknown error code or error text unavailable.", 75, file}},
        {"no text", VaraArrayResize, 1, [](HostStringArrayHandle& a) { WriteHostBytes("x", 1, StringElement(a, 0)); },
         {1, "Error Code: 1 (00000001): Invalid argument.", 75, file}},
        {"negative size", VaraFunctionCount, 0, [](HostStringArrayHandle& a) { ResizeHostStringArray(-1, &a); },
         {1, "Error Code: 1 (00000001): Invalid new_size for array.", 61, file}},
    };
    // clang-format on
    for (const Row& row : rows) {
        CAPTURE(row.what);
        VaraTest_Reset();
        // The "negative size" row names VaraFunctionCount, which is no real function, so nothing
        // fails in the runtime. Its refusal comes from throw site 61 with its own text.
        VaraTest_FailCall(row.failing, 1, row.code);
        const Failure failure = FailureOf([&] { row.action(array); });
        CHECK(failure.code == row.expected.code);
        CHECK(failure.text == row.expected.text);
        CHECK(failure.line == row.expected.line);
        CHECK(failure.file == row.expected.file);
        // A failed step changes nothing it was asked to change.
        CHECK(CountOf(array) == 2);
        // The block stays 4 + 4 * 2 = 12 bytes.
        CHECK(SizeOf(array) == 12);
        CHECK(TextOf(*StringElement(array, 0)) == "zero");
    }
    FreeTextArray(array);
}

TEST_CASE_FIXTURE(RuntimeFixture, "an array whose stored count is negative is refused before anything is touched")
{
    for (const bool strings : {true, false}) {
        for (const std::int32_t damaged : {-1, -2, INT32_MIN, std::int32_t(0xCDCDCDCDu)}) {
            for (const std::int32_t count : {0, 1, 3}) {
                CAPTURE(strings);
                CAPTURE(damaged);
                CAPTURE(count);
                // Counters are reset each round, so HostCalls sees only the refused call.
                VaraTest_Reset();
                HostStringArrayHandle array = NewTextArray({"zero", "one"});
                (*array)->count = damaged;
                // The same 12-byte block, seen as an array of numbers.
                auto numbers = reinterpret_cast<HostNumberArrayHandle>(array);
                std::string refusal = "nothing thrown";
                try {
                    // Both kinds must throw InvalidArgument2 with the exact message before any
                    // host call, leaving the damaged count and the 12-byte block as they were.
                    strings ? ResizeHostStringArray(count, &array) : ResizeHostNumberArray(count, &numbers);
                } catch (const kx::orka::exception::InvalidArgument2& e) {
                    refusal = e.what();
                }
                CHECK(refusal == "Invalid argument(s): negative element count in a host array");
                CHECK(HostCalls() == 0);
                CHECK(VaraTest_DamagedBlocks() == 0);
                CHECK(CountOf(array) == damaged);
                CHECK(SizeOf(array) == 12);
                (*array)->count = 2;
                // Called only after the count is put back to 2, so both texts are released and the
                // fixture finds no leak.
                FreeTextArray(array);
            }
        }
    }
}

TEST_CASE_FIXTURE(RuntimeFixture, "a failed resize leaves every handle it made inside the count, and no null one")
{
    struct Row {
        const char* what;
        std::vector<std::string> texts; // empty: a null array variable
        std::int32_t count;
        VaraFunction failing;
        std::int32_t nth;
        std::vector<std::string> left;
    };
    // In the last row every release succeeds and only the smaller block is refused, yet the count
    // already reads 1.
    const Row rows[] = {
        {"growing, the second new text refused", {"zero"}, 4, VaraArrayResize, 2, {"zero", ""}},
        {"growing, the third new text refused", {"zero"}, 4, VaraArrayResize, 3, {"zero", "", ""}},
        {"growing a new array, the second text refused", {}, 3, VaraArrayResize, 2, {""}},
        {"shrinking, the second release refused", {"a", "b", "c", "d"}, 1, VaraFreeHandle, 2, {"a", "c", "d"}},
        {"shrinking, the last release refused", {"a", "b", "c", "d"}, 1, VaraFreeHandle, 3, {"a", "d"}},
        {"shrinking, the smaller block refused", {"a", "b", "c"}, 1, VaraSetHandleSizeClr, 1, {"a"}},
    };
    for (const Row& row : rows) {
        INFO(std::string(row.what));
        VaraTest_Reset();
        // An empty list of texts starts from a null variable.
        HostStringArrayHandle array = row.texts.empty() ? nullptr : NewTextArray(row.texts);
        // The nth call to the named function fails with VaraOutOfMemory, counting from the reset
        // just above.
        VaraTest_FailCall(row.failing, row.nth, VaraOutOfMemory);
        CHECK_THROWS_AS(ResizeHostStringArray(row.count, &array), QNErrorException);
        // After the failure the variable still holds a block, even when it started null.
        REQUIRE(array != nullptr);
        std::string left, expected;
        // Growing {"zero"} to 4 with the second new text refused leaves count 2: "zero" and the
        // one empty text that was made. Shrinking {a,b,c,d} to 1 frees b, then the release of c
        // fails, so c and d stay behind a with count 3.
        for (std::int32_t i = 0; i < CountOf(array); ++i) {
            const HostStrHandle element = *StringElement(array, i);
            left += "[" + (element ? TextOf(element) : std::string("null handle")) + "]";
        }
        for (const std::string& text : row.left)
            expected += "[" + text + "]";
        CHECK(left == expected);
        FreeTextArray(array); // the fixture finds any handle left outside the count
    }
}
