#pragma once
// One run of fbwfctl: parse, load what the command needs, run it, and turn
// every failure into a message and an exit code.
#include <string>
#include <vector>

#include "fbwfctl/output/Output.h"

namespace fbwfctl {

// The words after the program name; returns the exit code (see ToolError.h).
int Run(const std::vector<std::wstring>& words, Output& output);

} // namespace fbwfctl
