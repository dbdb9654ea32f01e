#include "fbwfctl/input/CacheList.h"

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/input/FileList.h"

namespace fbwfctl {

namespace {

constexpr const wchar_t* kLineForm = L"VOLUME<TAB>PATH<TAB>SIZE[<TAB>HANDLES]";

// The numbers are checked as the command's own arguments are.
FileToCache FileOf(const CommandContext& context, const ListLine& line)
{
    const CommandContext fieldContext{context.spec,   line.fields, context.options,  context.json,
                                      context.output, context.api, context.simulator};
    try {
        const std::uint32_t handles =
            line.fields.size() > 3 ? NumberArgument(fieldContext, 3, L"HANDLES", 0xFFFFFFFFu) : 0;
        return {line.fields[0], line.fields[1], NumberArgument(fieldContext, 2, L"SIZE", 0xFFFFFFFFu), handles,
                line.number};
    } catch (const UsageError& failure) {
        throw UsageError(LineLabel(line.number) + failure.Message(), failure.Usage());
    }
}

} // namespace

std::vector<FileToCache> ReadCacheList(const CommandContext& context, const std::wstring& listFile)
{
    std::vector<FileToCache> files;
    for (const ListLine& line : ReadListLines(context, listFile, 3, 4, kLineForm))
        files.push_back(FileOf(context, line));
    return files;
}

} // namespace fbwfctl
