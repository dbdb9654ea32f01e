/*
 * Turns a parsed configuration document into a Target by mapping each volume name it gives to one
 * volume of this machine. It also supplies what diff and apply use around that step: reading the
 * document against the managed filter's threshold range, listing the named volumes, and gathering
 * warnings about exclusion forms. NamedVolumes and DocumentWarnings read the Target that
 * ResolveTarget returns. Usage errors name the document line.
 */
#include "fbwfctl/commands/DocumentTarget.h"

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/model/ExclusionForm.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

DesiredConfig ReadDocumentFor(const CommandContext& context, const std::wstring& path)
{
    // Dereferences context.api, so a command using this needs the library. The range follows the
    // kind that KindOrFbwf reports.
    return ReadDocumentFile(UsageLine(context.spec), path, CacheThresholdRange(context.api->KindOrFbwf()));
}

Target ResolveTarget(const CommandContext& context, const std::wstring& path, const DesiredConfig& desired,
                     const VolumeMap& map)
{
    Target target{desired, std::nullopt};
    // A document without volumes yields a Target whose volumes stay absent.
    if (!desired.volumes)
        return target;
    std::vector<TargetVolume> volumes;
    std::vector<Volume> seen;
    for (const DesiredVolume& wanted : *desired.volumes) {
        const std::wstring where = path + L" line " + std::to_wstring(wanted.line) + L": \"volume\": ";
        std::optional<Volume> volume = map.Resolve(wanted.name);
        // A name the map cannot resolve is looked up among the write filter's listed volumes, when
        // the library is present.
        if (!volume && context.api)
            volume = ListedVolume(*context.api, map, wanted.name); // e.g. an unplugged drive, as export names it
        if (!volume)
            ThrowUsage(context, where + UnknownVolumeProblem(wanted.name));
        // Duplicates are caught after resolving, so two different names for the same volume fail
        // with "is <shown>, listed twice."
        if (HoldsVolume(seen, *volume))
            ThrowUsage(context, where + Printable(wanted.name) + L" is " + volume->Shown() + L", listed twice.");
        seen.push_back(*volume);
        volumes.push_back({*volume, wanted.exclusions});
    }
    target.volumes = std::move(volumes);
    return target;
}

std::vector<Volume> NamedVolumes(const Target& target)
{
    std::vector<Volume> named;
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes)
            named.push_back(volume.volume);
    return named;
}

std::vector<std::wstring> DocumentWarnings(const Target& target, const std::wstring& path)
{
    std::vector<std::wstring> warnings;
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes)
            for (const std::wstring& excluded : volume.exclusions.value_or(std::vector<std::wstring>())) {
                std::wstring warning = UnusualExclusionWarning(volume.volume.Shown(), excluded, path);
                if (!warning.empty())
                    warnings.push_back(std::move(warning));
            }
    return warnings;
}

} // namespace fbwfctl
