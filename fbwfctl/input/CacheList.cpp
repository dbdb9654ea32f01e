#include "fbwfctl/input/CacheList.h"

#include "fbwfctl/binding/AnsiText.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/input/InputFile.h"

namespace fbwfctl {

namespace {

constexpr const wchar_t* kLineForm = L"VOLUME<TAB>PATH<TAB>SIZE<TAB>HANDLES";

std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// One line as a file; the checks are those of the command's own arguments.
FileToCache ParseLine(const CommandContext& context, const std::wstring& line, std::size_t number)
{
    const std::wstring where = L"line " + std::to_wstring(number) + L": ";
    // A host string ends at a NUL: the rest of the path would be lost.
    if (line.find(L'\0') != std::wstring::npos)
        ThrowUsage(context, where + L"holds a NUL character.");
    const std::vector<std::wstring> fields = Fields(line);
    if (fields.size() != 4)
        ThrowUsage(context, where + L"expected " + kLineForm + L", got " + std::to_wstring(fields.size()) +
                                (fields.size() == 1 ? L" field." : L" fields."));
    for (std::size_t i = 0; i < 2; ++i)
        if (!IsAnsiRepresentable(fields[i]))
            ThrowUsage(context,
                       where + L"\"" + fields[i] + L"\" holds characters that the system code page cannot carry.");
    const std::wstring pathProblem = PathProblem(fields[1]);
    if (!pathProblem.empty())
        ThrowUsage(context, where + pathProblem);
    const CommandContext fieldContext{context.spec,   fields,      context.options,  context.json,
                                      context.output, context.api, context.simulator};
    try {
        return {fields[0], fields[1], NumberArgument(fieldContext, 2, L"SIZE", 0xFFFFFFFFu),
                NumberArgument(fieldContext, 3, L"HANDLES", 0xFFFFFFFFu), number};
    } catch (const UsageError& failure) {
        throw UsageError(where + failure.Message(), failure.Usage());
    }
}

} // namespace

std::vector<FileToCache> ReadCacheList(const CommandContext& context, const std::wstring& listFile)
{
    const std::string bytes = ReadInputFile(context, listFile);
    std::vector<FileToCache> files;
    std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (std::size_t number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        const std::optional<std::wstring> line = FromUtf8(bytes.data() + start, length);
        if (!line)
            ThrowUsage(context, L"line " + std::to_wstring(number) + L": not UTF-8 text.");
        if (!line->empty())
            files.push_back(ParseLine(context, *line, number));
        start = end + 1;
    }
    return files;
}

} // namespace fbwfctl
