// UWF's refusals, as HRESULTs of WMI, of COM or of a UWF method, become the
// library's statuses by what was asked; every other one names its HRESULT.
#include <doctest/doctest.h>

#include <windows.h>
#include <wbemcli.h>

#include <string>

#include "kx/orka/exception/Exception.h"
#include "kx/strata/uwf/ThrowUwfError.h"

using kx::strata::uwf::ThrowUwfError;
using kx::strata::uwf::UwfOperation;
using Operation = UwfOperation;

namespace {

// Keeps the code and the description of whatever was thrown.
struct Outcome {
    std::int32_t code;
    std::string text;
};

// A call that throws nothing yields code 0 and a text no row contains, so any such row fails both
// checks.
Outcome Map(HRESULT result, Operation operation)
{
    try {
        ThrowUwfError(result, operation);
    } catch (const kx::orka::exception::Exception& e) {
        return {e.GetErrorCode(), e.what()};
    }
    return {0, "(nothing thrown)"};
}

} // namespace

TEST_CASE("each UWF refusal maps to the status of the same meaning for what was asked")
{
    // Statuses not specific to UWF; kInvalidArgument is also the code the FBWF mapping gives for
    // result 87.
    constexpr std::int32_t kAccessDenied = -1967362023;
    constexpr std::int32_t kInvalidArgument = -1967362033;
    constexpr std::int32_t kInvalidOperation = -1967362034;
    struct Row {
        HRESULT result;
        Operation operation;
        std::int32_t code;
        const char* text; // a part of the description
    };
    // WBEM_E_NOT_FOUND alone maps to four statuses, one per operation, and the Win32
    // file-not-found and invalid-drive errors, wrapped as HRESULTs, join the same meanings; even
    // 0x0000000F, which lacks the failure bit, is thrown as an unknown error.
    const Row rows[] = {
        {static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), Operation::ChangeFilter, kAccessDenied, "Access denied"},
        {E_ACCESSDENIED, Operation::Read, kAccessDenied, "Access denied"},
        {static_cast<HRESULT>(WBEM_E_NOT_FOUND), Operation::RemoveExclusion, -311048, "exclusion list"},
        {static_cast<HRESULT>(WBEM_E_NOT_FOUND), Operation::CommitFile, -311042, "not valid, or not cached by UWF."},
        {static_cast<HRESULT>(WBEM_E_NOT_FOUND), Operation::ChangeExclusion, kInvalidArgument, "folder"},
        {static_cast<HRESULT>(WBEM_E_NOT_FOUND), Operation::ChangeVolume, -311041, "not protected by UWF."},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Operation::RemoveExclusion, -311048, "exclusion list"},
        {HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE), Operation::CommitFile, -311041, "volume is not valid"},
        {static_cast<HRESULT>(WBEM_E_INVALID_OPERATION), Operation::CommitFile, -311040, "not protected by UWF."},
        {static_cast<HRESULT>(WBEM_E_INVALID_OPERATION), Operation::ChangeOverlay, kInvalidOperation,
         "Invalid operation"},
        {static_cast<HRESULT>(WBEM_E_INVALID_PARAMETER), Operation::ChangeOverlay, kInvalidArgument,
         "Invalid argument"},
        {E_INVALIDARG, Operation::ChangeExclusion, kInvalidArgument, "Invalid argument"},
        // A namespace that is gone is no write filter only while connecting.
        {static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE), Operation::Connect, -311000, "Unified Write Filter"},
        {static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE), Operation::Read, -311051, "(0x8004100E)"},
        {REGDB_E_CLASSNOTREG, Operation::Connect, -311000, "Unified Write Filter"},
        // Anything else: the HRESULT in hex, all eight digits.
        {static_cast<HRESULT>(WBEM_E_FAILED), Operation::ChangeFilter, -311051,
         "UWF returned an unknown error. (0x80041001)"},
        {E_OUTOFMEMORY, Operation::Read, -311051, "(0x8007000E)"},
        {static_cast<HRESULT>(0x0000000Fu), Operation::Read, -311051, "(0x0000000F)"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.result);
        // Printed as its number.
        CAPTURE(static_cast<int>(row.operation));
        const Outcome outcome = Map(row.result, row.operation);
        CHECK(outcome.code == row.code);
        // Only a part of the description must appear; the whole text is printed when it does not.
        CHECK_MESSAGE(outcome.text.find(row.text) != std::string::npos, outcome.text);
        // The machine has no FBWF: no description may name it.
        CHECK_MESSAGE(outcome.text.find("FBWF") == std::string::npos, outcome.text);
    }
}
