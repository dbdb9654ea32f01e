#pragma once
// The write filter's own failures and those of loading its library.
#include <cstdint>
#include <cstring>

#include "kx/orka/TaskString.h"
#include "kx/orka/exception/Exception.h"

namespace kx::strata::exception {

using kx::orka::exception::Exception;

// Thrown only when the machine has neither write filter.
KX_FIXED_EXCEPTION(WFLibNotLoaded, Exception, -311000,
                   "Failed to load Write Filter API library. Neither the File-Based Write Filter (fbwflib.dll) nor "
                   "the Unified Write Filter (WMI namespace root\\StandardCimv2\\embedded) is present.");
KX_FIXED_EXCEPTION(WFLibFunctionNotGot, Exception, -311001, "Failed to get Write Filter API library function.");
KX_FIXED_EXCEPTION(
    FBWFNotEnabled, Exception, -311040,
    "FBWF is currently disabled, not enabled for next session or given volume is not protected by FBWF.");
KX_FIXED_EXCEPTION(FBWFNotValidVolume, Exception, -311041, "The given volume is not valid or not protected by FBWF.");
KX_FIXED_EXCEPTION(FBWFFileNotFound, Exception, -311042, "The given file is not valid, or not cached by FBWF.");
KX_FIXED_EXCEPTION(FBWFUncommitableFile, Exception, -311043,
                   "Cannot commit given file, it may be in an exclusion path, renamed or not a file exist on physical "
                   "media.");
KX_FIXED_EXCEPTION(FBWFFileIsWriteProtected, Exception, -311044,
                   "The given file is write-proctected (e.g. on CD-ROM).");
KX_FIXED_EXCEPTION(FBWFUnrestoreableFile, Exception, -311045,
                   "Cannot restore given file, it may be in an exclusion path, renamed or not a file exist on physical "
                   "media.");
KX_FIXED_EXCEPTION(FBWFFileIsReadOnly, Exception, -311046, "Want to restore a read-only file.");
KX_FIXED_EXCEPTION(FBWFFileNotInCache, Exception, -311047, "File to restore does not in FBWF cache.");
KX_FIXED_EXCEPTION(FBWFExclusionNotFound, Exception, -311048,
                   "Path want to remove does not in the exclusion list for next session.");
KX_FIXED_EXCEPTION(FBWFNotEnoughMemory, Exception, -311049, "Not enough memory to list all the cache entries.");
KX_FIXED_EXCEPTION(FBWFFindEntryFailure, Exception, -311050, "Cannot find entry from cache.");
KX_FIXED_EXCEPTION(WFNotSupported, Exception, -311052,
                   "The Unified Write Filter does not support this operation (restoring a cached file, cache "
                   "compression or pre-allocation).");

// The same statuses when the library manages the Unified Write Filter, whose
// descriptions must not name the filter the machine lacks.
KX_FIXED_EXCEPTION(UWFNotEnabled, FBWFNotEnabled, -311040,
                   "UWF is currently disabled, not enabled for next session or given volume is not protected by UWF.");
KX_FIXED_EXCEPTION(UWFNotValidVolume, FBWFNotValidVolume, -311041,
                   "The given volume is not valid or not protected by UWF.");
KX_FIXED_EXCEPTION(UWFFileNotFound, FBWFFileNotFound, -311042, "The given file is not valid, or not cached by UWF.");

// A result code the library has no meaning for; the detail carries it.
class FBWFUnknownError : public Exception {
public:
    explicit FBWFUnknownError(const orka::TaskString& detail)
        : message(orka::TaskString("FBWF returned an unknown error.") + detail)
    {
    }
    // The same text in one allocation, for the result check, which throws it
    // on every unknown result.
    explicit FBWFUnknownError(const char* detail)
        : message(static_cast<std::uint32_t>(sizeof kText - 1 + std::strlen(detail)), '\0')
    {
        std::memcpy(message.Data(), kText, sizeof kText - 1);
        std::memcpy(message.Data() + sizeof kText - 1, detail, std::strlen(detail));
    }
    // A text of another write filter's making, given whole.
    struct WholeText {};
    FBWFUnknownError(WholeText, const orka::TaskString& text) : message(text) {}
    const char* what() const noexcept override { return message.CStr(); }
    std::int32_t GetErrorCode() const noexcept override { return -311051; }

private:
    static constexpr char kText[] = "FBWF returned an unknown error.";
    orka::TaskString message;
};

} // namespace kx::strata::exception
