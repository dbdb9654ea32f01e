#pragma once
// Builds indented JSON text. Strings are escaped for JSON; the text is
// UTF-16 here and leaves the tool as UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace fbwfctl {

class JsonWriter {
public:
    // Indented for people, or on one line for a stream of documents, one a
    // line ("JSON lines").
    enum class Layout { Indented, OneLine };
    explicit JsonWriter(Layout layout = Layout::Indented) : layout(layout) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of the enclosing object.
    JsonWriter& Key(const wchar_t* name);

    JsonWriter& String(const std::wstring& value);
    JsonWriter& Strings(const std::vector<std::wstring>& values); // an array
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Number(std::uint64_t value);
    // With two decimals, e.g. 12.50.
    JsonWriter& Decimal(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The finished text, ended by a line break.
    std::wstring Text() const { return text + L"\n"; }
    // Takes what has been written so far, for writing long output in parts.
    std::wstring TakeText();

private:
    void BeforeValue();
    void Close(wchar_t bracket);
    void NewLine();

    struct Level {
        std::size_t members = 0;
    };
    Layout layout;
    std::wstring text;
    std::vector<Level> levels;
    bool afterKey = false;
};

std::wstring JsonEscaped(const std::wstring& value);

} // namespace fbwfctl
