#pragma once
// A JSON document as a person or a script wrote it, read with nlohmann/json
// and strictly: a key given twice is refused (naming both lines), so is a
// document nested deeper than any the tool reads, and every value keeps the
// line it starts on, so that a mistake can be found in the file.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "fbwfctl/output/Json.h"

namespace fbwfctl::json {

// Deeper than any document of the tool, shallow enough to never strain the
// stack of the code that walks it.
constexpr std::size_t kMaxDepth = 64;

// A document that does not read: bad JSON, or JSON that its reader cannot
// take. `what` is "line N: " and the problem, in UTF-8; the pointer (e.g.
// /volumes/0/exclusions/2) names the value at fault, empty when the fault
// is in the JSON itself.
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, const std::string& problem, std::string pointer = std::string())
        : std::runtime_error("line " + std::to_string(line) + (pointer.empty() ? "" : ", " + pointer) + ": " + problem),
          line(line), pointer(std::move(pointer)), problem(problem)
    {
    }
    std::size_t Line() const { return line; }
    const std::string& Pointer() const { return pointer; }
    const std::string& Problem() const { return problem; }

private:
    std::size_t line;
    std::string pointer;
    std::string problem;
};

struct Document {
    Json root;
    // The line each value starts on, by its JSON Pointer ("" for the root).
    std::unordered_map<std::string, std::size_t> lines;

    std::size_t LineOf(const std::string& pointer) const;
};

// Throws ParseError naming the line of the first fault.
Document Parse(const std::string& utf8);

// The JSON Pointer of a member or an element below `parent`.
std::string PointerTo(const std::string& parent, const std::string& key);
std::string PointerTo(const std::string& parent, std::size_t index);

} // namespace fbwfctl::json
