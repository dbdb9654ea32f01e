#pragma once
// The configuration document of export and apply: the next session's filter,
// cache settings, and protected volumes with their exclusions, as JSON. A
// person may write one, so every mistake is told with its line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <string>
#include <vector>
#include "fbwfctl/input/JsonDocument.h"
#include "fbwfctl/model/Configuration.h"
#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

// A field left out of a document leaves that part of the machine as it is.
struct DesiredVolume {
    std::wstring name;
    std::optional<std::vector<std::wstring>> exclusions;
    std::size_t line = 0; // where the document names it
};

struct DesiredConfig {
    std::optional<bool> filterEnabled;
    std::optional<std::uint16_t> thresholdMegabytes; // within the range the document was read with
    std::optional<bool> compression;
    std::optional<bool> preallocation;
    std::optional<std::vector<DesiredVolume>> volumes; // present: exactly these are protected
};

// Reads a document in UTF-8; throws json::ParseError, with a message in
// UTF-8, for JSON that is not such a document too, and for a cache threshold
// outside `thresholds`, the range of the write filter it is meant for.
DesiredConfig ReadDocument(const std::string& utf8, const ThresholdRange& thresholds);
// Reads the document in a file, "-" for standard input; a mistake in it is a
// usage error naming the file, the line and the place.
DesiredConfig ReadDocumentFile(const std::wstring& usage, const std::wstring& path, const ThresholdRange& thresholds);
// The document's file as messages name it: "standard input" for "-".
std::wstring DocumentName(const std::wstring& path);
// The document of a session's configuration, as export prints it: every
// field, the protected volumes only.
std::wstring WriteDocument(const SessionConfig& session);

} // namespace fbwfctl
