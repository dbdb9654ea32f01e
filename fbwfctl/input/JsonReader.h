#pragma once
// A small, strict JSON reader: for the documents that "apply" reads, and for
// the tests that check the tool's --json output. It rejects what a JSON
// parser must reject (raw control characters in strings, trailing text, bad
// escapes), so a writer fault shows up as a parse failure, and it tells the
// line of every value, so that a person can find a mistake in a file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fbwfctl::json {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t number = 0; // a whole number, when `whole`
    double real = 0;         // every number
    bool whole = false;
    std::string string; // UTF-8
    std::vector<Value> array;
    std::vector<std::pair<std::string, Value>> object;
    std::size_t line = 0; // where the value starts, from 1

    // Member of an object; throws when it is missing.
    const Value& operator[](const std::string& key) const;
    const Value& operator[](std::size_t index) const;
    bool Has(const std::string& key) const;
    std::size_t Size() const;
};

// A document that does not read: bad JSON, or JSON that its reader cannot
// take. `what` is "line N: " and the problem, in UTF-8.
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line), problem(what)
    {
    }
    std::size_t Line() const { return line; }
    const std::string& Problem() const { return problem; }

private:
    std::size_t line;
    std::string problem;
};

// Throws ParseError naming the line of the first fault.
Value Parse(const std::string& text);

} // namespace fbwfctl::json
