#pragma once
// A volume named on the command line or in a document, taken as a volume of
// this machine. A name that maps to none is a mistake of the person who
// typed it: told as a usage error before anything changes, never handed to
// the write filter to guess at.
#include <string>

#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

// What is wrong with a volume's name that maps to no volume here.
std::wstring UnknownVolumeProblem(const std::wstring& name);
// The volume `name` names; a usage error of the command when none.
Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, const std::wstring& name);
// The volume of the argument at `index`.
Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, std::size_t index);

} // namespace fbwfctl
