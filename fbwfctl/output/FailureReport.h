#pragma once
// How a failed run tells about itself: a line on standard error, or, with
// --json, one JSON document on standard output like every other run.
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Output.h"

namespace fbwfctl {

// `members` go beside "ok" and "error" in the JSON document, such as
// check's "level".
void ReportFailure(Output& output, bool json, const ToolError& failure, const Json& members = Json::object());

} // namespace fbwfctl
