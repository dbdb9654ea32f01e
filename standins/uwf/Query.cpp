/*
 * Parses the small WQL subset into a Query and tests objects against it. Words splits the text one
 * word at a time as ParseQuery asks. ParseQuery drives it through SELECT, the property list
 * (checked but not kept), FROM, the class name and an optional WHERE of property = value
 * conditions joined by AND. Matches checks each condition against an object through KeyMatches, so
 * quoting rules follow the property's CIM type.
 */
#include "Query.h"

#include <cwctype>

#include "ObjectPath.h"

namespace uwfsim {

namespace {

// Splits a query into words: names, quoted strings (kept with their quote
// character first), and the signs = and ,.
class Words {
public:
    // Only a reference is held, so the text must outlive the Words object.
    explicit Words(const std::wstring& text) : text(text) {}

    // The next word; empty at the end. `quoted` tells a string.
    std::optional<std::wstring> Next(bool& quoted)
    {
        quoted = false;
        while (at < text.size() && std::iswspace(text[at]))
            ++at;
        // The end of the text is an empty, unquoted word; an empty string literal also comes back
        // empty but with `quoted` set, which is how callers tell the two apart.
        if (at == text.size())
            return std::wstring();
        const wchar_t c = text[at];
        if (c == L'=' || c == L',' || c == L'*')
            return std::wstring(1, text[at++]);
        if (c == L'\'' || c == L'"') {
            std::wstring value;
            for (++at; at < text.size(); ++at) {
                if (text[at] == c) {
                    ++at;
                    quoted = true;
                    return value;
                }
                if (text[at] == L'\\' && at + 1 < text.size())
                    ++at;
                value += text[at];
            }
            return std::nullopt; // a string that never ends
        }
        const std::size_t start = at;
        // A name also stops at a quote, so a'b' reads as the name a followed by the string b.
        while (at < text.size() && !std::iswspace(text[at]) && text[at] != L'=' && text[at] != L',' &&
               text[at] != L'\'' && text[at] != L'"')
            ++at;
        return text.substr(start, at - start);
    }

private:
    const std::wstring& text;
    std::size_t at = 0;
};

bool Is(const std::optional<std::wstring>& word, const wchar_t* expected)
{
    return word && SameName(*word, expected);
}

} // namespace

std::optional<Query> ParseQuery(const std::wstring& text)
{
    Words words(text);
    bool quoted = false;
    if (!Is(words.Next(quoted), L"SELECT"))
        return std::nullopt;
    // The selected properties: * or names parted by commas.
    std::optional<std::wstring> word = words.Next(quoted);
    while (true) {
        // Each list entry must be a name or *, so SELECT a,,b and SELECT , both fail.
        if (!word || word->empty() || quoted || *word == L",")
            return std::nullopt;
        word = words.Next(quoted);
        if (!Is(word, L","))
            break;
        word = words.Next(quoted);
    }
    if (!Is(word, L"FROM"))
        return std::nullopt;
    Query query;
    word = words.Next(quoted);
    if (!word || word->empty() || quoted)
        return std::nullopt;
    query.className = *word;
    word = words.Next(quoted);
    // The text ends right after the class name, which makes a query without WHERE.
    if (word && word->empty())
        return query;
    if (!Is(word, L"WHERE"))
        return std::nullopt;
    while (true) {
        Condition condition{};
        const std::optional<std::wstring> property = words.Next(quoted);
        if (!property || property->empty() || quoted)
            return std::nullopt;
        condition.property = *property;
        if (!Is(words.Next(quoted), L"="))
            return std::nullopt;
        const std::optional<std::wstring> value = words.Next(quoted);
        // A value may be an empty quoted string but may not be missing.
        if (!value || (value->empty() && !quoted))
            return std::nullopt;
        condition.value = *value;
        condition.quoted = quoted;
        query.conditions.push_back(condition);
        word = words.Next(quoted);
        if (word && word->empty() && !quoted)
            return query;
        if (!Is(word, L"AND"))
            return std::nullopt;
    }
}

bool Matches(const Query& query, WbemObject& object)
{
    for (const Condition& condition : query.conditions) {
        CIMTYPE type = 0;
        // Get fails for a property the class lacks, which makes the object fail to match; it also
        // supplies the CIM type that KeyMatches needs.
        if (FAILED(object.Get(condition.property.c_str(), 0, nullptr, &type, nullptr)))
            return false;
        const Variant* value = object.Value(condition.property);
        // A string property needs a quoted value and any other type an unquoted one, so
        // DriveLetter = C: matches nothing.
        if (!value || !KeyMatches({condition.property, condition.value, condition.quoted}, *value, type))
            return false;
    }
    return true;
}

} // namespace uwfsim
