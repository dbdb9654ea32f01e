#include "fbwfctl/input/JsonDocument.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace fbwfctl::json {

namespace {

// Walks the text for the parser and remembers how far it has read, which is
// where the parser stands when it reports a value.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* consumed) : at(at), consumed(consumed) {}
    reference operator*() const { return *at; }
    CountingIterator& operator++()
    {
        ++at;
        ++*consumed;
        return *this;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
    bool operator!=(const CountingIterator& other) const { return at != other.at; }

private:
    const char* at;
    std::size_t* consumed;
};

// Builds the document from the parser's events, noting the line of each
// value and refusing what the parser itself lets through.
class Builder : public nlohmann::json_sax<Json> {
public:
    Builder(const std::string& text, const std::size_t& consumed, Document& document)
        : text(text), consumed(consumed), document(document)
    {
    }

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t&) override { return false; } // not in JSON text
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override
    {
        Level& level = levels.back();
        const std::size_t line = LineHere();
        const auto [earlier, added] = level.keyLines.emplace(name, line);
        if (!added)
            throw ParseError(
                line, "key \"" + name + "\" is given twice, first on line " + std::to_string(earlier->second) + ".",
                PointerTo(level.pointer, name));
        level.key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& fault) override
    {
        throw ParseError(LineAt(position == 0 ? 0 : position - 1), "invalid JSON: " + Reason(fault.what()));
    }

private:
    struct Level {
        Json* container;
        std::string pointer;
        std::string key;                                       // of the member being read
        std::unordered_map<std::string, std::size_t> keyLines; // objects only
    };

    // The parser's own words without its prefix and position, which the
    // line says better.
    static std::string Reason(std::string what)
    {
        const std::size_t bracket = what.find("] ");
        if (what.compare(0, 1, "[") == 0 && bracket != std::string::npos)
            what.erase(0, bracket + 2);
        const std::size_t colon = what.find(": ");
        if (what.compare(0, 11, "parse error") == 0 && colon != std::string::npos)
            what.erase(0, colon + 2);
        // The bytes last read may be no text at all (a byte that is not
        // UTF-8); the line says where they are.
        const std::size_t lastRead = what.find("; last read: ");
        if (lastRead != std::string::npos)
            what.erase(lastRead, what.find("; expected", lastRead) - lastRead);
        return what;
    }

    std::size_t LineAt(std::size_t offset) const
    {
        const std::size_t end = std::min(offset, text.size());
        return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + end, '\n'));
    }

    // The line of the token just read. A number is read one character past
    // its end, so the last character read may be the line break after it.
    std::size_t LineHere()
    {
        const std::size_t last = consumed == 0 ? 0 : consumed - 1;
        lineCount += static_cast<std::size_t>(
            std::count(text.begin() + std::min(counted, last), text.begin() + std::max(counted, last), '\n'));
        counted = std::max(counted, last);
        return 1 + lineCount;
    }

    std::string NextPointer() const
    {
        if (levels.empty())
            return std::string();
        const Level& level = levels.back();
        return level.container->is_object() ? PointerTo(level.pointer, level.key)
                                            : PointerTo(level.pointer, level.container->size());
    }

    Json* Place(Json value)
    {
        if (levels.empty()) {
            document.root = std::move(value);
            return &document.root;
        }
        Level& level = levels.back();
        if (level.container->is_object())
            return &((*level.container)[level.key] = std::move(value));
        level.container->push_back(std::move(value));
        return &level.container->back();
    }

    bool Add(Json value)
    {
        document.lines.emplace(NextPointer(), LineHere());
        Place(std::move(value));
        return true;
    }

    bool Open(Json container)
    {
        const std::size_t line = LineHere();
        if (levels.size() >= kMaxDepth)
            throw ParseError(line, "the document is nested deeper than " + std::to_string(kMaxDepth) + " levels.");
        std::string pointer = NextPointer();
        document.lines.emplace(pointer, line);
        levels.push_back({Place(std::move(container)), std::move(pointer), std::string(), {}});
        return true;
    }

    bool Close()
    {
        levels.pop_back();
        return true;
    }

    const std::string& text;
    const std::size_t& consumed;
    Document& document;
    std::vector<Level> levels;
    std::size_t counted = 0;   // how far lineCount has counted
    std::size_t lineCount = 0; // line breaks before `counted`
};

std::string Escaped(const std::string& key)
{
    std::string escaped;
    for (const char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

std::size_t Document::LineOf(const std::string& pointer) const
{
    const auto found = lines.find(pointer);
    return found == lines.end() ? 1 : found->second;
}

std::string PointerTo(const std::string& parent, const std::string& key)
{
    return parent + "/" + Escaped(key);
}

std::string PointerTo(const std::string& parent, std::size_t index)
{
    return parent + "/" + std::to_string(index);
}

Document Parse(const std::string& utf8)
{
    // The parser takes a NUL byte for the end of the text, which would hide
    // what follows it.
    const std::size_t nul = utf8.find('\0');
    if (nul != std::string::npos)
        throw ParseError(1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + nul, '\n')),
                         "invalid JSON: a NUL byte.");
    Document document;
    std::size_t consumed = 0;
    Builder builder(utf8, consumed, document);
    const char* begin = utf8.data();
    Json::sax_parse(CountingIterator(begin, &consumed), CountingIterator(begin + utf8.size(), &consumed), &builder);
    return document;
}

} // namespace fbwfctl::json
