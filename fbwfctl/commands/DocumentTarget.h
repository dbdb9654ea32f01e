#pragma once
// A configuration document's volumes as volumes of this machine, each once
// whatever name the document gives it; apply carries the result out, diff
// compares it with a session.
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/input/ConfigurationDocument.h"
#include "fbwfctl/model/Volume.h"

namespace fbwfctl {

// A volume of the document, mapped to a volume of this machine.
struct TargetVolume {
    Volume volume;
    std::optional<std::vector<std::wstring>> exclusions; // absent: left as they are
};

// The document as apply carries it out.
struct Target {
    DesiredConfig settings;                           // the filter and the cache; volumes as below
    std::optional<std::vector<TargetVolume>> volumes; // present: exactly these are protected
};

// The volumes the document names, in its order; none when it leaves them out.
std::vector<Volume> NamedVolumes(const Target& target);

// Reads the document in a file, "-" for standard input, for the write filter
// the command manages: its cache threshold must be in that filter's range.
DesiredConfig ReadDocumentFor(const CommandContext& context, const std::wstring& path);

// `path` is the document as messages name it. A volume that maps to none of
// this machine's, or one named twice, is a usage error naming its line.
Target ResolveTarget(const CommandContext& context, const std::wstring& path, const DesiredConfig& desired,
                     const VolumeMap& map);
// The warnings about the exclusions a document gives in another form than
// the documented one (Logs, C:\Logs, \Logs\).
std::vector<std::wstring> DocumentWarnings(const Target& target, const std::wstring& path);

} // namespace fbwfctl
