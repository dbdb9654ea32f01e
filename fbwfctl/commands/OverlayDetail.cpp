// overlaydetail: the overlay cache's memory use against its threshold, and
// every file and folder it holds, by volume and path.
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/model/Configuration.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/model/ToolError.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Progress.h"
#include "fbwfctl/output/Table.h"
#include "fbwfctl/output/Wrapped.h"
#include "kx/orka/osdep/NoCaseOrder.h"

namespace fbwfctl {

namespace {

// Rows are written in batches; between batches a person watching a console
// while the rows go to a file or pipe sees how far it got.
constexpr std::size_t kRowsPerBatch = 1000;

std::wstring Count(std::size_t done, std::size_t total)
{
    return L"Writing file " + GroupedNumber(done) + L" of " + GroupedNumber(total) + L"...";
}

// What an entry of the overlay is. The write filter's cache record does not
// say, so the tool asks the running system, whose view of a protected volume
// is the overlay's: a folder created under protection is a folder there. An
// entry the system does not show (deleted since, or on a volume without a
// path to it) is of unknown kind rather than a guess.
enum class EntryKind { File, Folder, Unknown };

// A cached file and its volume, an index into the listing's volumes.
struct ListedFile {
    std::size_t volume;
    const CachedFile* file;
    bool readOnly;
    EntryKind kind;
};

using CachedFolders = std::set<std::pair<std::wstring, std::wstring>>;

// The simulated write filter keeps its overlay in its state file, not on the
// volume, so the system cannot show its folders: its own controls name them.
std::optional<CachedFolders> SimulatedFolders(Simulator& simulator)
{
    if (!simulator.Available())
        return std::nullopt;
    CachedFolders folders;
    for (const CachedFolder& folder : simulator.CachedFolders())
        folders.emplace(folder.volume, folder.path);
    return folders;
}

EntryKind KindOnVolume(const Volume& volume, const std::wstring& path)
{
    const std::wstring root = !volume.letter.empty()   ? volume.letter
                              : !volume.device.empty() ? L"\\\\?\\GLOBALROOT" + volume.device
                                                       : std::wstring();
    if (root.empty())
        return EntryKind::Unknown;
    const DWORD attributes = GetFileAttributesW((root + path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::Unknown;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

const wchar_t* KindName(EntryKind kind)
{
    return kind == EntryKind::Folder ? L"folder" : kind == EntryKind::File ? L"file" : L"";
}

// The files that restore would refuse as read-only, by the write filter's
// volume name and the path. Only the simulator tells which they are: with a
// real write filter the listing leaves the mark out rather than guess.
using ReadOnlyFiles = std::set<std::pair<std::wstring, std::wstring>>;

std::optional<ReadOnlyFiles> ReadOnlyMarks(Simulator& simulator)
{
    if (!simulator.Available() || simulator.Kind() != FilterKind::Fbwf)
        return std::nullopt;
    ReadOnlyFiles marked;
    for (const ReadOnlyFile& file : simulator.ReadOnlyFiles())
        marked.emplace(file.volume, file.path);
    return marked;
}

struct Listing {
    std::vector<Volume> volumes; // each once, in order
    std::vector<ListedFile> files;
    bool marksKnown;
};

// The volume --volume names. A name that maps to no volume is a mistake, and
// one the current session does not protect holds no cached file: silence
// would read as "none".
std::optional<Volume> ChosenVolume(const CommandContext& context, const VolumeMap& map)
{
    const std::wstring* name = OptionValue(context, L"--volume");
    if (!name)
        return std::nullopt;
    if (name->empty())
        ThrowUsage(context, L"--volume needs a volume, e.g. --volume C:.");
    const Volume volume = VolumeArgument(context, map, *name);
    for (const std::wstring& filterName : context.api->GetProtectedVolumes(Session::Current))
        if (SameVolume(map.Identify(filterName), volume))
            return volume;
    throw NotProtected(volume.Shown() +
                       L" is not protected in the current session: the overlay cache holds no files of it.");
}

// The volumes of the files, each once and in order. The write filter gives
// every file its volume's name, in its own form: each name is mapped once.
std::map<std::wstring, std::size_t> OrderVolumes(const std::vector<CachedFile>& files, const VolumeMap& map,
                                                 std::vector<Volume>& volumes)
{
    std::map<std::wstring, Volume> named;
    for (const CachedFile& file : files)
        if (named.find(file.volume) == named.end())
            named.emplace(file.volume, map.Identify(file.volume));
    for (const auto& entry : named)
        if (!HoldsVolume(volumes, entry.second))
            volumes.push_back(entry.second);
    std::stable_sort(volumes.begin(), volumes.end(), VolumeBefore);
    std::map<std::wstring, std::size_t> index;
    for (const auto& entry : named)
        for (std::size_t i = 0; i < volumes.size(); ++i)
            if (SameVolume(volumes[i], entry.second))
                index.emplace(entry.first, i);
    return index;
}

// One sort key per file, so that sorting compares bytes rather than asking
// CompareStringW twice per comparison: the volume's place, then the path's
// key in the order lists of names are shown in (NoCaseOrder.h).
std::string SortKey(std::size_t volume, const std::wstring& path)
{
    std::string key(sizeof(std::uint32_t), '\0');
    for (std::size_t i = 0; i < sizeof(std::uint32_t); ++i)
        key[i] = static_cast<char>((volume >> (8 * (sizeof(std::uint32_t) - 1 - i))) & 0xFF);
    const int bytes = kx::orka::osdep::MapNoCaseSortKey(path.c_str(), -1, nullptr, 0);
    key.resize(key.size() + static_cast<std::size_t>(bytes));
    kx::orka::osdep::MapNoCaseSortKey(path.c_str(), -1, reinterpret_cast<unsigned char*>(&key[sizeof(std::uint32_t)]),
                                      bytes);
    return key;
}

// By volume then path; only those of one volume when --volume names it.
// Files of one key keep the order the library gave them.
Listing Listed(const std::vector<CachedFile>& files, const std::optional<ReadOnlyFiles>& readOnly,
               const std::optional<CachedFolders>& simulatedFolders, const VolumeMap& map,
               const std::optional<Volume>& chosen)
{
    Listing listing;
    listing.marksKnown = readOnly.has_value();
    const std::map<std::wstring, std::size_t> index = OrderVolumes(files, map, listing.volumes);
    std::vector<std::pair<std::string, ListedFile>> keyed;
    keyed.reserve(files.size());
    for (const CachedFile& file : files) {
        const std::size_t volume = index.at(file.volume);
        const bool marked = readOnly && !readOnly->empty() && readOnly->count({file.volume, file.path}) != 0;
        if (chosen && !SameVolume(listing.volumes[volume], *chosen))
            continue;
        const EntryKind kind = !simulatedFolders ? KindOnVolume(listing.volumes[volume], file.path)
                               : simulatedFolders->count({file.volume, file.path}) != 0 ? EntryKind::Folder
                                                                                        : EntryKind::File;
        keyed.emplace_back(SortKey(volume, file.path), ListedFile{volume, &file, marked, kind});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    listing.files.reserve(keyed.size());
    for (const auto& entry : keyed)
        listing.files.push_back(entry.second);
    return listing;
}

// `simulated`: the simulator is the write filter in use.
std::wstring MemoryText(const CacheUse& use, bool simulated)
{
    Table memory({{L"Cache memory in use"}, {L"Bytes", Align::Right}});
    memory.AddRow({L"File data", GroupedNumber(use.usage.fileData)});
    memory.AddRow({L"Directory structures",
                   use.directoryStructuresCounted ? GroupedNumber(use.usage.directoryStructure) : L"n/a"});
    memory.AddRow({L"In all", GroupedNumber(use.InUse())});
    std::wstring text = memory.RenderHeader() + memory.RenderRow(0) + memory.RenderRow(1) + memory.RenderRow(2);
    if (!use.filterEnabled)
        text += L"\nThe write filter is off in this session: nothing is cached until it is on.\n";
    if (const std::optional<double> percent = use.Percent())
        text += L"\n" + GroupedNumber(use.InUse()) + L" bytes in use: " + PercentText(*percent) +
                L" of the cache threshold, " + ThresholdText(use.threshold) + L".\n";
    // The figures would otherwise look too large next to the files' sizes.
    // Only the simulator's unit is known: the real write filter documents
    // its memory in bytes and names no unit.
    if (!simulated)
        return text + L"\n";
    return text + L"File data is counted in 4 KB units by the simulated write filter: each cached\n"
                  L"file takes whole units of 4,096 bytes.\n\n";
}

struct EntryCounts {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::size_t unknown = 0;
};

EntryCounts CountEntries(const std::vector<ListedFile>& files)
{
    EntryCounts counts;
    for (const ListedFile& listed : files)
        ++(listed.kind == EntryKind::File     ? counts.files
           : listed.kind == EntryKind::Folder ? counts.folders
                                              : counts.unknown);
    return counts;
}

std::wstring Counted(std::size_t count, const wchar_t* one, const wchar_t* many)
{
    return GroupedNumber(count) + L" " + (count == 1 ? one : many);
}

void WriteText(CommandContext& context, const CacheUse& use, const Listing& listing,
               const std::optional<Volume>& chosen, Progress& progress)
{
    const std::vector<ListedFile>& files = listing.files;
    TextSink& out = context.output.out;
    out.Write(MemoryText(use, context.simulator->Available() && context.simulator->Kind() == FilterKind::Fbwf));
    if (files.empty()) {
        out.Write(chosen ? L"The overlay cache holds no files on " + chosen->Shown() + L".\n"
                         : L"The overlay cache holds no files.\n");
        return;
    }
    std::vector<Column> columns{
        {L"Volume"}, {L"File"}, {L"Kind"}, {L"Size (bytes)", Align::Right}, {L"Open handles", Align::Right}};
    if (listing.marksKnown)
        columns.push_back({L"Read-only"});
    Table table(columns);
    const bool handlesCounted = CountsOpenHandles(context.api->GetFilterKind());
    std::uint64_t total = 0;
    for (const ListedFile& listed : files) {
        const CachedFile& file = *listed.file;
        std::vector<std::wstring> row{listing.volumes[listed.volume].Shown(), file.path, KindName(listed.kind),
                                      GroupedNumber(file.size),
                                      handlesCounted ? GroupedNumber(file.openHandles) : L"n/a"};
        if (listing.marksKnown)
            row.push_back(listed.readOnly ? L"yes" : L"");
        table.AddRow(std::move(row));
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
    const EntryCounts counts = CountEntries(files);
    // Folders and entries of unknown kind are named only when there are any.
    std::wstring summary = Counted(counts.files, L"file", L"files") + L", ";
    if (counts.folders > 0)
        summary += Counted(counts.folders, L"folder", L"folders") + L", ";
    if (counts.unknown > 0)
        summary += Counted(counts.unknown, L"entry", L"entries") + L" of unknown kind, ";
    out.Write(L"\n" + summary + GroupedNumber(total) + L" bytes in all.\n");
}

void WriteJson(CommandContext& context, const CacheUse& use, const Listing& listing, const std::wstring& caveat,
               Progress& progress)
{
    const std::vector<ListedFile>& files = listing.files;
    const EntryCounts counts = CountEntries(files);
    Json memoryUsage = Json::object();
    WriteCacheUseMembers(memoryUsage, use);
    Json list = Json::array();
    const bool handlesCounted = CountsOpenHandles(context.api->GetFilterKind());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CachedFile& file = *files[i].file;
        list.push_back(
            {{"volume", JsonString(listing.volumes[files[i].volume].Shown())},
             {"filterName", JsonString(file.volume)},
             {"path", JsonString(file.path)},
             {"kind", files[i].kind == EntryKind::Unknown ? Json(nullptr) : Json(JsonString(KindName(files[i].kind)))},
             {"sizeBytes", file.size},
             {"openHandles", handlesCounted ? Json(file.openHandles) : Json(nullptr)}});
        if (listing.marksKnown)
            list.back()["readOnly"] = files[i].readOnly;
        if ((i + 1) % kRowsPerBatch == 0)
            progress.Show(Count(i + 1, files.size()));
    }
    const Json document = {{"ok", true},
                           {"filterEnabled", use.filterEnabled},
                           {"memoryUsage", std::move(memoryUsage)},
                           {"fileCount", counts.files},
                           {"folderCount", counts.folders},
                           {"unknownKindCount", counts.unknown},
                           {"files", std::move(list)},
                           {"caveat", caveat.empty() ? Json() : JsonString(caveat)}};
    progress.Clear();
    context.output.out.Write(JsonText(document));
}

} // namespace

void RunOverlayDetail(CommandContext& context)
{
    TextSink& err = context.output.err;
    const VolumeMap map;
    const std::optional<Volume> chosen = ChosenVolume(context, map);
    CacheUse use;
    std::vector<CachedFile> files;
    std::optional<ReadOnlyFiles> readOnly;
    std::optional<CachedFolders> simulatedFolders;
    {
        // The listing is one call of the library, which tells nothing until
        // it ends: a person at a console sees the seconds go by.
        Progress reading(err, err.IsConsole());
        reading.Counting(L"Reading the overlay cache...", [&] {
            use = ReadCacheUse(*context.api);
            files = context.api->GetCachedFiles();
            readOnly = ReadOnlyMarks(*context.simulator);
            simulatedFolders = SimulatedFolders(*context.simulator);
        });
    }
    const Listing listed = Listed(files, readOnly, simulatedFolders, map, chosen);
    // Counting rows only helps when the rows themselves are not on screen.
    Progress writing(err, err.IsConsole() && !context.output.out.IsConsole());
    const std::wstring caveat = OverlayListCaveat(context.api->GetFilterKind());
    if (context.json) {
        WriteJson(context, use, listed, caveat, writing);
        return;
    }
    WriteText(context, use, listed, chosen, writing);
    if (!caveat.empty())
        context.output.out.Write(L"\n" + Wrapped(caveat));
}

} // namespace fbwfctl
