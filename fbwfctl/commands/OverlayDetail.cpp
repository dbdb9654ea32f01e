// overlaydetail: the overlay cache's memory use against its threshold, and
// every file it holds, by volume and path.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/Configuration.h"
#include "fbwfctl/commands/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Progress.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// Rows are written in batches; between batches a person watching a console
// while the rows go to a file or pipe sees how far it got.
constexpr std::size_t kRowsPerBatch = 1000;

std::wstring Count(std::size_t done, std::size_t total)
{
    return L"Writing file " + GroupedNumber(done) + L" of " + GroupedNumber(total) + L"...";
}

// One sort key per file, so that sorting compares bytes rather than asking
// CompareStringW twice per comparison: the volume's key, then the path's,
// each with its terminating zero, in the order CompareStringW gives names
// without regard to case (LCMapStringW promises that order), volume first.
std::string SortKey(const CachedFile& file)
{
    std::string key;
    for (const std::wstring* name : {&file.volume, &file.path}) {
        const int bytes =
            LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name->c_str(), -1, nullptr, 0);
        const std::size_t at = key.size();
        key.resize(at + static_cast<std::size_t>(bytes));
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name->c_str(), -1,
                     reinterpret_cast<wchar_t*>(&key[at]), bytes);
    }
    return key;
}

// By volume then path; only those of one volume when --volume names it.
std::vector<CachedFile> Listed(const CommandContext& context, std::vector<CachedFile> files)
{
    if (const std::wstring* volume = OptionValue(context, L"--volume"))
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const CachedFile& file) { return !SameName(file.volume, *volume); }),
                    files.end());
    // Files of one key keep the order the library gave them.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        keys.emplace_back(SortKey(files[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<CachedFile> listed;
    listed.reserve(files.size());
    for (const auto& key : keys)
        listed.push_back(std::move(files[key.second]));
    return listed;
}

// A volume that --volume names must be one the current session protects:
// the cache holds files of no other, and silence would read as "none".
void CheckVolumeOption(const CommandContext& context)
{
    const std::wstring* volume = OptionValue(context, L"--volume");
    if (!volume)
        return;
    if (volume->empty())
        ThrowUsage(context, L"--volume needs a volume, e.g. --volume C:.");
    for (const std::wstring& name : context.api->GetProtectedVolumes(Session::Current))
        if (SameName(name, *volume))
            return;
    throw NotProtected(*volume + L" is not protected in the current session: the overlay cache holds no files of it.");
}

std::wstring MemoryText(const CacheUse& use)
{
    Table memory({{L"Cache memory in use"}, {L"Bytes", Align::Right}});
    memory.AddRow({L"File data", GroupedNumber(use.usage.fileData)});
    memory.AddRow({L"Directory structures", GroupedNumber(use.usage.directoryStructure)});
    memory.AddRow({L"In all", GroupedNumber(use.InUse())});
    std::wstring text = memory.RenderHeader() + memory.RenderRow(0) + memory.RenderRow(1) + memory.RenderRow(2);
    if (!use.filterEnabled)
        text += L"\nThe write filter is off in this session: nothing is cached until it is on.\n";
    if (const std::optional<double> percent = use.Percent())
        text += L"\n" + GroupedNumber(use.InUse()) + L" bytes in use: " + PercentText(*percent) +
                L" of the cache threshold, " + ThresholdText(use.threshold) + L".\n";
    // The figures would otherwise look too large next to the files' sizes.
    return text + L"File data is counted in 4 KB units: each cached file takes whole units of\n"
                  L"4,096 bytes.\n\n";
}

void WriteText(CommandContext& context, const CacheUse& use, const std::vector<CachedFile>& files, Progress& progress)
{
    TextSink& out = context.output.out;
    out.Write(MemoryText(use));
    if (files.empty()) {
        const std::wstring* volume = OptionValue(context, L"--volume");
        out.Write(volume ? L"The overlay cache holds no files on " + *volume + L".\n"
                         : L"The overlay cache holds no files.\n");
        return;
    }
    Table table({{L"Volume"}, {L"File"}, {L"Size (bytes)", Align::Right}, {L"Open handles", Align::Right}});
    std::uint64_t total = 0;
    for (const CachedFile& file : files) {
        table.AddRow({file.volume, file.path, GroupedNumber(file.size), GroupedNumber(file.openHandles)});
        total += file.size;
    }
    std::wstring batch = table.RenderHeader();
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        batch += table.RenderRow(row);
        if ((row + 1) % kRowsPerBatch == 0) {
            out.Write(batch);
            batch.clear();
            progress.Show(Count(row + 1, files.size()));
        }
    }
    out.Write(batch);
    progress.Clear();
    out.Write(L"\n" + GroupedNumber(files.size()) + (files.size() == 1 ? L" file, " : L" files, ") +
              GroupedNumber(total) + L" bytes in all.\n");
}

void WriteJson(CommandContext& context, const CacheUse& use, const std::vector<CachedFile>& files, Progress& progress)
{
    Json memoryUsage = Json::object();
    WriteCacheUseMembers(memoryUsage, use);
    Json list = Json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CachedFile& file = files[i];
        list.push_back({{"volume", JsonString(file.volume)},
                        {"path", JsonString(file.path)},
                        {"sizeBytes", file.size},
                        {"openHandles", file.openHandles}});
        if ((i + 1) % kRowsPerBatch == 0)
            progress.Show(Count(i + 1, files.size()));
    }
    const Json document = {{"ok", true},
                           {"filterEnabled", use.filterEnabled},
                           {"memoryUsage", std::move(memoryUsage)},
                           {"fileCount", files.size()},
                           {"files", std::move(list)}};
    progress.Clear();
    context.output.out.Write(JsonText(document));
}

} // namespace

void RunOverlayDetail(CommandContext& context)
{
    TextSink& err = context.output.err;
    CheckVolumeOption(context);
    CacheUse use;
    std::vector<CachedFile> files;
    {
        // The listing is one call of the library, which tells nothing until
        // it ends: a person at a console sees the seconds go by.
        Progress reading(err, err.IsConsole());
        reading.Counting(L"Reading the overlay cache...", [&] {
            use = ReadCacheUse(*context.api);
            files = context.api->GetCachedFiles();
        });
    }
    files = Listed(context, std::move(files));
    // Counting rows only helps when the rows themselves are not on screen.
    Progress writing(err, err.IsConsole() && !context.output.out.IsConsole());
    if (context.json)
        WriteJson(context, use, files, writing);
    else
        WriteText(context, use, files, writing);
}

} // namespace fbwfctl
