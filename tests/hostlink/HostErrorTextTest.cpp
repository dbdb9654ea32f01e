/*
 * Tests how host error codes, Win32 errors and errno values become exceptions with status codes
 * and texts. QNErrorException formats a code either with its given context or with a text looked
 * up from the runtime. Watch measures the runtime's lookups, frees and handle balance around one
 * action, so each text test also proves that the text's handle was released. ThrowIfQNError's two
 * throw sites are told apart by their line. WinError, PosixError and OSException map OS numbers to
 * status codes and take the system's or the C library's text.
 */
#include <doctest/doctest.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "VaraControl.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/UniqueHandle.h"
#include "kx/orka/qn/QNErrorException.h"
#include "kx/orka/qn/ThrowIfQNError.h"

using kx::orka::osdep::OSException;
using kx::orka::osdep::PosixError;
using kx::orka::osdep::UniqueLocalMemory;
using kx::orka::osdep::WinError;
using kx::orka::qn::GetQNErrorText;
using kx::orka::qn::QNErrorException;
using kx::orka::qn::ThrowIfQNError;

namespace {

std::string Text(const kx::orka::TaskString& text)
{
    return std::string(text.Begin(), text.End());
}

// What the runtime did during `action`.
struct HostActivity {
    std::int32_t lookups;
    std::int32_t frees;
    std::int32_t liveChange;
};

// Counters are reset both before and after, so each Watch sees only its own action and leaves
// nothing behind. liveChange is the handle count after minus the count before; it is 0 when every
// handle made was freed.
template <class Action>
HostActivity Watch(Action action)
{
    VaraTest_Reset();
    const std::int32_t live = VaraTest_LiveHandles();
    action();
    HostActivity activity{VaraTest_CallCount(VaraGetOneErrorCode), VaraTest_CallCount(VaraFreeHandle),
                          VaraTest_LiveHandles() - live};
    VaraTest_Reset();
    return activity;
}

} // namespace

TEST_CASE("a host error's text is the code in decimal and hexadecimal, then the given context")
{
    struct Row {
        std::int32_t code;
        const char* context;
        const char* text;
    };
    // The hex part is the 32-bit two's complement in eight lower-case digits; for example -311000
    // is fffb4128. A null context reads the same as an empty one.
    const Row rows[] = {
        {-1, "x", "Error Code: -1 (ffffffff): x"},
        {1, nullptr, "Error Code: 1 (00000001): "},
        {2147483647, "", "Error Code: 2147483647 (7fffffff): "},
        {-311000, "ctx", "Error Code: -311000 (fffb4128): ctx"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.code);
        const QNErrorException failure(row.code, row.context);
        CHECK(std::string(failure.what()) == row.text);
        CHECK(failure.GetErrorCode() == row.code);
    }
    // The runtime is not asked for a text when the context is given.
    CHECK(Watch([] { QNErrorException(1, "given"); }).lookups == 0);
}

TEST_CASE("the host's text for a code is looked up and its handle released")
{
    std::string text;
    SUBCASE("a known code gives the runtime's text")
    {
        // Code 2 needs one lookup and one free with no net change in handles, which shows the
        // text's handle was released after its text was copied.
        const HostActivity activity = Watch([&] { text = Text(GetQNErrorText(2)); });
        CHECK(text == "Out of memory.");
        CHECK(activity.lookups == 1);
        CHECK(activity.frees == 1);
        CHECK(activity.liveChange == 0);
    }
    SUBCASE("an unknown code gives the fallback, with nothing to release")
    {
        // A miss leaves no handle, so there is nothing to free; the number of lookups is not
        // checked here.
        const HostActivity activity = Watch([&] { text = Text(GetQNErrorText(999)); });
        CHECK(text == "Unknown error code or error text unavailable.");
        CHECK(activity.frees == 0);
        CHECK(activity.liveChange == 0);
    }
    SUBCASE("a handle left behind by a failed lookup is released and its text ignored")
    {
        const HostActivity activity = Watch([&] {
            // The runtime is told to leave a handle behind even on a miss. The one free shows that
            // this handle is still released, and the fallback text shows that its contents are not
            // used.
            VaraTest_LeaveHandleOnMiss(true);
            text = Text(GetQNErrorText(999));
        });
        CHECK(text == "Unknown error code or error text unavailable.");
        CHECK(activity.frees == 1);
        CHECK(activity.liveChange == 0);
    }
    SUBCASE("the exception built from a code alone carries the runtime's text")
    {
        // Built without a context, the exception asks the runtime once. An unknown code gets the
        // fallback text inside the same "Error Code" frame.
        const HostActivity activity = Watch([&] { text = QNErrorException(-3).what(); });
        CHECK(text == "Error Code: -3 (fffffffd): Unknown error code or error text unavailable.");
        CHECK(Watch([&] { text = QNErrorException(3).what(); }).liveChange == 0);
        CHECK(text == "Error Code: 3 (00000003): Invalid handle.");
        CHECK(activity.lookups == 1);
    }
}

TEST_CASE("ThrowIfQNError lets 0 pass and stamps its two throw sites")
{
    CHECK_NOTHROW(ThrowIfQNError(0));
    CHECK_NOTHROW(ThrowIfQNError(0, "never"));
    struct Row {
        bool withContext;
        std::uint32_t line;
        const char* text;
    };
    // Site 75 is the one without a context, which takes the runtime's text for code 1. Site 61 is
    // the one with a context, and its given text replaces the runtime's.
    for (const Row& row : {Row{false, 75, "Error Code: 1 (00000001): Invalid argument."},
                           Row{true, 61, "Error Code: 1 (00000001): Invalid new_size for array."}}) {
        CAPTURE(row.line);
        try {
            if (row.withContext)
                ThrowIfQNError(1, "Invalid new_size for array.");
            else
                ThrowIfQNError(1);
            // Reached only if the call returned instead of throwing.
            FAIL("nothing thrown");
        } catch (const QNErrorException& e) {
            CHECK(std::string(e.what()) == row.text);
            CHECK(e.GetErrorCode() == 1);
            CHECK(e.GetLine() == row.line);
            CHECK(std::string(e.GetFile()) == "kx/orka/qn/ThrowIfQNError");
        }
    }
}

TEST_CASE("a Win32 error number maps to its status code")
{
    // Several numbers share one status. Unlisted numbers, here 1, 1359 and -1, all fall to 42, yet
    // GetOSErrorCode must still give back the number that was passed.
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {0, 0},     {2, 7},  {3, 7},   {15, 7},   {4, 11},    {5, -2147024891}, {6, 1},   {87, 1},
        {8, 2},     {14, 2}, {11, 23}, {16, 8},   {19, 8},    {32, 8},          {33, 8},  {20, 37},
        {23, -508}, {38, 4}, {39, 9},  {80, -98}, {1359, 42}, {1, 42},          {-1, 42},
    };
    for (const auto& [number, status] : rows) {
        CAPTURE(number);
        const WinError failure(number);
        CHECK(failure.GetErrorCode() == status);
        CHECK(failure.GetOSErrorCode() == number);
    }
}

TEST_CASE("a Win32 error's text is the system's, without its closing full stop and line break")
{
    UniqueLocalMemory<char> raw;
    // The system's own text is fetched to compare against. The REQUIREs make sure it ends with
    // ".\r\n" before the last three characters are cut off.
    REQUIRE(FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                           nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<char*>(raw.Receive()), 0, nullptr) != 0);
    const std::string system(raw.Get());
    REQUIRE(system.size() > 3);
    REQUIRE(system.substr(system.size() - 3) == ".\r\n");
    CHECK(std::string(WinError(ERROR_FILE_NOT_FOUND).what()) == system.substr(0, system.size() - 3));

    // A number the system has no text for gives "Unknown error", and a given text is used as it
    // stands.
    CHECK(std::string(WinError(0x2FFFFFFF).what()) == "Unknown error");
    CHECK(std::string(WinError("given", 5).what()) == "given");

    // The default constructor takes GetLastError, so the error is set immediately before it, with
    // no call in between.
    SetLastError(ERROR_ACCESS_DENIED);
    const WinError last;
    CHECK(last.GetOSErrorCode() == ERROR_ACCESS_DENIED);
    CHECK(last.GetErrorCode() == -2147024891);
}

TEST_CASE("an errno value keeps the runtime library's text and maps 2 alone to 7")
{
    // Only errno 2 maps to 7; 13 falls to 42 and 0 stays 0, while the text is always strerror's.
    for (const auto& [number, status] : {std::pair{2, 7}, std::pair{13, 42}, std::pair{0, 0}}) {
        CAPTURE(number);
        errno = number;
        const PosixError failure;
        CHECK(failure.GetOSErrorCode() == number);
        CHECK(failure.GetErrorCode() == status);
        CHECK(std::string(failure.what()) == std::strerror(number));
    }
    // The base class built with no number reports code 0 yet status 42, unlike PosixError with
    // errno 0, which gives status 0.
    const OSException unknown;
    CHECK(std::string(unknown.what()) == "Unknown error");
    CHECK(unknown.GetOSErrorCode() == 0);
    CHECK(unknown.GetErrorCode() == 42);
}
