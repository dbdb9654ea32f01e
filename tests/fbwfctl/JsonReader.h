#pragma once
// A small, strict JSON reader for checking the tool's --json output: it
// rejects what a JSON parser must reject (raw control characters in strings,
// trailing text, bad escapes), so a writer fault shows up as a parse failure.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t number = 0; // the tool prints whole numbers only
    std::string string;      // UTF-8
    std::vector<Value> array;
    std::vector<std::pair<std::string, Value>> object;

    // Member of an object; throws when it is missing.
    const Value& operator[](const std::string& key) const;
    const Value& operator[](std::size_t index) const;
    bool Has(const std::string& key) const;
    std::size_t Size() const;
};

// Throws std::runtime_error naming the offset of the first fault.
Value Parse(const std::string& text);

} // namespace json
