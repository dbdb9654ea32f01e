// The sim group: controls of the stand-in write filter, for trying the tool
// and the library on a machine without the real one.
#include <algorithm>
#include <cwchar>
#include <utility>
#include "fbwfctl/model/FilterName.h"

#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CacheUse.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/UwfSimFail.h"
#include "fbwfctl/input/CacheList.h"
#include "fbwfctl/output/Json.h"
#include "fbwfctl/output/Table.h"

namespace fbwfctl {

namespace {

// The word used for the volumeNames member of sim state's JSON.
const wchar_t* NameFormWord(bool letters)
{
    return letters ? L"letter" : L"device";
}

// The read-only marks, with volumes as tables show them.
struct ReadOnlyMarks {
    // Each marked file, with its volume identified through the VolumeMap, paired with its path as
    // the simulator gave it.
    std::vector<std::pair<Volume, std::wstring>> files;
    std::vector<Volume> volumes;
};

ReadOnlyMarks ReadMarks(Simulator& simulator)
{
    const VolumeMap map;
    ReadOnlyMarks marks;
    for (const ReadOnlyFile& file : simulator.ReadOnlyFiles())
        marks.files.emplace_back(map.Identify(file.volume), file.path);
    for (const std::wstring& volume : simulator.ReadOnlyVolumes())
        marks.volumes.push_back(map.Identify(volume));
    return marks;
}

Json VolumeJson(const Volume& volume)
{
    return {{"volume", JsonString(volume.Shown())}, {"filterName", JsonString(volume.filterName)}};
}

// Takes the document by value and adds both arrays to it. Each array is present even when empty,
// so a reader can rely on the members.
Json MarksJson(Json document, const ReadOnlyMarks& marks)
{
    Json files = Json::array();
    for (const auto& file : marks.files) {
        Json record = VolumeJson(file.first);
        record["path"] = JsonString(file.second);
        files.push_back(std::move(record));
    }
    Json volumes = Json::array();
    for (const Volume& volume : marks.volumes)
        volumes.push_back(VolumeJson(volume));
    document["readOnlyFiles"] = std::move(files);
    document["readOnlyVolumes"] = std::move(volumes);
    return document;
}

// Starts with a blank line because it follows the state text. Each of the two sections gives
// either its "none" line or a heading followed by its entries, indented two spaces.
std::wstring MarksText(const ReadOnlyMarks& marks)
{
    std::wstring text = L"\n";
    if (marks.files.empty())
        text += L"No cached file is marked read-only.\n";
    else
        text += L"Cached files marked read-only, which restore refuses:\n";
    for (const auto& file : marks.files)
        text += L"  " + file.first.Shown() + L" " + file.second + L"\n";
    if (marks.volumes.empty())
        text += L"No volume's media are read-only.\n";
    else
        text += L"Volumes whose media are read-only, to which a commit fails:\n";
    for (const Volume& volume : marks.volumes)
        text += L"  " + volume.Shown() + L"\n";
    return text;
}

// A control that only FBWF's stand-in has does not fit a machine with UWF:
// refused before anything changes, as any command that does not fit.
void RequireFbwfControl(const CommandContext& context, const std::wstring& control)
{
    // Only the UWF kind is refused, so every other kind passes the check.
    if (context.simulator->Kind() == FilterKind::Uwf)
        ThrowUsage(context, control + L" is a control of the File-Based Write Filter's simulator; the simulated "
                                      L"Unified Write Filter has none, so nothing was changed.");
}

// The bytes the overlay holds for the file now, which a new write of it
// replaces.
std::uint64_t CachedBytesOf(FbwfApi& api, const std::wstring& volume, const std::wstring& path)
{
    // Volume and path are compared through NameKey on both sides. The first matching entry's size
    // is returned, and 0 when the overlay holds no such file.
    for (const CachedFile& file : api.GetCachedFiles())
        if (NameKey(file.volume) == NameKey(volume) && NameKey(file.path) == NameKey(path))
            return file.size;
    return 0;
}

// UWF's stand-in does not simulate an overlay that fills up (Windows would
// stop), so a write that would fill it is refused rather than let past the
// maximum size.
void RequireRoomInOverlay(const CommandContext& context, const std::wstring& volume, const std::wstring& path,
                          std::uint32_t size)
{
    if (context.simulator->Kind() != FilterKind::Uwf)
        return; // FBWF's stand-in refuses such a write itself
    const CacheUse use = ReadCacheUse(*context.api);
    // No check is made when the filter is off, when the threshold is 0, or when the write fits
    // even without counting what it replaces.
    if (!use.filterEnabled || use.threshold == 0 || use.InUse() + size <= use.threshold)
        return;
    // The min keeps the subtraction below from wrapping when the listed size exceeds the use. For
    // example, with a threshold of 100, 80 in use and a write of 30: if the file holds 20 already,
    // 80 - 20 + 30 = 90 fits; if it holds nothing, 110 is refused.
    const std::uint64_t replaced = std::min(CachedBytesOf(*context.api, volume, path), use.InUse());
    if (use.InUse() - replaced + size > use.threshold)
        ThrowUsage(context, L"the simulated Unified Write Filter does not simulate an overlay that fills up, and " +
                                GroupedNumber(size) + L" bytes more would take its use past the maximum size of " +
                                ThresholdText(use.threshold) + L"; nothing was cached.");
}

} // namespace

void RunSimState(CommandContext& context)
{
    const std::wstring path = context.simulator->StatePath();
    const bool letters = context.simulator->AnswersLetters();
    const ReadOnlyMarks marks = ReadMarks(*context.simulator);
    // The JSON output carries the path, the naming form and the marks for either simulator kind;
    // only the text output differs by kind.
    if (context.json) {
        context.output.out.Write(JsonText(MarksJson(
            {{"ok", true}, {"statePath", JsonString(path)}, {"volumeNames", JsonString(NameFormWord(letters))}},
            marks)));
        return;
    }
    // The UWF text names only the state file and UWFSIM_STATE; it shows no naming form and no
    // marks.
    if (context.simulator->Kind() == FilterKind::Uwf) {
        context.output.out.Write(L"The simulated Unified Write Filter keeps its state in " + path +
                                 L"\nSet UWFSIM_STATE to the path of a file to keep another machine there.\n");
        return;
    }
    context.output.out.Write(
        L"The simulated machine keeps its state in " + path +
        L"\nSet FBWFSIM_STATE to the path of a file to keep another machine there.\n" +
        (letters ? L"It names volumes by drive letter (C:); \"fbwfctl sim names device\" makes it\n"
                   L"name them by device name, as a real write filter does.\n"
                 : L"It names volumes by device name (\\Device\\HarddiskVolume1), as a real write\n"
                   L"filter does; \"fbwfctl sim names letter\" makes it name them by drive letter.\n") +
        MarksText(marks));
}

void RunSimNames(CommandContext& context)
{
    RequireFbwfControl(context, L"Choosing how volumes are named");
    const std::wstring& form = context.arguments[0];
    // Either form is accepted in any letter case. Anything else is refused before the simulator's
    // state is touched.
    const bool letters = _wcsicmp(form.c_str(), L"letter") == 0;
    if (!letters && _wcsicmp(form.c_str(), L"device") != 0)
        ThrowUsage(context, L"the form must be device or letter, not \"" + form + L"\".");
    context.simulator->SetAnswersLetters(letters);
    ReportDone(context, letters ? L"The simulated machine names volumes by drive letter (C:) now."
                                : L"The simulated machine names volumes by device name (\\Device\\HarddiskVolume1) "
                                  L"now, as a real write filter does.");
}

void RunSimReset(CommandContext& context)
{
    context.simulator->ResetMachine();
    ReportDone(context, L"A fresh simulated machine: filter disabled, no volume protected, empty cache.");
}

void RunSimRestart(CommandContext& context)
{
    context.simulator->Restart();
    ReportDone(context, L"Restarted: the next-session settings are current now, the cache is empty.");
}

void RunSimCache(CommandContext& context)
{
    const std::wstring& volume = context.arguments[0];
    const std::wstring& path = PathArgument(context, 1);
    const std::uint32_t size = NumberArgument(context, 2, L"SIZE", 0xFFFFFFFFu);
    // HANDLES is optional and is 0 when the fourth argument is missing; both numbers may go up to
    // 0xFFFFFFFF.
    const std::uint32_t handles =
        context.arguments.size() > 3 ? NumberArgument(context, 3, L"HANDLES", 0xFFFFFFFFu) : 0;
    const bool newFile = HasOption(context, L"--new-file");
    const bool newFolder = HasOption(context, L"--new-folder");
    // Both option checks come before the room check and the write, so a refused command changes
    // nothing.
    if (newFile && newFolder)
        ThrowUsage(context, L"--new-file and --new-folder exclude each other: a path is a file or a folder.");
    if (newFile || newFolder)
        RequireFbwfControl(context, L"Writing a new file or folder apart from a changed one");
    // The room check runs before WriteFile, so a write that would overfill UWF's overlay leaves
    // the state as it was.
    RequireRoomInOverlay(context, volume, path, size);
    // Without either option, the write is recorded as a change to an existing file.
    const std::uint32_t kind = newFolder ? FBWFSIM_NEW_FOLDER : newFile ? FBWFSIM_NEW_FILE : FBWFSIM_CHANGED_FILE;
    // A true result is reported as written through to the volume rather than cached, and the
    // cached-file report is skipped.
    if (context.simulator->WriteFile(volume, path, size, handles, kind)) {
        ReportDone(context, L"Written through to " + volume + L", not cached: " + Printable(path) +
                                L" lies below an exclusion of the current session.");
        return;
    }
    const wchar_t* what = newFolder ? L"the new folder " : newFile ? L"the new file " : L"";
    // UWF keeps no count of open handles: a count given is not kept.
    const std::wstring opened =
        context.simulator->Kind() == FilterKind::Uwf
            ? L""
            : L", " + GroupedNumber(handles) + (handles == 1 ? L" open handle" : L" open handles");
    ReportDone(context, L"Cached " + std::wstring(what) + Printable(path) + L" on " + volume + L" (" +
                            GroupedNumber(size) + L" bytes" + opened + L").");
}

void RunSimCacheFrom(CommandContext& context)
{
    const std::wstring& listFile = context.arguments[0];
    // The usage line is passed along so that the list reader can refer to the command's usage when
    // it refuses a list.
    const std::vector<FileToCache> files = ReadCacheList(UsageLine(context.spec), listFile);
    context.simulator->CacheFiles(files);
    // The sizes are totalled in 64 bits only for the report, after every file has been handed to
    // the simulator in one call.
    std::uint64_t bytes = 0;
    for (const FileToCache& file : files)
        bytes += file.size;
    ReportDone(context, L"Cached the " + GroupedNumber(files.size()) + (files.size() == 1 ? L" file" : L" files") +
                            L" of " + listFile + L" (" + GroupedNumber(bytes) + L" bytes).");
}

void RunSimReadOnly(CommandContext& context)
{
    RequireFbwfControl(context, L"Marking a cached file read-only");
    const std::wstring& volume = context.arguments[0];
    const std::wstring& path = PathArgument(context, 1);
    const bool readOnly = FlagArgument(context, 2, L"the third argument", true);
    context.simulator->SetReadOnly(volume, path, readOnly);
    ReportDone(context, path + L" on " + volume + (readOnly ? L" is read-only now." : L" is writable now."));
}

void RunSimFail(CommandContext& context)
{
    // On UWF the whole command is handed to RunSimFailUwf, which reads its own arguments.
    if (context.simulator->Kind() == FilterKind::Uwf)
        return RunSimFailUwf(context);
    const std::wstring& function = context.arguments[0];
    const std::uint32_t code = NumberArgument(context, 1, L"CODE", 0xFFFFFFFFu);
    if (code == 0)
        ThrowUsage(context, L"CODE must be a Windows error code, not 0.");
    // --times defaults to 1. A value of 0 is allowed and is reported as calls being answered as
    // usual again.
    const std::uint32_t times = NumberOption(context, L"--times", 1, 0, 0xFFFFFFFFu);
    // FailCalls returns false for a name it does not know, and that is refused as a usage error.
    if (!context.simulator->FailCalls(function, code, times))
        ThrowUsage(context, L"FUNCTION must name a function of the write filter, such as FbwfEnableFilter, not \"" +
                                function + L"\".");
    if (times == 0) {
        ReportDone(context, L"The calls of " + function + L" are answered as usual again.");
        return;
    }
    // The count and the verb follow the number of calls: times 1 gives "The next call of F answers
    // N", and times 3 gives "The next 3 calls of F answer N".
    ReportDone(context, L"The next " + (times == 1 ? std::wstring(L"call") : GroupedNumber(times) + L" calls") +
                            L" of " + function + (times == 1 ? L" answers " : L" answer ") + std::to_wstring(code) +
                            L" (" + SystemErrorText(code) + L").");
}

void RunSimReadOnlyVolume(CommandContext& context)
{
    // Like the other FBWF-only controls, this is refused on UWF before the volume's state changes.
    RequireFbwfControl(context, L"Making a volume's media read-only");
    const std::wstring& volume = context.arguments[0];
    const bool readOnly = FlagArgument(context, 1, L"the second argument", true);
    context.simulator->SetVolumeReadOnly(volume, readOnly);
    ReportDone(context, readOnly ? L"The media of " + volume + L" are read-only now: a commit to it fails."
                                 : L"The media of " + volume + L" are writable now.");
}

} // namespace fbwfctl
