#include "fbwfctl/output/StatusName.h"

#include "kxfbwfapi.h"

namespace fbwfctl {

namespace {

struct Named {
    std::int32_t status;
    const wchar_t* name;
};

// The header's own list, so that a status added there is named here too.
// clang-format off
#define KX_NAMED(status) {status, L## #status},
const Named kNames[] = {KX_FBWF_STATUS_LIST(KX_NAMED)};
#undef KX_NAMED
// clang-format on

} // namespace

const wchar_t* StatusName(std::int32_t status)
{
    for (const Named& named : kNames)
        if (named.status == status)
            return named.name;
    return nullptr;
}

} // namespace fbwfctl
