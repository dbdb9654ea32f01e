#include "fbwfctl/input/FileList.h"

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/input/InputFile.h"
#include "fbwfctl/model/ArgumentText.h"

namespace fbwfctl {

namespace {

std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

ListLine ParseLine(const std::wstring& usage, const std::wstring& line, std::size_t number, std::size_t minFields,
                   std::size_t maxFields, const wchar_t* form)
{
    const std::wstring where = LineLabel(number);
    // A host string ends at a NUL: the rest of the path would be lost.
    if (line.find(L'\0') != std::wstring::npos)
        ThrowUsage(usage, where + L"holds a NUL character.");
    ListLine parsed{number, Fields(line)};
    const std::size_t count = parsed.fields.size();
    if (count < minFields || count > maxFields)
        ThrowUsage(usage, where + L"expected " + form + L", got " + std::to_wstring(count) +
                              (count == 1 ? L" field." : L" fields."));
    for (std::size_t i = 0; i < 2; ++i)
        if (!IsAnsiRepresentable(parsed.fields[i]))
            ThrowUsage(usage, where + L"\"" + parsed.fields[i] +
                                  L"\" holds characters that the system code page cannot carry.");
    const std::wstring pathProblem = PathProblem(parsed.fields[1]);
    if (!pathProblem.empty())
        ThrowUsage(usage, where + pathProblem);
    return parsed;
}

} // namespace

std::wstring LineLabel(std::size_t number)
{
    return L"line " + std::to_wstring(number) + L": ";
}

std::vector<ListLine> ReadListLines(const std::wstring& usage, const std::wstring& listFile, std::size_t minFields,
                                    std::size_t maxFields, const wchar_t* form)
{
    const std::string bytes = ReadInputFile(usage, listFile);
    std::vector<ListLine> lines;
    std::size_t start = 0;
    for (std::size_t number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        const std::optional<std::wstring> line = FromUtf8(bytes.data() + start, length);
        if (!line)
            ThrowUsage(usage, LineLabel(number) + L"not UTF-8 text.");
        if (!line->empty())
            lines.push_back(ParseLine(usage, *line, number, minFields, maxFields, form));
        start = end + 1;
    }
    return lines;
}

} // namespace fbwfctl
