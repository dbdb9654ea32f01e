#pragma once
// apply's changes as the records scripts read.
#include <vector>

#include "fbwfctl/model/Change.h"
#include "fbwfctl/output/Json.h"

namespace fbwfctl {

Json ChangeJson(const Change& change);
Json ChangesJson(const std::vector<Change>& changes);

} // namespace fbwfctl
