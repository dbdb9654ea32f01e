/*
 * Reads JSON text into a tree of Value with one recursive-descent Parser, which keeps a read
 * offset and the current line and throws ParseError at the first fault. Any looks at the first
 * character of a value and hands off to the object, array, string, literal or number reader; each
 * leaves the offset just past what it read. Document then refuses anything after the root but
 * whitespace. Value's accessors find members by a linear scan in document order and throw when a
 * member or element is missing.
 */
#include "fbwfctl/input/JsonReader.h"

#include <cstdlib>

namespace fbwfctl::json {

namespace {

// Keeps a reference to the text, which must outlive it; `at` and `line` only ever move forward.
class Parser {
public:
    explicit Parser(const std::string& text) : text(text) {}

    Value Document()
    {
        Value value = Any();
        // Trailing whitespace is allowed; anything else after the root, such as a second value, is
        // refused.
        Blank();
        if (at != text.size())
            Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const char* what) const
    {
        // The line is where reading stopped, not where the faulty value began; for an unclosed
        // object that is the last line of the text.
        throw ParseError(line, std::string("invalid JSON: ") + what + ".");
    }

    void Blank()
    {
        // Line breaks are counted only here: a raw line break inside a string is refused, so every
        // one that matters lies in whitespace between tokens.
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            if (text[at] == '\n')
                ++line;
            ++at;
        }
    }

    // Skips whitespace first, so each caller sees the first character of the next token; running
    // out of text is a fault here.
    char Peek()
    {
        Blank();
        if (at >= text.size())
            Fail("unexpected end");
        return text[at];
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail("unexpected character");
        ++at;
    }

    // Matches an exact spelling without skipping whitespace and leaves `at` unchanged on a
    // mismatch; in "trueish" the word matches and the leftover letters fail later as unexpected
    // text.
    bool Word(const char* word)
    {
        const std::string w(word);
        if (text.compare(at, w.size(), w) != 0)
            return false;
        at += w.size();
        return true;
    }

    Value Any()
    {
        const char c = Peek();
        Value value;
        // Taken after Peek has skipped leading whitespace, so it is the line of the value's first
        // character.
        value.line = line;
        if (c == '{') {
            value.type = Value::Type::Object;
            ++at;
            if (Peek() == '}') {
                ++at;
                return value;
            }
            for (;;) {
                if (Peek() != '"')
                    Fail("expected a member name");
                std::string key = String();
                Expect(':');
                // Members keep document order; a repeated key is stored again rather than
                // replacing the first, and lookups return the first.
                value.object.emplace_back(std::move(key), Any());
                if (Peek() == ',') {
                    ++at;
                    continue;
                }
                Expect('}');
                return value;
            }
        }
        if (c == '[') {
            value.type = Value::Type::Array;
            ++at;
            if (Peek() == ']') {
                ++at;
                return value;
            }
            for (;;) {
                value.array.push_back(Any());
                if (Peek() == ',') {
                    ++at;
                    continue;
                }
                Expect(']');
                return value;
            }
        }
        if (c == '"') {
            value.type = Value::Type::String;
            value.string = String();
            return value;
        }
        if (Word("true") || Word("false")) {
            value.type = Value::Type::Bool;
            // After "false" the last four characters read are "alse", so this yields false; after
            // "true" it yields true.
            value.boolean = text.compare(at - 4, 4, "true") == 0;
            return value;
        }
        // A default Value is already Null, so a null needs only its line.
        if (Word("null"))
            return value;
        // Anything else must be a number; Number itself refuses a character that cannot start one.
        return Number();
    }

    std::size_t Digits()
    {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - start;
    }

    Value Number()
    {
        Value value;
        value.type = Value::Type::Number;
        value.line = line;
        const std::size_t start = at;
        if (text[at] != '-' && (text[at] < '0' || text[at] > '9'))
            Fail("expected a value");
        if (text[at] == '-')
            ++at;
        const std::size_t integer = at;
        const std::size_t digits = Digits();
        // Leading zeros are refused: "0" and "-0.5" pass, "01" fails, and a minus sign needs at
        // least one digit after it.
        if (digits == 0 || (text[integer] == '0' && digits > 1))
            Fail("bad number");
        value.whole = true;
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (Digits() == 0)
                Fail("bad fraction");
            value.whole = false;
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                ++at;
            if (Digits() == 0)
                Fail("bad exponent");
            value.whole = false;
        }
        const std::string literal = text.substr(start, at - start);
        // The literal has already been checked, so strtod reads all of it, and `real` is set for
        // every number.
        value.real = std::strtod(literal.c_str(), nullptr);
        // Whole numbers beyond 64 bits are kept only as real numbers.
        if (value.whole && digits > 18)
            value.whole = false;
        // At most 18 digits stays below 2^63, so strtoll cannot overflow; a 19-digit integer keeps
        // only `real`. The sign is not counted in `digits`.
        if (value.whole)
            value.number = std::strtoll(literal.c_str(), nullptr, 10);
        return value;
    }

    unsigned Hex4()
    {
        // Four characters must remain before any is read; each must be a hex digit of either case,
        // so "00e9" gives 0xE9.
        if (at + 4 > text.size())
            Fail("short \\u escape");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text[at++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return code;
    }

    // Encodes one code point as one to four bytes: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F
    // 98 80.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string String()
    {
        Expect('"');
        std::string out;
        for (;;) {
            if (at >= text.size())
                Fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(text[at++]);
            if (c == '"')
                return out;
            // Bytes of 0x80 and above are copied as they are, so UTF-8 text passes through; only
            // bytes below 0x20 are refused.
            if (c < 0x20)
                Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= text.size())
                Fail("unterminated escape");
            switch (text[at++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = Hex4();
                if (code >= 0xD800 && code < 0xDC00) {
                    if (!Word("\\u"))
                        Fail("lone high surrogate");
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low >= 0xE000)
                        Fail("bad low surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default: Fail("unknown escape");
            }
        }
    }

    const std::string& text;
    std::size_t at = 0;
    std::size_t line = 1;
};

} // namespace

const Value& Value::operator[](const std::string& key) const
{
    // Returns the first member whose name matches; it throws on a value that is not an object or
    // when no name matches.
    if (type == Type::Object)
        for (const auto& member : object)
            if (member.first == key)
                return member.second;
    throw std::runtime_error("no member \"" + key + "\"");
}

const Value& Value::operator[](std::size_t index) const
{
    if (type != Type::Array || index >= array.size())
        throw std::runtime_error("no element " + std::to_string(index));
    return array[index];
}

bool Value::Has(const std::string& key) const
{
    // The parser fills `object` only for objects, so on any other value this is false.
    for (const auto& member : object)
        if (member.first == key)
            return true;
    return false;
}

std::size_t Value::Size() const
{
    // Counts the elements of an array and the members of anything else, which is zero for a scalar
    // built by the parser.
    return type == Type::Array ? array.size() : object.size();
}

Value Parse(const std::string& text)
{
    // The parser only borrows the text, so a temporary is enough for the call.
    return Parser(text).Document();
}

} // namespace fbwfctl::json
