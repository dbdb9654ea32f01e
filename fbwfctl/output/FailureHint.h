#pragma once
// What a person can do about a refusal, beyond the library's description.
#include <string>

#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

// Whether the write filter's library could not be used at all: no
// fbwflib.dll, or one without the write filter's functions.
bool IsMissingWriteFilter(const ApiFailure& failure);

// Whether the library refused an argument: a mistake on the command line,
// like the tool's own usage errors.
bool IsRefusedArgument(const ApiFailure& failure);

// One paragraph, or empty when the description says it all.
std::wstring HintFor(const ApiFailure& failure);

} // namespace fbwfctl
