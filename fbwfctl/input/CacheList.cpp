/*
 * Reads the file list for a cache simulation. ReadListLines splits and checks the lines, three or
 * four fields each, and FileOf turns each line into a FileToCache by reading SIZE and HANDLES as
 * whole numbers.
 */
#include "fbwfctl/input/CacheList.h"

#include "fbwfctl/input/FileList.h"
#include "fbwfctl/model/ArgumentText.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

constexpr const wchar_t* kLineForm = L"VOLUME<TAB>PATH<TAB>SIZE[<TAB>HANDLES]";

// The numbers are checked as the command's own arguments are.
FileToCache FileOf(const std::wstring& usage, const ListLine& line)
{
    try {
        // A line without a fourth field asks for 0 handles.
        const std::uint32_t handles =
            line.fields.size() > 3 ? WholeNumber(usage, line.fields[3], L"HANDLES", 0, 0xFFFFFFFFu) : 0;
        return {line.fields[0], line.fields[1], WholeNumber(usage, line.fields[2], L"SIZE", 0, 0xFFFFFFFFu), handles,
                line.number};
    } catch (const UsageError& failure) {
        // The line's label goes before the message so the error names the list line that holds the
        // bad number; the usage text is kept.
        throw UsageError(LineLabel(line.number) + failure.Message(), failure.Usage());
    }
}

} // namespace

std::vector<FileToCache> ReadCacheList(const std::wstring& usage, const std::wstring& listFile)
{
    std::vector<FileToCache> files;
    for (const ListLine& line : ReadListLines(usage, listFile, 3, 4, kLineForm))
        files.push_back(FileOf(usage, line));
    return files;
}

} // namespace fbwfctl
