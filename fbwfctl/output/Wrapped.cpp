#include "fbwfctl/output/Wrapped.h"

#include <sstream>

namespace fbwfctl {

namespace {

std::wstring WrappedParagraph(const std::wstring& paragraph, std::size_t width)
{
    std::wstring lines, line;
    std::wistringstream words(paragraph);
    for (std::wstring word; words >> word;) {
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
    std::wistringstream paragraphs(text);
    for (std::wstring paragraph; std::getline(paragraphs, paragraph);)
        wrapped += WrappedParagraph(paragraph, width);
    return wrapped;
}

} // namespace fbwfctl
