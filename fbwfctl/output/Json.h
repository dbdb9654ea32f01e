#pragma once
// The tool's JSON output, built with nlohmann/json. Members keep the order
// they are written in, so that a document reads like the table it stands
// for. Strings are UTF-8 inside; the tool's text is UTF-16.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fbwfctl {

using Json = nlohmann::ordered_json;

Json JsonString(const std::wstring& text);
Json JsonStrings(const std::vector<std::wstring>& texts);
// With at most two decimals, e.g. 12.5: a percentage for people and scripts.
Json JsonDecimal(double value);

// Now, as JSON gives a time: ISO 8601 in UTC with its zone,
// 2026-12-13T12:20:04Z, which scripts compare and sort as text.
std::wstring UtcTimeText();

// Indented for people, or on one line for a stream of documents, one a line
// ("JSON lines").
enum class JsonLayout { Indented, OneLine };

// The document's text, ended by a line break.
std::wstring JsonText(const Json& document, JsonLayout layout = JsonLayout::Indented);

} // namespace fbwfctl
