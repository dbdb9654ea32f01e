#pragma once
// sim fail where the library manages UWF: the stand-in's planned failures of
// WMI methods.
#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

void RunSimFailUwf(CommandContext& context);

} // namespace fbwfctl
