#include "kx/strata/uwf/ThrowUwfError.h"

#include <wbemcli.h>

#include <cstdint>

#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/exception/FbwfExceptions.h"

namespace kx::strata::uwf {

namespace {

using namespace kx::strata::exception;
using Operation = UwfOperation;

constexpr std::uint32_t Code(HRESULT result)
{
    return static_cast<std::uint32_t>(result);
}

// A file, folder, exclusion or volume that is not there.
[[noreturn]] void ThrowNotFound(Operation operation)
{
    switch (operation) {
    case Operation::RemoveExclusion: throw FBWFExclusionNotFound();
    case Operation::CommitFile: throw UWFFileNotFound();
    case Operation::ChangeExclusion: // UWF excludes only below a folder that exists
        throw orka::exception::InvalidArgument2("the folder of the path does not exist");
    default: throw UWFNotValidVolume();
    }
}

// What the current session does not allow: a commit needs UWF on and the
// volume protected now, the very meaning of "not enabled"; a change of the
// overlay needs UWF off now, which is another.
[[noreturn]] void ThrowNotAllowedNow(Operation operation)
{
    if (operation == Operation::CommitFile)
        throw UWFNotEnabled();
    throw orka::exception::InvalidOperation();
}

// "UWF returned an unknown error. (0x80041001)": an HRESULT reads in hex.
[[noreturn]] void ThrowUnknown(HRESULT result)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[] = "UWF returned an unknown error. (0x00000000)";
    char* const last = text + sizeof text - 3; // before ')' and the terminator
    auto value = static_cast<std::uint32_t>(result);
    for (int i = 0; i < 8; ++i, value >>= 4)
        last[-i] = kDigits[value & 0xF];
    throw FBWFUnknownError(FBWFUnknownError::WholeText{}, orka::TaskString(text));
}

} // namespace

void ThrowUwfError(HRESULT result, UwfOperation operation)
{
    // WMI's codes are unsigned enumerators, the COM ones signed: both compare
    // as the 32 bits they are.
    switch (static_cast<std::uint32_t>(result)) {
    case Code(WBEM_E_ACCESS_DENIED):
    case Code(E_ACCESSDENIED): throw orka::exception::AccessDenied(L"Unified Write Filter");
    case Code(WBEM_E_NOT_FOUND):
    case Code(__HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)):
    case Code(__HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)): ThrowNotFound(operation);
    case Code(__HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE)): throw UWFNotValidVolume();
    case Code(WBEM_E_INVALID_OPERATION): ThrowNotAllowedNow(operation);
    case Code(WBEM_E_INVALID_PARAMETER):
    case Code(E_INVALIDARG): throw orka::exception::InvalidArgument2("the Unified Write Filter refused an argument");
    case Code(WBEM_E_INVALID_NAMESPACE):
    case Code(WBEM_E_PROVIDER_LOAD_FAILURE):
    case Code(WBEM_E_INVALID_CLASS):
    case Code(REGDB_E_CLASSNOTREG):
        if (operation == Operation::Connect)
            throw WFLibNotLoaded();
        ThrowUnknown(result);
    default: ThrowUnknown(result);
    }
}

} // namespace kx::strata::uwf
