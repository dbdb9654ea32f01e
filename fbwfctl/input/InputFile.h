#pragma once
// The files a command reads its input from: a configuration document, a list
// of files to cache. One that cannot be read to its end is a usage error
// that says why.
#include <string>

#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

std::string ReadInputFile(const CommandContext& context, const std::wstring& path);
std::string ReadStandardInput(const CommandContext& context);

} // namespace fbwfctl
