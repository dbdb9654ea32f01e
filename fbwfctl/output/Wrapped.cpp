/*
 * Breaks text into lines no wider than a given width. Wrapped splits the text at line breaks and
 * hands each paragraph to WrappedParagraph, which packs blank-separated words greedily. Runs of
 * blanks collapse to one space, leading and trailing blanks vanish, and even an empty paragraph
 * yields one line break.
 */
#include "fbwfctl/output/Wrapped.h"

#include <cwctype>

// Split by hand: a string stream would bring the C++ runtime's locale
// machinery, half the tool's size, into the executable.
namespace fbwfctl {

namespace {

std::wstring WrappedParagraph(const std::wstring& paragraph, std::size_t width)
{
    std::wstring lines, line;
    for (std::size_t start = 0; start < paragraph.size();) {
        if (iswspace(paragraph[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < paragraph.size() && !iswspace(paragraph[end]))
            ++end;
        const std::wstring word = paragraph.substr(start, end - start);
        start = end;
        // Example: at width 10, line "hello" and word "world" need 5+1+5=11, so "hello" is flushed
        // first. An empty line is never flushed, so an over-long word stays alone on its line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + L"\n";
            line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
    }
    return lines + line + L"\n";
}

} // namespace

std::wstring Wrapped(const std::wstring& text, std::size_t width)
{
    std::wstring wrapped;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        wrapped += WrappedParagraph(text.substr(start, end - start), width);
        // At the last paragraph, end+1 passes the size and ends the loop, so a text ending in a
        // line break gets no extra empty line.
        start = end + 1;
    }
    return wrapped;
}

} // namespace fbwfctl
