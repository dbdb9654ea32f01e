// Protected volumes and their exclusion paths (effective in the next
// session), and the cached files of the current one.
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/commands/VolumeArgument.h"

namespace fbwfctl {

namespace {

std::wstring OnVolume(const std::wstring& path, const Volume& volume)
{
    return path + L" on " + volume.Shown();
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
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    const std::wstring& path = PathArgument(context, 1);
    context.api->AddExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be excluded from filtering in the next session.",
               Changed("next", "addExclusion", volume.Shown(), &path));
}

void RunRemoveExclusion(CommandContext& context)
{
    const Volume volume = VolumeArgument(context, VolumeMap(), 0);
    const std::wstring& path = PathArgument(context, 1);
    context.api->RemoveExclusion(volume.Argument(), path);
    ReportDone(context, OnVolume(path, volume) + L" will be filtered again in the next session.",
               Changed("next", "removeExclusion", volume.Shown(), &path));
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
