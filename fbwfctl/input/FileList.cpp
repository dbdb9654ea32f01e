/*
 * Reads a tab-separated list of files line by line. ReadListLines splits the input at LF, drops a
 * trailing CR, decodes each line as UTF-8 and skips blank and # lines. ParseLine then splits at
 * tabs and undoes @tsv escapes when PATH starts with two backslashes. It also checks the field
 * count, the code page and the path. Line numbers count every physical line, skipped ones too, so
 * messages match what an editor shows.
 */
#include "fbwfctl/input/FileList.h"

#include <optional>

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/input/InputFile.h"
#include "fbwfctl/model/ArgumentText.h"

namespace fbwfctl {

namespace {

std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    // Every tab starts a new field, so "a\t\tb" gives three fields with an empty middle one, and a
    // line without tabs gives one field.
    for (std::size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// A field as jq's @tsv escapes it; nothing when it holds an escape that @tsv
// does not write.
std::optional<std::wstring> Unescaped(const std::wstring& field)
{
    std::wstring text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != L'\\') {
            text += field[i];
            continue;
        }
        // A backslash at the very end reads as NUL and is refused with the other unknown escapes.
        const wchar_t next = i + 1 < field.size() ? field[++i] : L'\0';
        switch (next) {
        case L'\\': text += L'\\'; break;
        case L't': text += L'\t'; break;
        case L'n': text += L'\n'; break;
        case L'r': text += L'\r'; break;
        default: return std::nullopt;
        }
    }
    return text;
}

bool IsTsvEscaped(const std::vector<std::wstring>& fields)
{
    // Tested on the raw field before unescaping, where an escaped single backslash shows as two.
    return fields.size() >= 2 && fields[1].compare(0, 2, L"\\\\") == 0;
}

void Unescape(const std::wstring& usage, const std::wstring& where, std::vector<std::wstring>& fields)
{
    for (std::wstring& field : fields) {
        const std::optional<std::wstring> text = Unescaped(field);
        if (!text)
            ThrowUsage(usage, where + L"\"" + field +
                                  L"\" holds a backslash that is not one of the escapes \\\\, \\t, \\n or \\r, "
                                  L"which the line's doubled backslashes call for.");
        field = *text;
    }
}

bool IsSkipped(const std::wstring& line)
{
    // An empty line or one of only spaces and tabs is skipped. The # must be the very first
    // character, so an indented # line is parsed as a file line.
    return line.find_first_not_of(L" \t") == std::wstring::npos || line[0] == L'#';
}

ListLine ParseLine(const std::wstring& usage, const std::wstring& line, std::size_t number, std::size_t minFields,
                   std::size_t maxFields, const wchar_t* form)
{
    const std::wstring where = LineLabel(number);
    // A host string ends at a NUL: the rest of the path would be lost.
    if (line.find(L'\0') != std::wstring::npos)
        ThrowUsage(usage, where + L"holds a NUL character.");
    ListLine parsed{number, Fields(line)};
    // Unescaping comes before counting, so an escaped \t inside a field does not split it.
    if (IsTsvEscaped(parsed.fields))
        Unescape(usage, where, parsed.fields);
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

std::wstring ListName(const std::wstring& listFile)
{
    return listFile == L"-" ? L"standard input" : listFile;
}

std::wstring LineLabel(std::size_t number)
{
    return L"line " + std::to_wstring(number) + L": ";
}

std::vector<ListLine> ReadListLines(const std::wstring& usage, const std::wstring& listFile, std::size_t minFields,
                                    std::size_t maxFields, const wchar_t* form)
{
    const std::string bytes = listFile == L"-" ? ReadStandardInput(usage) : ReadInputFile(usage, listFile);
    std::vector<ListLine> lines;
    std::size_t start = 0;
    for (std::size_t number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t length = end - start;
        // Dropping one CR before the LF lets CR LF files read exactly like LF ones.
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        const std::optional<std::wstring> line = FromUtf8(bytes.data() + start, length);
        if (!line)
            ThrowUsage(usage, LineLabel(number) + L"not UTF-8 text.");
        if (!IsSkipped(*line))
            lines.push_back(ParseLine(usage, *line, number, minFields, maxFields, form));
        start = end + 1;
    }
    return lines;
}

} // namespace fbwfctl
