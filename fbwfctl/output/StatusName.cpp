#include "fbwfctl/output/StatusName.h"

#include "kxfbwfapi.h"

namespace fbwfctl {

namespace {

struct Named {
    std::int32_t status;
    const wchar_t* name;
};

// Each name spelt once, by the header's own macro.
// clang-format off
#define KX_NAMED(status) {status, L## #status}
// clang-format on

const Named kNames[] = {
    KX_NAMED(KX_FBWF_OK),
    KX_NAMED(KX_FBWF_LIBRARY_NOT_LOADED),
    KX_NAMED(KX_FBWF_LIBRARY_FUNCTION_MISSING),
    KX_NAMED(KX_FBWF_NOT_ENABLED),
    KX_NAMED(KX_FBWF_NOT_VALID_VOLUME),
    KX_NAMED(KX_FBWF_FILE_NOT_FOUND),
    KX_NAMED(KX_FBWF_UNCOMMITABLE_FILE),
    KX_NAMED(KX_FBWF_FILE_WRITE_PROTECTED),
    KX_NAMED(KX_FBWF_UNRESTOREABLE_FILE),
    KX_NAMED(KX_FBWF_FILE_READ_ONLY),
    KX_NAMED(KX_FBWF_FILE_NOT_IN_CACHE),
    KX_NAMED(KX_FBWF_EXCLUSION_NOT_FOUND),
    KX_NAMED(KX_FBWF_NOT_ENOUGH_MEMORY),
    KX_NAMED(KX_FBWF_FIND_ENTRY_FAILURE),
    KX_NAMED(KX_FBWF_UNKNOWN_ERROR),
    KX_NAMED(KX_FBWF_INVALID_ARGUMENT),
    KX_NAMED(KX_FBWF_OUT_OF_RANGE),
    KX_NAMED(KX_FBWF_OBJECT_ALREADY_EXISTS),
    KX_NAMED(KX_FBWF_INVALID_OPERATION),
    KX_NAMED(KX_FBWF_BUFFER_OVERFLOW),
    KX_NAMED(KX_FBWF_ACCESS_DENIED),
    KX_NAMED(KX_FBWF_INVALID_LOCALE),
    KX_NAMED(KX_FBWF_INVALID_SEQUENCE),
    KX_NAMED(KX_FBWF_UNABLE_TO_CONVERT),
    KX_NAMED(KX_FBWF_UNSPECIFIED),
    KX_NAMED(KX_FBWF_OUT_OF_MEMORY),
    KX_NAMED(KX_FBWF_UNEXPECTED),
};

#undef KX_NAMED

} // namespace

const wchar_t* StatusName(std::int32_t status)
{
    for (const Named& named : kNames)
        if (named.status == status)
            return named.name;
    return nullptr;
}

} // namespace fbwfctl
