#pragma once
// Warnings beside a command's result, about what the machine or a document
// holds: on standard error in text, each on its own lines; with --json the
// command puts them in its document's "warnings" list instead, so that
// standard output stays one document.
#include <string>
#include <vector>

#include "fbwfctl/model/Configuration.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Output.h"

namespace fbwfctl {

void WriteWarnings(TextSink& err, const std::vector<std::wstring>& warnings);
// The warning about a volume the write filter lists but would not answer
// for in `where` (e.g. "the next session"); empty when it answered.
std::wstring UnavailableVolumeWarning(const VolumeConfig& volume, const std::wstring& where);
// What a session's configuration warns of: unusual exclusions and volumes
// the write filter would not answer for.
std::vector<std::wstring> SessionWarnings(const SessionConfig& session, const std::wstring& where);

} // namespace fbwfctl
