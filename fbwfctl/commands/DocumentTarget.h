#pragma once
// A configuration document's volumes as volumes of this machine, each once
// whatever name the document gives it; apply carries the result out, diff
// compares it with a session.
#include <string>

#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/ApplyPlan.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/ConfigurationDocument.h"

namespace fbwfctl {

// `path` is the document as messages name it. A volume that maps to none of
// this machine's, or one named twice, is a usage error naming its line.
Target ResolveTarget(const CommandContext& context, const std::wstring& path, const DesiredConfig& desired,
                     const VolumeMap& map);
// The warnings about the exclusions a document gives in another form than
// the documented one (Logs, C:\Logs, \Logs\).
std::vector<std::wstring> DocumentWarnings(const Target& target, const std::wstring& path);

} // namespace fbwfctl
