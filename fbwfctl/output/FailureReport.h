#pragma once
// How a failed run tells about itself: a line on standard error, or, with
// --json, one JSON document on standard output like every other run.
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Output.h"

namespace fbwfctl {

void ReportFailure(Output& output, bool json, const ToolError& failure);

} // namespace fbwfctl
