#pragma once
// A volume named on the command line or in a document, taken as a volume of
// this machine. A name that maps to none is a mistake of the person who
// typed it: told as a usage error before anything changes, never handed to
// the write filter to guess at. The one exception is a name the write
// filter lists itself, such as the device name of an unplugged drive: the
// machine's own state is never refused.
#include <optional>
#include <string>

#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Commands.h"

namespace fbwfctl {

// What is wrong with a volume's name that maps to no volume here.
std::wstring UnknownVolumeProblem(const std::wstring& name);
// The volume the write filter lists, in either session, by this very name
// (in any case); nothing when it lists none so.
std::optional<Volume> ListedVolume(FbwfApi& api, const VolumeMap& map, const std::wstring& name);
// The volume `name` names, or one the write filter lists by that name; a
// usage error of the command when none.
Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, const std::wstring& name);
// The volume of the argument at `index`; on the command line a bare drive
// letter (C), as fbwfmgr takes it, names the volume of C: too.
Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, std::size_t index);

} // namespace fbwfctl
