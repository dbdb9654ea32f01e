/*
 * Builds JSON text piece by piece: every value method first calls BeforeValue, which takes the
 * comma and line break a value needs from the stack of open containers (levels) and the afterKey
 * flag, and Close pops a level. Callers must pair each Begin with its End and put a Key before
 * each member of an object, as the writer does not check either rule.
 */
#include "fbwfctl/output/JsonWriter.h"

#include <cstdio>

namespace fbwfctl {

std::wstring JsonEscaped(const std::wstring& value)
{
    std::wstring escaped = L"\"";
    for (const wchar_t c : value) {
        switch (c) {
        case L'"': escaped += L"\\\""; break;
        case L'\\': escaped += L"\\\\"; break;
        case L'\b': escaped += L"\\b"; break;
        case L'\f': escaped += L"\\f"; break;
        case L'\n': escaped += L"\\n"; break;
        case L'\r': escaped += L"\\r"; break;
        case L'\t': escaped += L"\\t"; break;
        default:
            if (c < 0x20) {
                wchar_t code[8];
                swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(c));
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped + L"\"";
}

void JsonWriter::NewLine()
{
    if (layout == Layout::OneLine)
        return;
    text += L"\n";
    text.append(levels.size() * 2, L' ');
}

void JsonWriter::BeforeValue()
{
    // A value right after its Key stays on the key's line with no comma; clearing the flag lets
    // the next member get its comma.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!levels.empty()) {
        // The post-increment gives the first member (count 0) no comma and every later one a
        // comma; OneLine adds a space since no line break follows.
        if (levels.back().members++ > 0)
            text += layout == Layout::OneLine ? L", " : L",";
        NewLine();
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    text += L"{";
    levels.push_back({});
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    text += L"[";
    levels.push_back({});
    return *this;
}

void JsonWriter::Close(wchar_t bracket)
{
    // An empty container closes at once as "{}" or "[]"; otherwise the level is popped first, so
    // the bracket goes on a new line at the parent's indent.
    const bool empty = levels.back().members == 0;
    levels.pop_back();
    if (!empty)
        NewLine();
    text += bracket;
}

JsonWriter& JsonWriter::EndObject()
{
    Close(L'}');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(L']');
    return *this;
}

JsonWriter& JsonWriter::Key(const wchar_t* name)
{
    BeforeValue();
    text += JsonEscaped(name) + L": ";
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::wstring& value)
{
    BeforeValue();
    text += JsonEscaped(value);
    return *this;
}

JsonWriter& JsonWriter::Strings(const std::vector<std::wstring>& values)
{
    BeginArray();
    for (const std::wstring& value : values)
        String(value);
    return EndArray();
}

JsonWriter& JsonWriter::Number(std::int64_t value)
{
    BeforeValue();
    text += std::to_wstring(value);
    return *this;
}

JsonWriter& JsonWriter::Number(std::uint64_t value)
{
    BeforeValue();
    text += std::to_wstring(value);
    return *this;
}

JsonWriter& JsonWriter::Decimal(double value)
{
    BeforeValue();
    wchar_t number[64];
    swprintf(number, 64, L"%.2f", value);
    text += number;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    text += value ? L"true" : L"false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    text += L"null";
    return *this;
}

// Only the text is emptied: levels and afterKey stay, so writing goes on inside the open
// structure; unlike Text, no line break is added.
std::wstring JsonWriter::TakeText()
{
    std::wstring taken;
    taken.swap(text);
    return taken;
}

} // namespace fbwfctl
