// Protected volumes and their exclusion paths (effective in the next
// session), and the cached files of the current one.
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/CachedFiles.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/model/ExclusionForm.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

std::wstring OnVolume(const std::wstring& path, const Volume& volume)
{
    return Printable(path) + L" on " + volume.Shown();
}

struct VolumeAndPath {
    Volume volume;
    std::wstring path;
};

// VOLUME PATH, or one word with both, C:\Logs, as fbwfmgr's older
// /addexclusion takes it. The path is not checked yet.
VolumeAndPath ExclusionArguments(const CommandContext& context)
{
    const VolumeMap map;
    if (context.arguments.size() == 2)
        return {VolumeArgument(context, map, 0), context.arguments[1]};
    const std::wstring& both = context.arguments[0];
    if (NamesItsVolume(both))
        return {VolumeArgument(context, map, both.substr(0, 2)), both.substr(2)};
    const bool lostBackslash = both.size() > 2 && both[1] == L':';
    throw UsageError(L"\"" + Printable(both) +
                         L"\" is not a path with its drive letter such as C:\\Logs: give VOLUME and PATH, or one "
                         L"such path.",
                     UsageLine(context.spec),
                     lostBackslash ? L"Quote a path in bash, which drops backslashes that are not quoted: '" +
                                         both.substr(0, 2) + L"\\" + both.substr(2) + L"'."
                                   : std::wstring());
}

// Whether the next session lists this very path for the volume.
bool ListsExclusion(FbwfApi& api, const Volume& volume, const std::wstring& path)
{
    try {
        return NameSet(api.GetExclusions(Session::Next, volume.Argument())).Holds(path);
    } catch (const ApiFailure& failure) {
        if (failure.Status() != KX_FBWF_NOT_VALID_VOLUME)
            throw;
        return false; // not protected in the next session: it lists nothing
    }
}

// What a command changed, as scripts read it: the session it applies to,
// the action, the volume and the path.
Json Changed(const char* session, const char* action, const std::wstring& volume, const std::wstring* path = nullptr)
{
    Json change = {{"session", session}, {"action", action}, {"volume", JsonString(volume)}};
    if (path)
        change["path"] = JsonString(*path);
    return change;
}

// Each command first reads whether the machine already is as asked, and
// then changes nothing: so a command run twice, or by a configuration
// engine on every pass, succeeds and says whether it changed anything.
bool ProtectedNext(CommandContext& context, const VolumeMap& map, const Volume& volume)
{
    for (const std::wstring& name : context.api->GetProtectedVolumes(Session::Next))
        if (SameVolume(map.Identify(name), volume))
            return true;
    return false;
}

// Whether the next session lists the exclusion; absent when it cannot tell,
// for a volume it does not protect, whose exclusions the write filter keeps
// unlisted. An empty path goes on to the write filter, which refuses it in
// its own words (PathArgument), and so does one below.
std::optional<bool> ExcludedNext(CommandContext& context, const VolumeMap& map, const Volume& volume,
                                 const std::wstring& path)
{
    if (path.empty() || !ProtectedNext(context, map, volume))
        return std::nullopt;
    return NameSet(context.api->GetExclusions(Session::Next, volume.Argument())).Holds(path);
}

bool Cached(CommandContext& context, const VolumeMap& map, const Volume& volume, const std::wstring& path)
{
    return path.empty() || CachedFiles(*context.api, map).Holds(volume, path);
}

} // namespace

void RunAddVolume(CommandContext& context)
{
    const VolumeMap map;
    const Volume volume = VolumeArgument(context, map, 0);
    const Json change = Changed("next", "protect", volume.Shown());
    if (ProtectedNext(context, map, volume))
        return ReportAlready(context, volume.Shown() + L" is already protected in the next session.", change);
    context.api->AddVolume(volume.Argument());
    ReportDone(context, volume.Shown() + L" will be protected in the next session.", change);
}

void RunRemoveVolume(CommandContext& context)
{
    const VolumeMap map;
    const Volume volume = VolumeArgument(context, map, 0);
    const bool removeExclusions = FlagArgument(context, 1, L"the second argument", false);
    const Json change = Changed("next", removeExclusions ? "unprotectAndDropExclusions" : "unprotect", volume.Shown());
    // The write filter refuses to unprotect a volume it does not protect, and
    // keeps the exclusions of such a volume unlisted: none can be dropped,
    // and the message says so rather than claim it.
    if (!ProtectedNext(context, map, volume))
        return ReportAlready(
            context,
            volume.Shown() + L" is already unprotected in the next session" +
                (removeExclusions ? L" (exclusions the write filter keeps unlisted for it, if any, stay)." : L"."),
            change);
    context.api->RemoveVolume(volume.Argument(), removeExclusions);
    ReportDone(context,
               volume.Shown() + L" will not be protected in the next session" +
                   (removeExclusions ? L", and its exclusions are gone." : L"."),
               change);
}

void RunAddExclusion(CommandContext& context)
{
    const VolumeAndPath target = ExclusionArguments(context);
    const Volume& volume = target.volume;
    const std::wstring& path = CheckedPath(context, target.path);
    const Json change = Changed("next", "addExclusion", volume.Shown(), &path);
    if (ExcludedNext(context, VolumeMap(), volume, path).value_or(false))
        return ReportAlready(
            context, OnVolume(path, volume) + L" is already excluded from filtering in the next session.", change);
    context.api->AddExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be excluded from filtering in the next session.", change);
}

void RunRemoveExclusion(CommandContext& context)
{
    const VolumeAndPath target = ExclusionArguments(context);
    const Volume& volume = target.volume;
    const std::wstring& path = target.path;
    // A path in another form than the documented one is the machine's own
    // when the next session lists it so, as a program may have added it
    // through the library: it is removed as listed, with a warning.
    std::vector<std::wstring> warnings;
    if (!UnusualExclusion(path).empty() && ListsExclusion(*context.api, volume, path))
        warnings.push_back(UnusualExclusionWarning(volume.Shown(), path, L"the next session"));
    else
        CheckedPath(context, path);
    const Json change = Changed("next", "removeExclusion", volume.Shown(), &path);
    if (!ExcludedNext(context, VolumeMap(), volume, path).value_or(true))
        return ReportAlready(context, OnVolume(path, volume) + L" is already filtered in the next session.", change);
    context.api->RemoveExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be filtered again in the next session.", change, warnings);
}

void RunCommit(CommandContext& context)
{
    const VolumeMap map;
    const Volume volume = VolumeArgument(context, map, 0);
    const std::wstring& path = PathArgument(context, 1);
    const Json change = Changed("current", "commit", volume.Shown(), &path);
    if (!Cached(context, map, volume, path))
        return ReportAlready(context, OnVolume(path, volume) + L" has no changes in the overlay cache to commit.",
                             change);
    context.api->CommitFile(volume.Argument(), path);
    ReportDone(context, L"Committed " + OnVolume(path, volume) + L" to the volume.", change);
}

void RunRestore(CommandContext& context)
{
    const VolumeMap map;
    const Volume volume = VolumeArgument(context, map, 0);
    const std::wstring& path = PathArgument(context, 1);
    const Json change = Changed("current", "restore", volume.Shown(), &path);
    if (!Cached(context, map, volume, path))
        return ReportAlready(context, OnVolume(path, volume) + L" has no changes in the overlay cache to discard.",
                             change);
    context.api->RestoreFile(volume.Argument(), path);
    ReportDone(context, L"Discarded the cached changes of " + OnVolume(path, volume) + L".", change);
}

} // namespace fbwfctl
