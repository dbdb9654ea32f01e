// overlaydetail: the overlay cache's memory use and every file it holds.
#include "Commands.h"
#include "JsonWriter.h"
#include "Progress.h"
#include "Table.h"

namespace fbwfctl {

namespace {

// Rows are written in batches; between batches a person watching a console
// while the rows go to a file or pipe sees how far it got.
constexpr std::size_t kRowsPerBatch = 1000;

// For example, Count(2000, 4500) gives "Writing file ", then 2000 and 4500 as GroupedNumber
// formats them, then "...".
std::wstring Count(std::size_t done, std::size_t total)
{
    return L"Writing file " + GroupedNumber(done) + L" of " + GroupedNumber(total) + L"...";
}

void WriteText(CommandContext& context, const CacheUsage& usage, const std::vector<CachedFile>& files,
               Progress& progress)
{
    TextSink& out = context.output.out;
    Table memory({{L"Cache memory in use"}, {L"Bytes", Align::Right}});
    memory.AddRow({L"File data", GroupedNumber(usage.fileData)});
    memory.AddRow({L"Directory structures", GroupedNumber(usage.directoryStructure)});
    out.Write(memory.RenderHeader() + memory.RenderRow(0) + memory.RenderRow(1) + L"\n");
    // With no cached files, the memory table is the whole output: no file table is drawn and no
    // progress is shown.
    if (files.empty()) {
        out.Write(L"The overlay cache holds no files.\n");
        return;
    }
    Table table({{L"Volume"}, {L"File"}, {L"Size (bytes)", Align::Right}, {L"Open handles", Align::Right}});
    // Sizes are summed in 64 bits for the closing total.
    std::uint64_t total = 0;
    for (const CachedFile& file : files) {
        table.AddRow({file.volume, file.path, GroupedNumber(file.size), GroupedNumber(file.openHandles)});
        total += file.size;
    }
    // The header opens the first batch, and every 1000th row flushes it. For example, 2500 rows
    // are written after row 1000, after row 2000, and then the last 500 below, with progress
    // showing 1000 of 2500 and 2000 of 2500.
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
    // The status line on standard error is erased before the summary is written.
    progress.Clear();
    out.Write(L"\n" + GroupedNumber(files.size()) + (files.size() == 1 ? L" file, " : L" files, ") +
              GroupedNumber(total) + L" bytes in all.\n");
}

void WriteJson(CommandContext& context, const CacheUsage& usage, const std::vector<CachedFile>& files,
               Progress& progress)
{
    JsonWriter json;
    json.BeginObject().Key(L"ok").Bool(true);
    json.Key(L"memoryUsage").BeginObject();
    json.Key(L"directoryStructure").Number(usage.directoryStructure);
    json.Key(L"fileData").Number(usage.fileData);
    json.EndObject();
    json.Key(L"fileCount").Number(static_cast<std::uint64_t>(files.size()));
    json.Key(L"files").BeginArray();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CachedFile& file = files[i];
        json.BeginObject().Key(L"volume").String(file.volume).Key(L"path").String(file.path);
        json.Key(L"size").Number(file.size).Key(L"openHandles").Number(file.openHandles).EndObject();
        // The JSON is written out in parts as it grows, once every 1000 files; the rest, closed,
        // is written after the loop.
        if ((i + 1) % kRowsPerBatch == 0) {
            context.output.out.Write(json.TakeText());
            progress.Show(Count(i + 1, files.size()));
        }
    }
    json.EndArray().EndObject();
    progress.Clear();
    context.output.out.Write(json.Text());
}

} // namespace

// Reads the cache usage and the file list first, then hands both to the text or JSON writer, with
// a progress line that is enabled only when standard error is a console and standard output is
// not.
void RunOverlayDetail(CommandContext& context)
{
    TextSink& err = context.output.err;
    CacheUsage usage;
    std::vector<CachedFile> files;
    {
        Progress reading(err, err.IsConsole());
        reading.Show(L"Reading the overlay cache...");
        usage = context.api->GetCacheUsage();
        files = context.api->GetCachedFiles();
    }
    // Counting rows only helps when the rows themselves are not on screen.
    Progress writing(err, err.IsConsole() && !context.output.out.IsConsole());
    if (context.json)
        WriteJson(context, usage, files, writing);
    else
        WriteText(context, usage, files, writing);
}

} // namespace fbwfctl
