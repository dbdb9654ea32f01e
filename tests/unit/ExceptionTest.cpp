/*
 * Checks the error codes and texts of the library's exception classes. It also checks that
 * stamping a location makes a copy and leaves the original unstamped. Finally, it checks the
 * status GetErrorCodeOf gives for standard exceptions, library exceptions and Windows errors.
 */
#include <doctest/doctest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/strata/exception/FbwfExceptions.h"

using namespace kx::orka;
using namespace kx::orka::exception;

TEST_CASE("codes and texts of the generic classes")
{
    struct Row {
        // A reference member bound in brace aggregate initialization extends its temporary's life
        // to that of the array, so every row stays valid through the loop.
        const Exception& e;
        std::int32_t code;
        const char* text;
    };
    const Row rows[] = {
        {Exception(), -1, "unspecified exception"},
        {OutOfRange(), -1967362041, "Out of range"},
        {ObjectAlreadyExists(), -1967362039, "Object already exists"},
        {InvalidOperation(), -1967362034, "Invalid operation"},
        {InvalidArgument(), -1967362033, "Invalid argument(s)"},
        {InvalidArgument2(""), -1967362033, "Invalid argument(s): "},
        {BufferOverflow(), -1967362025, "Buffer overflowed"},
        {AccessDenied(L"C:\\x"), -1967362023, "Access denied: C:\\x"},
        {InvalidLocale(), -1967362012, "Invalid locale"},
        {InvalidSequence(), -1967362000, "Invalid UTF8 encoding sequence"},
        {UnableToConvert(), -1967361996, "Unable to convert."},
        {kx::strata::exception::WFLibNotLoaded(), -311000,
         "Failed to load Write Filter API library. Neither the File-Based Write Filter (fbwflib.dll) nor the Unified "
         "Write Filter (WMI namespace root\\StandardCimv2\\embedded) is present."},
        {kx::strata::exception::WFNotSupported(), -311052,
         "The Unified Write Filter does not support this operation (restoring a cached file, cache compression or "
         "pre-allocation)."},
        {kx::strata::exception::FBWFUnknownError("(1359)"), -311051, "FBWF returned an unknown error.(1359)"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.text);
        CHECK(row.e.GetErrorCode() == row.code);
        CHECK(std::string(row.e.what()) == row.text);
        CHECK(row.e.GetLine() == 0u);
        CHECK(row.e.GetFile() == nullptr);
    }
}

TEST_CASE("stamping a location works on a copy")
{
    const InvalidArgument2 original("detail");
    const InvalidArgument2 stamped = WithLocation(original, "kx\\orka\\osdep\\path", 728);
    CHECK(stamped.GetLine() == 728u);
    CHECK(std::string(stamped.GetFile()) == "kx\\orka\\osdep\\path");
    CHECK(std::string(stamped.what()) == "Invalid argument(s): detail");
    CHECK(original.GetLine() == 0u);
    // Same text, different pointer: the copy holds its own message.
    CHECK(stamped.what() != original.what());
}

TEST_CASE("the status of any standard exception")
{
    // std::bad_alloc and the library's BadAllocation both give 2. Other standard exceptions, such
    // as bad_cast or runtime_error, give 0x80004005 read as signed, which is -2147467259.
    CHECK(GetErrorCodeOf(std::bad_alloc()) == 2);
    CHECK(GetErrorCodeOf(BadAllocation()) == 2);
    CHECK(GetErrorCodeOf(std::bad_cast()) == -2147467259);
    CHECK(GetErrorCodeOf(std::runtime_error("x")) == -2147467259);
    // A library exception gives its own code.
    CHECK(GetErrorCodeOf(OutOfRange()) == -1967362041);
    // A Windows error's status is not its error number: WinError(2) gives 7.
    CHECK(GetErrorCodeOf(osdep::WinError(2)) == 7);
    CHECK(std::string(BadAllocation().what()) == "bad allocation");
}
