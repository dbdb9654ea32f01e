// Protected volumes and their exclusion paths (effective in the next
// session), and the cached files of the current one.
#include "fbwfctl/commands/Arguments.h"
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

} // namespace

void RunAddVolume(CommandContext& context)
{
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    context.api->AddVolume(volume.Argument());
    ReportDone(context, volume.Shown() + L" will be protected in the next session.",
               Changed("next", "protect", volume.Shown()));
}

void RunRemoveVolume(CommandContext& context)
{
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    const bool removeExclusions = FlagArgument(context, 1, L"the second argument", false);
    context.api->RemoveVolume(volume.Argument(), removeExclusions);
    ReportDone(context,
               volume.Shown() + L" will not be protected in the next session" +
                   (removeExclusions ? L", and its exclusions are gone." : L"."),
               Changed("next", removeExclusions ? "unprotectAndDropExclusions" : "unprotect", volume.Shown()));
}

void RunAddExclusion(CommandContext& context)
{
    const VolumeAndPath target = ExclusionArguments(context);
    const Volume& volume = target.volume;
    const std::wstring& path = CheckedPath(context, target.path);
    context.api->AddExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be excluded from filtering in the next session.",
               Changed("next", "addExclusion", volume.Shown(), &path));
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
    context.api->RemoveExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be filtered again in the next session.",
               Changed("next", "removeExclusion", volume.Shown(), &path), warnings);
}

void RunCommit(CommandContext& context)
{
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    const std::wstring& path = PathArgument(context, 1);
    context.api->CommitFile(volume.Argument(), path);
    ReportDone(context, L"Committed " + OnVolume(path, volume) + L" to the volume.",
               Changed("current", "commit", volume.Shown(), &path));
}

void RunRestore(CommandContext& context)
{
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    const std::wstring& path = PathArgument(context, 1);
    context.api->RestoreFile(volume.Argument(), path);
    ReportDone(context, L"Discarded the cached changes of " + OnVolume(path, volume) + L".",
               Changed("current", "restore", volume.Shown(), &path));
}

} // namespace fbwfctl
