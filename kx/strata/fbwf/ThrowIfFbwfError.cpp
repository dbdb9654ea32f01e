/*
 * Turns a write-filter result code into the library's exceptions. A result of 0 returns. For 1, 2
 * and 87 the operation kind chooses the exception or the argument message. The other listed codes
 * map to one exception each, and any further code is thrown as FBWFUnknownError with its decimal
 * value.
 */
#include "kx/strata/fbwf/ThrowIfFbwfError.h"

#include "kx/orka/exception/Exceptions.h"
#include "kx/strata/exception/FbwfExceptions.h"

namespace kx::strata::fbwf {

namespace {

using namespace kx::strata::exception;
using Kind = FbwfResultKind;

[[noreturn]] void ThrowNotPermitted(Kind kind)
{
    switch (kind) {
    case Kind::CommitFile: throw FBWFUncommitableFile();
    case Kind::RestoreFile: throw FBWFUnrestoreableFile();
    case Kind::FindNextCacheEntry: throw FBWFFindEntryFailure();
    // Result 1 for any kind not named above means the filter is not enabled.
    default: throw FBWFNotEnabled();
    }
}

[[noreturn]] void ThrowNotFound(Kind kind)
{
    if (kind == Kind::RemoveExclusion)
        throw FBWFExclusionNotFound();
    throw FBWFFileNotFound();
}

const char* InvalidParameterDetail(Kind kind)
{
    switch (kind) {
    case Kind::ProtectVolume:
    case Kind::UnprotectVolume: return "empty volume name";
    case Kind::CommitFile:
    case Kind::RestoreFile:
    case Kind::AddExclusion:
    case Kind::RemoveExclusion: return "empty volume name or file path";
    case Kind::SetCacheThreshold: return "size limit value is out of range";
    case Kind::FindFirstCacheEntry:
    case Kind::FindNextCacheEntry: return "null buffer to store cache item";
    case Kind::GetVolumeList: return "null buffer to store volume list";
    default: return "invalid FBWF operation argument";
    }
}

// The result in decimal within parentheses, written in place: digits are
// the same bytes in every ANSI code page.
[[noreturn]] void ThrowUnknown(std::uint32_t result)
{
    // Thirteen bytes: ten digits, two parentheses and the NUL. The buffer is filled backwards from
    // the end, so 1234 leaves first at the '(' of (1234).
    char detail[sizeof "(4294967295)"];
    char* first = detail + sizeof detail;
    *--first = '\0';
    *--first = ')';
    // A do-while, so a result of 0 still writes one digit: (0).
    do {
        *--first = static_cast<char>('0' + result % 10);
        result /= 10;
    } while (result != 0);
    *--first = '(';
    throw FBWFUnknownError(first);
}

} // namespace

void ThrowIfFbwfError(std::uint32_t result, FbwfResultKind kind)
{
    switch (result) {
    case 0: return;
    // The helpers are [[noreturn]], so no case falls through to the next.
    case 1: ThrowNotPermitted(kind);           // ERROR_INVALID_FUNCTION
    case 2: ThrowNotFound(kind);               // ERROR_FILE_NOT_FOUND
    case 5: throw FBWFFileNotInCache();        // ERROR_ACCESS_DENIED
    case 8: throw FBWFNotEnoughMemory();       // ERROR_NOT_ENOUGH_MEMORY
    case 15: throw FBWFNotValidVolume();       // ERROR_INVALID_DRIVE
    case 19: throw FBWFFileIsWriteProtected(); // ERROR_WRITE_PROTECT
    case 87:                                   // ERROR_INVALID_PARAMETER
        throw orka::exception::InvalidArgument2(InvalidParameterDetail(kind));
    case 6009: throw FBWFFileIsReadOnly(); // ERROR_FILE_READ_ONLY
    default: ThrowUnknown(result);
    }
}

} // namespace kx::strata::fbwf
