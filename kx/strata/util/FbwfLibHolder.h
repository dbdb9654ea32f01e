#pragma once
// The 24 functions of fbwflib.dll, resolved once for the life of the process.
#include "kx/strata/util/FbwfFunctions.h"

namespace kx::orka::osdep {
class SharedLibrary;
}

namespace kx::strata::util {

class FbwfLibHolder {
public:
    FbwfLibHolder(); // throws WFLibNotLoaded or WFLibFunctionNotGot
    FbwfLibHolder(const FbwfLibHolder&) = delete;
    FbwfLibHolder& operator=(const FbwfLibHolder&) = delete;
    virtual ~FbwfLibHolder() = default;

#define KX_FBWF_MEMBER(name, type) type name;
    KX_FBWF_FUNCTIONS(KX_FBWF_MEMBER)
#undef KX_FBWF_MEMBER
};

// The process-wide holder, built on first use. A failed build leaves nothing
// behind, so the next call tries again; once built it is kept for good.
const FbwfLibHolder& GetFbwfLibHolder();

// Address of `name` in the write-filter library, or WFLibNotLoaded /
// WFLibFunctionNotGot.
void* ResolveFbwfFunction(const orka::osdep::SharedLibrary& library, const char* name);

} // namespace kx::strata::util
