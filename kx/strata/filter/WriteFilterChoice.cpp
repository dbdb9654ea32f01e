#include "kx/strata/filter/WriteFilter.h"

#include "kx/strata/fbwf/FbwfWriteFilter.h"
#include "kx/strata/util/FbwfLibHolder.h"

namespace kx::strata::filter {

const WriteFilter& GetWriteFilter()
{
    // The holder is built once and kept; the write filter over it holds
    // nothing more than a reference.
    static const fbwf::FbwfWriteFilter fileBasedFilter(util::GetFbwfLibHolder());
    return fileBasedFilter;
}

} // namespace kx::strata::filter
